// The program at the end of docs/blocks.md, built and run on a generated 1 s tone: a .wav
// source, a LPF_LS low-pass, a 3/2 rate converter and a .wav sink with its DOT export.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "diagram_test.h"

// --- the page's program, as it stands there ---------------------------------------------------
#include "Sgl_lib.h"

int Resample(const std::string& in_name, const std::string& out_name) {
  Sgl::log.SetLogFileName("resample.log");
  Sgl::log.SetLogState(Sgl::e::LogState::file);  // no console: no error waits for ENTER

  Sgl::T_WAVEchunk header;
  if (!Sgl::f::GetWAVEfileParams(in_name, "", &header)) return 1;
  const unsigned long rate = header.nSamplesPerSec;
  const unsigned long frames = (header.size - 36) / header.nBlockAlign;

  // 3/2: the filter runs at 3 x rate; cut below the input's Nyquist frequency.
  Sgl::Float_vector h;
  Sgl::f::LPF_LS(95, 0.4f / 3, 0.5f / 3, h, 10.0f);
  for (Sgl::Float& tap : h) tap *= 3;  // the gain of L

  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  clock->SetSamplingRate(rate);
  {
    Sgl::u::WaveInput source(clock, in_name, "", 1);
    Sgl::u::SamplingRateConversion converter(clock, 3, 2, h);
    Sgl::u::FileOutput sink(out_name, Sgl::e::SampleType::ST_short, 1, Sgl::e::FileType::FT_wav,
                            rate * 3 / 2);
    source.Output("out") >> converter.Input("in");
    converter.Output("out") >> sink.Input("in");
    Sgl::Clock::SchemeToDOTfile(clock, "resample.dot", nullptr);
    Sgl::Clock::Execute(clock, frames);
  }
  Sgl::Clock::FreeClocks();
  return Sgl::log.NoOfErrors(false) == 0 ? 0 : 1;
}
// ----------------------------------------------------------------------------------------------

namespace {

class FirstProgram : public sgltest::DiagramTest {};

TEST_F(FirstProgram, ResamplesAWaveFileAndDrawsItsDiagram) {
  const unsigned rate = 8000, frames = 8000;
  {
    Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
    std::vector<Sgl::Float> tone(frames);
    for (unsigned n = 0; n < frames; ++n)
      tone[n] = 0.5f * std::sin(2 * 3.14159265f * 440 * n / rate);
    sgltest::PlaybackSource source(clock, 1, tone);
    Sgl::u::FileOutput sink("tone.wav", Sgl::e::SampleType::ST_short, 1, Sgl::e::FileType::FT_wav,
                            rate);
    ASSERT_TRUE(source.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(clock, frames);
  }
  Sgl::Clock::FreeClocks();

  const Sgl::e::LogState state = Sgl::log.GetLogState();
  Sgl::log.NoOfErrors(true);
  const int status = Resample("tone.wav", "tone_12k.wav");
  Sgl::log.SetLogState(state);
  EXPECT_EQ(status, 0) << log_.Dump();

  Sgl::T_WAVEchunk out;
  ASSERT_TRUE(Sgl::f::GetWAVEfileParams("tone_12k.wav", "", &out));
  EXPECT_EQ(out.nSamplesPerSec, 12000u);
  EXPECT_EQ((out.size - 36) / out.nBlockAlign, frames * 3 / 2);
  // The gain of L keeps the level: the tone's peaks stay at 0.5 after the filter's delay.
  std::vector<Sgl::Float> resampled;
  {
    Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
    Sgl::u::FileInput source(clock, "tone_12k.wav", 1, Sgl::e::SampleType::ST_short,
                             Sgl::e::FileType::FT_wav);
    sgltest::RecordingSink sink(1);
    ASSERT_TRUE(source.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(clock, frames * 3 / 2);
    resampled = sink.All();
  }
  Sgl::Clock::FreeClocks();
  Sgl::Float peak = 0;
  for (size_t n = 1000; n < resampled.size(); ++n) peak = std::max(peak, std::fabs(resampled[n]));
  EXPECT_NEAR(peak, 0.5f, 0.01f);
  FILE* dot = std::fopen("resample.dot", "rb");
  EXPECT_NE(dot, nullptr);
  if (dot != nullptr) std::fclose(dot);
}

}  // namespace
