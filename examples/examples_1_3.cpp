// A raw float file into a differential phase detector; wave files on one and on two clock domains:
// an echo loop and a triggered selector with a hold.
#include "SglE_examples.h"

#include <cstdio>

// Runs three signal graphs: blocks are constructed, joined port to port with >>, and only then
// driven by Clock::Execute. CheckFs returns a wave file's sampling rate, or 0 when its parameters
// cannot be read, so test_2 and test_3 check their divisor before deriving a decimation factor
// from two rates. The blocks are locals, so they still exist when FreeClocks runs and are
// destroyed on return.
long CheckFs(const std::string& WaveName, const std::string& Dir) {
  Sgl::T_WAVEchunk params;
  if (Sgl::f::GetWAVEfileParams(WaveName, Dir, &params))
    return static_cast<long>(params.nSamplesPerSec);
  return 0;
}

int test_1(int, char**) {
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput WaveInput(MasterClock, "SglElib.wav", 1, Sgl::e::SampleType::ST_float,
                              Sgl::e::FileType::FT_raw);
  Sgl::u::FileOutput FileOutput("output.flt", Sgl::e::SampleType::ST_float, 2,
                                Sgl::e::FileType::FT_raw, -1);
  Sgl::u::CMPO test;

  // One output line into both parts of the complex input: the second connection splits it.
  WaveInput.Output("out") >> test.Input("in.re");
  WaveInput.Output("out") >> test.Input("in.im");
  test.Output("out") >> FileOutput.Input("in");

  Sgl::Clock_ptr Fp1Zegar = WaveInput.GetOutputClock(0);
  Sgl::Clock::Execute(Fp1Zegar, 120000, false);
  Sgl::Clock::FreeClocks();
  return 0;
}

int test_2() {
  const long Fs = CheckFs("test.wav", "waves");
  const long Fs2 = CheckFs("test2.wav", "waves");
  // Stops a division by zero and keeps M at 1 or more. The division truncates: 48000 / 8000 gives
  // 6, but 44100 / 8000 gives 5, so only whole ratios match exactly.
  if (Fs == 0 || Fs2 < Fs) return 1;
  const unsigned M = static_cast<unsigned>(Fs2 / Fs);

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput FileIn2(MasterClock, "test2.wav", "waves", 1);
  Sgl::u::RawDecimator Decym(MasterClock, M, 1);
  Sgl::u::Amplifier GainIn(0.5f, 1, false);
  Sgl::Clock_ptr Zegar1 = FileIn2.GetOutputClock(0);
  // One cycle for every M of the faster file, so test.wav keeps pace with the output of Decym.
  Sgl::Clock_ptr Zegar2 = Sgl::Clock::GetClock(Zegar1, 1, M);
  Sgl::u::WaveInput FileIn(Zegar2, "test.wav", "waves", 1);
  Sgl::u::AudioOutput AudioOut(static_cast<unsigned long>(Fs), 2, 16, 0xFFFFFFFF);
  Sgl::u::Addition Sum(2, 0u);
  Sgl::u::Amplifier Gain(0.75f, 1, false);
  // Breaks the cycle Sum, Delay, Gain, Sum, where Sum would otherwise wait for its own output.
  // With y[n] = 0.5 x[n] + 0.75 y[n - 3000], a unit pulse comes out as 0.5, then 0.375, then
  // 0.28125.
  Sgl::u::LoopDelay Delay(Zegar2, 3000, 1);

  AudioOut.DefineInput("in1", 0);
  FileIn2.Output("out1") >> Decym.Input("in");
  Decym.Output("out") >> AudioOut.Input("in1");
  FileIn.Output("out") >> GainIn.Input("in");
  GainIn.Output("out") >> Sum.Input("in1");
  Sum.Output("out") >> Delay.Input("in");
  Delay.Output("out") >> Gain.Input("in");
  Gain.Output("out") >> Sum.Input("in2");
  AudioOut.DefineInput("in2", 1);
  Sum.Output("out") >> AudioOut.Input("in2");

  Sgl::Clock::Execute(MasterClock, 260000, false);
  Sgl::Clock::FreeClocks();
  return 0;
}

int test_3() {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file_append);
  Sgl::log.SetLogFileName("log_file.log");

  const long Fs = CheckFs("test.wav", "waves");
  const long Fs2 = CheckFs("test2.wav", "waves");
  std::printf("Fs = %li, Fs2 = %li\n", Fs, Fs2);
  std::fflush(stdout);
  if (Fs2 == 0) return 1;
  const unsigned M = static_cast<unsigned>(Fs / Fs2);  // 0 works as 1 in the decimator

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput FileIn2(MasterClock, "test.wav", "waves", 1);
  Sgl::u::WaveInput FileIn(MasterClock, "test2.wav", "waves", 1);
  Sgl::u::RawDecimator Decym(MasterClock, M, 1);
  FileIn2.Output("out") >> Decym.Input("in");
  // Selected samples come at instants that depend on the data, not at a fixed division of
  // MasterClock, so they get a clock of their own.
  Sgl::Clock_ptr SecondaryMasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::SampleSelector Select(Decym.GetOutputClock(0), SecondaryMasterClock, true, 1);
  Decym.Output("out") >> Select.Input("in");
  Decym.Output("out") >> Select.Input("act");
  // Takes samples on the selector's clock and gives them out on the decimator's, which returns
  // them to a regular rate.
  Sgl::u::Hold Hold(Select.GetOutputClock(0), Decym.GetOutputClock(0), true, 1);
  Select.Output("out") >> Hold.Input("in");
  Sgl::u::FileOutput FileOut1("test1.out", Sgl::e::SampleType::ST_float, 1,
                              Sgl::e::FileType::FT_raw, -1);
  Sgl::u::AudioOutput AudioOut(static_cast<unsigned long>(Fs), 2, 16, 0xFFFFFFFF);

  AudioOut.DefineInput("in1", 0);
  AudioOut.DefineInput("in2", 1);
  FileIn.Output("out") >> AudioOut.Input("in1");
  Hold.Output("out") >> AudioOut.Input("in2");
  Hold.Output("out") >> FileOut1.Input("in");

  // 40000 cycles in all; only MasterClock is executed here, not the selector's clock.
  for (int pass = 0; pass < 40; ++pass) Sgl::Clock::Execute(MasterClock, 1000, false);
  Sgl::Clock::FreeClocks();
  return 0;
}
