// A raw float file fed into both parts of a differential phase detector.
#include "SglE_examples.h"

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
