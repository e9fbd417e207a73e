// Throughput of the file sources against the source -> sink baseline, in one process. Run by
// scripts/bench.sh (Release build), never by the test suite.
//
//   baseline : a source playing a prepared buffer -> sink          (1 sample per instant)
//   .wav     : WaveInput on a 16-bit stereo file -> 2-line sink     (2 samples per instant)
//   .wav     : FileInput on the same file -> 2-line sink
//   .flt     : FileInput on a mono float file -> sink               (1 sample per instant)
//   .wav     : source -> FileOutput, 16-bit stereo                  (2 samples per instant)
//   .flt     : source -> FileOutput, float mono                     (1 sample per instant)
//
// A sink's time includes its destruction (last segment and header update); its file is
// compared byte for byte with the encoding of the samples it was fed.
//
// The files are written first (page cache warm), every figure is the best of the repetitions,
// and each run's output is checked against the samples the file was written from.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "io/encodings.h"
#include "target_note.h"

namespace {

using Samples = std::vector<Sgl::Float>;

class BufferSource final : public Sgl::Source {
 public:
  BufferSource(Sgl::Clock_ptr clock, const Samples& data, unsigned lines = 1) : data_(data) {
    SetName("BufferSource", false);
    Sgl::Source::SetNoOfOutputs(lines);
    std::vector<unsigned> all(lines);
    for (unsigned k = 0; k < lines; ++k) all[k] = k;
    if (lines == 1)
      DefineOutput("out", 0u);
    else
      DefineOutput("out", all);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = lines == 1 ? Emit : EmitFrame;
  }

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    BufferSource* self = static_cast<BufferSource*>(source);
    const Sgl::Float v = self->data_[self->next_++];
    EXECUTE_PTR(self->OutputBlocks[0], self->OutputBlocks_InputNo[0], v, self);
    return true;
  }
  static bool EmitFrame(OUTPUT_EXECUTE_ARGS) {
    BufferSource* self = static_cast<BufferSource*>(source);
    for (unsigned k = 0; k < self->NoOfOutputs; ++k) {
      const Sgl::Float v = self->data_[self->next_++];
      EXECUTE_PTR(self->OutputBlocks[k], self->OutputBlocks_InputNo[k], v, self);
    }
    return true;
  }
  const Samples& data_;
  size_t next_ = 0;
};

// Stores every arriving sample at line + lines * frame of a preallocated buffer.
class BufferSink final : public Sgl::Block {
 public:
  BufferSink(Samples& out, unsigned lines) : out_(out) {
    SetName("BufferSink", false);
    SetNoOfInputs(lines, false);
    std::vector<unsigned> all(lines);
    for (unsigned k = 0; k < lines; ++k) all[k] = k;
    DefineInput("in", all);
    ClockGroups.AddInputs2Group("all", 0, static_cast<int>(lines) - 1);
    Execute_ptr = Store;
  }

 private:
  static void Store(INPUT_EXECUTE_ARGS) {
    BufferSink* self = static_cast<BufferSink*>(block);
    self->out_[self->next_++] = value;
  }
  Samples& out_;
  size_t next_ = 0;
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
  const char* name;
  double seconds;  // best run
  size_t samples;
  size_t instants;
  bool identical;
  bool checked = true;  // false: nothing to compare (the sink wrote to /dev/null)
};

template <typename Build>
Result Measure(const char* name, size_t instants, unsigned lines, const Samples& expected, int reps,
               Build build) {
  Result r{name, 1e30, instants * lines, instants, true};
  Samples out(instants * lines);
  for (int rep = 0; rep < reps; ++rep) {
    std::fill(out.begin(), out.end(), -7.0f);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      auto source = build(master);
      BufferSink sink(out, lines);
      source->Output("out") >> sink.Input("in");
      r.seconds = std::min(r.seconds, Seconds([&] { Sgl::Clock::Execute(master, instants); }));
    }
    Sgl::Clock::FreeClocks();
    r.identical = r.identical && out == expected;
  }
  return r;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(f);
  return bytes;
}

// source -> FileOutput; `expected` is the whole file the sink must leave.
Result MeasureSink(const char* name, const Samples& data, unsigned lines, const char* path,
                   Sgl::e::SampleType type, Sgl::e::FileType container,
                   const std::vector<uint8_t>& expected, int reps) {
  const size_t instants = data.size() / lines;
  Result r{name, 1e30, instants * lines, instants, true};
  for (int rep = 0; rep < reps; ++rep) {
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      BufferSource source(master, data, lines);
      auto sink = std::make_unique<Sgl::u::FileOutput>(path, type, lines, container, 48000);
      source.Output("out") >> sink->Input("in");
      r.seconds = std::min(r.seconds, Seconds([&] {
                             Sgl::Clock::Execute(master, instants);
                             sink.reset();
                           }));
    }
    Sgl::Clock::FreeClocks();
    if (expected.empty()) {
      r.checked = false;
      continue;
    }
    r.identical = r.identical && ReadFile(path) == expected;
    std::remove(path);
  }
  return r;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(2);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const size_t samples = argc > 1 ? std::stoul(argv[1]) : 4000000;
  const int reps = argc > 2 ? std::stoi(argv[2]) : 5;
  Sgl::log.SetLogState(Sgl::e::LogState::errors_only | Sgl::e::LogState::console);

  // Test data: a linear congruential sequence in [-1, 1).
  Samples noise(samples);
  uint32_t state = 12345u;
  for (auto& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<Sgl::Float>((state >> 8) * (1.0 / 8388608.0) - 1.0);
  }

  // 16-bit stereo .wav of samples / 2 frames, written with the header record and encoder.
  const size_t frames = samples / 2;
  std::vector<uint8_t> wav(Sgl::WAV_header_LEN + 4 * frames);
  Sgl::codec::EncodeSamples(Sgl::e::SampleType::ST_short, true, noise.data(), 2 * frames, 1,
                            wav.data() + Sgl::WAV_header_LEN);
  Sgl::T_WAVEchunk header;
  header.PrepareHeader(48000, 2, 16);
  header.DataSize = static_cast<uint32_t>(4 * frames);
  header.size = static_cast<uint32_t>(wav.size() - 8);
  header.ToBytes(wav.data());
  WriteFile("bench_files.wav", wav);
  Samples wav_expected(2 * frames);
  Sgl::codec::DecodeFrames(Sgl::e::SampleType::ST_short, wav.data() + Sgl::WAV_header_LEN, frames,
                           2, wav_expected.data(), 2, 2);

  // Mono float .flt of `samples` samples.
  std::vector<uint8_t> flt(Sgl::FLT_header_LEN + 4 * samples);
  Sgl::T_FLT_header flt_header = {};
  flt_header.no_of_channels(1);
  flt_header.sampling_rate(48000);
  std::memcpy(flt.data(), flt_header.data, Sgl::FLT_header_LEN);
  Sgl::codec::EncodeSamples(Sgl::e::SampleType::ST_float, true, noise.data(), samples, 1,
                            flt.data() + Sgl::FLT_header_LEN);
  WriteFile("bench_files.flt", flt);

  std::vector<Result> results;
  results.push_back(
      Measure("source -> sink (baseline)", samples, 1, noise, reps,
              [&](Sgl::Clock_ptr m) { return std::make_unique<BufferSource>(m, noise); }));
  results.push_back(
      Measure("WaveInput .wav 16-bit stereo", frames, 2, wav_expected, reps, [](Sgl::Clock_ptr m) {
        return std::make_unique<Sgl::u::WaveInput>(m, "bench_files.wav", "", 2);
      }));
  results.push_back(
      Measure("FileInput .wav 16-bit stereo", frames, 2, wav_expected, reps, [](Sgl::Clock_ptr m) {
        return std::make_unique<Sgl::u::FileInput>(
            m, "bench_files.wav", 0, Sgl::e::SampleType::ST_short, Sgl::e::FileType::FT_wav);
      }));
  results.push_back(
      Measure("FileInput .flt float mono", samples, 1, noise, reps, [](Sgl::Clock_ptr m) {
        return std::make_unique<Sgl::u::FileInput>(
            m, "bench_files.flt", 0, Sgl::e::SampleType::ST_float, Sgl::e::FileType::FT_flt);
      }));
  std::remove("bench_files.wav");
  std::remove("bench_files.flt");
  // The sinks must leave exactly the files written above.
  wav.resize(Sgl::WAV_header_LEN + 4 * frames);
  results.push_back(MeasureSink(
      "FileOutput .wav 16-bit stereo", Samples(noise.begin(), noise.begin() + 2 * frames), 2,
      "bench_files_out.wav", Sgl::e::SampleType::ST_short, Sgl::e::FileType::FT_wav, wav, reps));
  Sgl::T_FLT_header out_header = flt_header;
  out_header.sample_type(0);
  std::memcpy(flt.data(), out_header.data, Sgl::FLT_header_LEN);
  results.push_back(MeasureSink("FileOutput .flt float mono", noise, 1, "bench_files_out.flt",
                                Sgl::e::SampleType::ST_float, Sgl::e::FileType::FT_flt, flt, reps));
  // The same sink without the file system's cost of storing the bytes.
  results.push_back(MeasureSink("FileOutput .flt, to /dev/null", noise, 1, "/dev/null",
                                Sgl::e::SampleType::ST_float, Sgl::e::FileType::FT_flt, {}, reps));

  const double base = results[0].seconds * 1e9 / results[0].samples;
  std::printf("%-32s %10s %12s %12s %9s %10s  %s\n", "diagram", "MS/s", "ns/sample", "ns/instant",
              "ratio", "identical", "target");
  bool all_identical = true;
  for (const Result& r : results) {
    const double ns_sample = r.seconds * 1e9 / r.samples;
    const double ratio = ns_sample / base;
    const bool baseline = &r == &results[0];
    std::printf("%-32s %10.2f %12.2f %12.2f %9.2f %10s  %s\n", r.name, r.samples / r.seconds / 1e6,
                ns_sample, r.seconds * 1e9 / r.instants, ratio,
                !r.checked ? "-" : (r.identical ? "yes" : "NO"),
                baseline ? "-"
                         : ("ratio <= 1.5" +
                            (ratio <= 1.5 ? std::string(" (met)") : TargetNote(ratio, 1.5)))
                               .c_str());
    all_identical = all_identical && r.identical;
  }
  return all_identical ? 0 : 1;
}
