// A complex FIR from a coefficient file in "matlab" on a complex .flt file.
#include "SglE_examples.h"

int test_10(int, char**) {
  Sgl::Clock_ptr InputClock = Sgl::Clock::CreateMasterClock();
  Sgl::LoadCoef coef_info;
  Sgl::Complex_vector h_C;

  coef_info.Open("test.coef", "matlab");
  const int N_C = coef_info.GetSize(0);
  if (N_C <= 0) {
    // [sic]
    Sgl::log << Sgl::e::LogMode::Error << "No test.coef: aboarding" << std::endl;
    return -1;
  }
  coef_info.Load(h_C, 0);
  const long F_p = static_cast<long>(coef_info.Fp);

  Sgl::u::FileInput InputSignal(InputClock, "matlab/test_in.flt", 2, Sgl::e::SampleType::ST_float,
                                Sgl::e::FileType::FT_flt);
  Sgl::u::FileOutput OutputSignal("matlab/test_out.flt", Sgl::e::SampleType::ST_float, 2,
                                  Sgl::e::FileType::FT_flt, F_p);
  Sgl::u::FIR FIR(true, h_C, 0, 1, 1);
  InputSignal.Output("out") >> FIR.Input("in");
  FIR.Output("out") >> OutputSignal.Input("in");

  const int SamplesInSegment = 512;
  int64_t NoOfSamplesProcessed = 0;
  // A fixed length, whatever the file holds: past its end the source delivers zeros.
  while (NoOfSamplesProcessed < 10000) {
    Sgl::Clock::Execute(InputClock, SamplesInSegment, false);
    NoOfSamplesProcessed += SamplesInSegment;
  }

  Sgl::Clock::FreeClocks();
  return 0;
}
