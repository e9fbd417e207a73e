// Writes the input files of the example program into a directory:  make_fixtures <dir>
// Frequencies go to the generator blocks as angles per sample. Every signal comes from the library's own generator blocks, so the files are the same on every
// run. A list of what was written, with the parameters used, goes to "fixtures.txt" there.
#include "Sgl_lib.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<Sgl::Float>* collected = nullptr;

void Collect(unsigned inputs, Sgl::Float_ptr in, unsigned, Sgl::Float_ptr, Sgl::void_ptr*, unsigned,
             Sgl::Component_ptr) {
  if (inputs == Sgl::Callback_Init || inputs == Sgl::Callback_Delete || collected == nullptr) return;
  collected->push_back(in[0]);
}

using Owned = std::vector<std::unique_ptr<Sgl::Component>>;

// Runs `frames` cycles of the diagram that `build` makes (its blocks kept in `owned`) and
// returns the samples it hands to the sink.
template <typename Build>
std::vector<Sgl::Float> Synthesise(uint64_t frames, Build build) {
  std::vector<Sgl::Float> samples;
  samples.reserve(frames);
  collected = &samples;
  {
    Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
    Sgl::u::MyFunction sink(1, 0, Collect);
    Owned owned;
    build(clock, sink, owned);
    Sgl::Clock::Execute(clock, frames, false);
  }
  Sgl::Clock::FreeClocks();
  collected = nullptr;
  return samples;
}

// Mono 16-bit PCM, full scale 32767, clipped.
bool WriteWave16(const std::string& path, uint32_t rate, const std::vector<Sgl::Float>& samples) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    Sgl::LogError("make_fixtures") << "Cannot create " << path << std::endl;
    return false;
  }
  Sgl::T_WAVEchunk header;
  header.PrepareHeader(rate, 1, 16);
  bool ok = header.WriteHeader(out);
  for (Sgl::Float value : samples) {
    double scaled = std::round(static_cast<double>(value) * 32767.0);
    if (scaled > 32767.0) scaled = 32767.0;
    if (scaled < -32768.0) scaled = -32768.0;
    const int16_t word = static_cast<int16_t>(scaled);
    const unsigned char bytes[2] = {static_cast<unsigned char>(word & 0xFF),
                                    static_cast<unsigned char>((word >> 8) & 0xFF)};
    ok = ok && std::fwrite(bytes, 1, 2, out) == 2;
  }
  ok = ok && header.UpdateHeader(out);
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) Sgl::LogError("make_fixtures") << "Cannot write " << path << std::endl;
  return ok;
}

struct Fixture {
  std::string path;
  uint32_t rate;
  uint64_t frames;
  std::string content;
  std::vector<Sgl::Float> samples;
};

std::vector<Fixture> MakeFixtures() {
  std::vector<Fixture> fixtures;

  // Bursts of 0.1 s every 0.5 s, so the 3000-sample echo of the second example stands out.
  const uint32_t burst_rate = 16000;
  const uint64_t burst_frames = 96000;
  fixtures.push_back({"waves/test.wav", burst_rate, burst_frames,
                      "bursts A=0.5 f=440Hz length=1600 period=8000", {}});
  fixtures.back().samples = Synthesise(burst_frames, [&](Sgl::Clock_ptr clock, Sgl::Block& sink, Owned& owned) {
    auto* pulse = new Sgl::u::COSpulse(clock, 0.5f, 0.0f, static_cast<Sgl::Float>(2.0 * kPi * 440.0 / burst_rate),
                                 0.0f, 0, 1600, 8000);
    owned.emplace_back(pulse);
    pulse->Output("out") >> sink.Input("in1");
  });

  const uint32_t tone_rate = 48000;
  const uint64_t tone_frames = 270000;
  fixtures.push_back({"waves/test2.wav", tone_rate, tone_frames, "tone A=0.5 f=300Hz", {}});
  fixtures.back().samples = Synthesise(tone_frames, [&](Sgl::Clock_ptr clock, Sgl::Block& sink, Owned& owned) {
    auto* tone = new Sgl::u::DDScos(clock, 0.5f, static_cast<Sgl::Float>(2.0 * kPi * 300.0 / tone_rate), 0.0f);
    owned.emplace_back(tone);
    tone->Output("out") >> sink.Input("in1");
  });

  const uint32_t sum_rate = 8000;
  const uint64_t sum_frames = 20000;
  fixtures.push_back({"test.wav", sum_rate, sum_frames, "tones A=0.3 f=350Hz + A=0.2 f=1200Hz", {}});
  fixtures.back().samples = Synthesise(sum_frames, [&](Sgl::Clock_ptr clock, Sgl::Block& sink, Owned& owned) {
    auto* low = new Sgl::u::DDScos(clock, 0.3f, static_cast<Sgl::Float>(2.0 * kPi * 350.0 / sum_rate), 0.0f);
    auto* high = new Sgl::u::DDScos(clock, 0.2f, static_cast<Sgl::Float>(2.0 * kPi * 1200.0 / sum_rate), 0.0f);
    auto* sum = new Sgl::u::Addition(2, 0u);
    owned.emplace_back(low);
    owned.emplace_back(high);
    owned.emplace_back(sum);
    low->Output("out") >> sum->Input("in1");
    high->Output("out") >> sum->Input("in2");
    sum->Output("out") >> sink.Input("in1");
  });

  // Content below 500 Hz, so the raw decimation to about 1 kHz keeps it.
  const uint32_t cd_rate = 44100;
  const uint64_t cd_frames = 66150;
  fixtures.push_back({"test_new.wav", cd_rate, cd_frames, "tone A=0.5 f=200Hz", {}});
  fixtures.back().samples = Synthesise(cd_frames, [&](Sgl::Clock_ptr clock, Sgl::Block& sink, Owned& owned) {
    auto* tone = new Sgl::u::DDScos(clock, 0.5f, static_cast<Sgl::Float>(2.0 * kPi * 200.0 / cd_rate), 0.0f);
    owned.emplace_back(tone);
    tone->Output("out") >> sink.Input("in1");
  });
  return fixtures;
}

// Headerless 32-bit floats despite the ".wav" name: the first example reads the file raw, and
// 16-bit PCM read that way would give some NaN pairs. Written by the library's own file sink.
constexpr uint64_t kRawFrames = 120000;
constexpr double kRawStep = 0.05;  // radians per sample

bool WriteRawSine(const std::string& path) {
  {
    Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
    Sgl::u::DDScos tone(clock, 0.5f, static_cast<Sgl::Float>(kRawStep), 0.0f);
    Sgl::u::FileOutput file(path, Sgl::e::SampleType::ST_float, 1, Sgl::e::FileType::FT_raw, -1);
    tone.Output("out") >> file.Input("in");
    Sgl::Clock::Execute(clock, kRawFrames, false);
  }
  Sgl::Clock::FreeClocks();
  std::error_code error;
  const bool ok = std::filesystem::file_size(path, error) == 4 * kRawFrames && !error;
  if (!ok) Sgl::LogError("make_fixtures") << "Cannot write " << path << std::endl;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::errors_only);
  if (argc != 2 || argv[1][0] == '\0') {
    Sgl::LogError("make_fixtures") << "Usage: make_fixtures <directory>" << std::endl;
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  if (!error) std::filesystem::current_path(argv[1], error);
  if (!error) std::filesystem::create_directories("waves", error);
  if (error) {
    Sgl::LogError("make_fixtures") << "Cannot use directory " << argv[1] << ": " << error.message() << std::endl;
    return 1;
  }

  bool ok = true;
  std::ofstream list("fixtures.txt", std::ios::trunc);
  for (const Fixture& fixture : MakeFixtures()) {
    ok = WriteWave16(fixture.path, fixture.rate, fixture.samples) && ok;
    list << fixture.path << " rate=" << fixture.rate << " channels=1 bits=16 frames=" << fixture.frames
         << " " << fixture.content << "\n";
  }
  ok = WriteRawSine("SglElib.wav") && ok;
  list << "SglElib.wav raw float32 channels=1 frames=" << kRawFrames << " sine A=0.5 step=" << kRawStep
       << "rad\n";
  list.close();
  if (!list) {
    Sgl::LogError("make_fixtures") << "Cannot write fixtures.txt" << std::endl;
    ok = false;
  }
  return ok ? 0 : 1;
}
