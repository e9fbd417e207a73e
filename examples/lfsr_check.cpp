// A shift-register source checked by its tester, the verdicts written to a file.
#include "SglE_examples.h"

int test_6() {
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  unsigned taps[2] = {49, 52};
  // No initial state: the register starts from a random non-zero fill.
  Sgl::u::LFSR* const_ = new Sgl::u::LFSR(MasterClock, 52, 2, taps, nullptr, 0.0f, 1.0f);
  taps[0] = 49;
  taps[1] = 52;
  Sgl::u::LFSR_tester* tester = new Sgl::u::LFSR_tester(52, 2, taps, 0.0f, 1.0f);
  Sgl::u::FileOutput* temp_file = new Sgl::u::FileOutput("temp.flt", Sgl::e::SampleType::ST_int, 1,
                                                         Sgl::e::FileType::FT_flt_no_scaling, 100);

  const_->Output("out") >> tester->Input("in");
  tester->Output("out") >> temp_file->Input("in");

  for (int k = 0; k < 4; ++k) Sgl::Clock::Execute(MasterClock, 512, false);

  if (temp_file != nullptr) delete temp_file;
  if (tester != nullptr) delete tester;
  if (const_ != nullptr) delete const_;

  Sgl::LogError("MAIN") << "end" << std::endl;
  Sgl::Clock::FreeClocks();
  return 0;
}
