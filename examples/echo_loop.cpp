// Two wave files on one clock domain: one decimated to the rate of the other, which runs through
// an echo loop; both played as a stereo pair.
#include "SglE_examples.h"

int test_2() {
  const long Fs = CheckFs("test.wav", "waves");
  const long Fs2 = CheckFs("test2.wav", "waves");
  if (Fs == 0 || Fs2 < Fs) return 1;
  const unsigned M = static_cast<unsigned>(Fs2 / Fs);

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput FileIn2(MasterClock, "test2.wav", "waves", 1);
  Sgl::u::RawDecimator Decym(MasterClock, M, 1);
  Sgl::u::Amplifier GainIn(0.5f, 1, false);
  Sgl::Clock_ptr Zegar1 = FileIn2.GetOutputClock(0);
  Sgl::Clock_ptr Zegar2 = Sgl::Clock::GetClock(Zegar1, 1, M);
  Sgl::u::WaveInput FileIn(Zegar2, "test.wav", "waves", 1);
  Sgl::u::AudioOutput AudioOut(static_cast<unsigned long>(Fs), 2, 16, 0xFFFFFFFF);
  Sgl::u::Addition Sum(2, 0u);
  Sgl::u::Amplifier Gain(0.75f, 1, false);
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
