// Two clock domains joined by a triggered sample selector and a hold, played beside a wave file.
#include "SglE_examples.h"

#include <cstdio>

// Decimates one wave file by the ratio of the two files' rates, takes it through a selector and a
// hold, and plays it as the second channel beside the other file. The selector and the hold take
// output clocks from the blocks before them, so construction follows the signal path.
int test_3() {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file_append);
  Sgl::log.SetLogFileName("log_file.log");

  const long Fs = CheckFs("test.wav", "waves");
  const long Fs2 = CheckFs("test2.wav", "waves");
  std::printf("Fs = %li, Fs2 = %li\n", Fs, Fs2);
  std::fflush(stdout);
  // CheckFs gives 0 when the file's parameters cannot be read, and Fs2 is the divisor in the next
  // step.
  if (Fs2 == 0) return 1;
  // The division drops the remainder: 44100 and 22050 give 2, 44100 and 8000 give 5.
  const unsigned M = static_cast<unsigned>(Fs / Fs2);  // 0 works as 1 in the decimator

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput FileIn2(MasterClock, "test.wav", "waves", 1);
  Sgl::u::WaveInput FileIn(MasterClock, "test2.wav", "waves", 1);
  Sgl::u::RawDecimator Decym(MasterClock, M, 1);
  FileIn2.Output("out") >> Decym.Input("in");
  Sgl::Clock_ptr SecondaryMasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::SampleSelector Select(Decym.GetOutputClock(0), SecondaryMasterClock, true, 1);
  Decym.Output("out") >> Select.Input("in");
  Decym.Output("out") >> Select.Input("act");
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

  for (int pass = 0; pass < 40; ++pass) Sgl::Clock::Execute(MasterClock, 1000, false);
  Sgl::Clock::FreeClocks();
  return 0;
}
