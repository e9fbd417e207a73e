// A QPSK modulator: the bytes of a text file as bit pairs, two interpolation stages whose filters
// and rates come from coefficient files, a 2500 Hz carrier, and the real part played and saved.
#include "SglE_examples.h"

#include <cstdint>

#ifndef SGL_EXAMPLES_BIT_SOURCE
#error \
    "SGL_EXAMPLES_BIT_SOURCE (absolute path of the exercise's bit source) must be defined by the build"
#endif

namespace SglE {

const char* BitSourcePath() { return SGL_EXAMPLES_BIT_SOURCE; }

int KvaltCw3(const char* bit_source) {
  Sgl::LoadCoef coef_info;

  coef_info.Open("cw3_zad3_h_rc.coef", "matlab");
  const int N_rc = coef_info.GetSize(0);
  if (N_rc < 1) {
    // [sic]
    Sgl::log << Sgl::e::LogMode::Error << "No cw3_zad3_h_rc.coef: aboarding" << std::endl;
    return -1;
  }
  Sgl::Float_vector h_rc(static_cast<size_t>(N_rc));
  coef_info.Load(h_rc, 0);
  const long Fp1 = static_cast<long>(coef_info.Fp);

  coef_info.Open("cw3_zad3_h2.coef", "matlab");
  const int N2 = coef_info.GetSize(0);
  if (N2 < 1) {
    // [sic]
    Sgl::log << Sgl::e::LogMode::Error << "No cw3_zad3_h2.coef: aboarding" << std::endl;
    return -1;
  }
  Sgl::Float_vector h2(static_cast<size_t>(N2));
  coef_info.Load(h2, 0);
  const long Fp2 = static_cast<long>(coef_info.Fp);

  const long F_symb = 2400;
  // A file without a rate (version 0) or rates below the symbol rate would give a factor of 0:
  // refuse before any clock exists, as for a missing file.
  if (Fp1 < F_symb || Fp2 < Fp1) {
    Sgl::LogError("test_KVALT_cw_3") << "Rates Fp1 = " << Fp1 << ", Fp2 = " << Fp2
                                     << " give no interpolation factor (Fp1 >= " << F_symb
                                     << " and Fp2 >= Fp1 needed)" << std::endl;
    return -1;
  }

  Sgl::Clock_ptr SymbolClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput BinData(SymbolClock, bit_source, 2, Sgl::e::SampleType::ST_bit,
                            Sgl::e::FileType::FT_raw);
  Sgl::u::PSKencoder PSKencoder(Sgl::e::PSK_type::QPSK_A);

  const unsigned L1 = static_cast<unsigned>(Fp1 / F_symb);
  const unsigned L2 = static_cast<unsigned>(Fp2 / Fp1);
  Sgl::log << "Fsymb = " << F_symb << ", Fp1 = " << Fp1 << ", Fp2 = " << Fp2 << ", L1 = " << L1
           << ", L2 = " << L2 << std::endl;

  // The converters' names are swapped against their place in the chain: SRC1 runs first, at the
  // symbol rate, with L2 and h2; SRC2 follows with L1 and h_rc. Kept as the exercise has them.
  Sgl::Clock_ptr SecondClock = Sgl::Clock::GetClock(SymbolClock, L2, 1);
  Sgl::u::SamplingRateConversion SRC2(true, SecondClock, L1, 1, h_rc);
  SRC2.SetName("SRC1", true);
  Sgl::u::SamplingRateConversion SRC1(true, SymbolClock, L2, 1, h2);
  SRC1.SetName("SRC2", true);

  // 15707.964 is 2*pi*2500 in single precision.
  Sgl::u::DDScos Heter(SRC2.GetOutputClock(0), true, 0.5f,
                       15707.964f / static_cast<Sgl::Float>(Fp2), 0.0f);
  Sgl::u::Multiplication Mul(0, 2);
  Sgl::u::Vacuum V1(1);
  Sgl::u::AudioOutput SoundOut(static_cast<unsigned long>(Fp2), 1, 16, 0xFFFFFFFF);
  Sgl::u::FileOutput FileOut1("cw3_zad3a.flt", Sgl::e::SampleType::ST_float, 2,
                              Sgl::e::FileType::FT_flt, Fp1);
  Sgl::u::FileOutput FileOut2a("cw3_zad3b.wav", Sgl::e::SampleType::ST_short, 1,
                               Sgl::e::FileType::FT_wav, Fp2);
  Sgl::u::FileOutput FileOut2b("cw3_zad3b.flt", Sgl::e::SampleType::ST_float, 1,
                               Sgl::e::FileType::FT_flt, Fp2);
  Sgl::u::FileOutput FileOut_test("test.flt", Sgl::e::SampleType::ST_float, 2,
                                  Sgl::e::FileType::FT_flt, Fp2);

  BinData.Output("out") >> PSKencoder.Input("in");
  PSKencoder.Output("out") >> SRC1.Input("in");
  SRC1.Output("out") >> FileOut1.Input("in");
  SRC1.Output("out") >> SRC2.Input("in");
  SRC2.Output("out") >> Mul.Input("in1");
  Heter.Output("out") >> Mul.Input("in2");
  SRC2.Output("out") >> FileOut_test.Input("in");
  Mul.Output("out.im") >> V1.Input("in");
  Mul.Output("out.re") >> SoundOut.Input("in");
  Mul.Output("out.re") >> FileOut2a.Input("in");
  Mul.Output("out.re") >> FileOut2b.Input("in");

  Sgl::Component::CheckInputsOfAllComponents();
  Sgl::Clock::SchemeToDOTfile(SymbolClock, "Cw3_zad3.dot", nullptr);

  // Runs on while the file delivers data, then a fixed stretch after its end. The counter
  // compares symbol cycles with a limit derived from Fp1, as the exercise has it.
  const int SamplesInSegment = 2048;
  int64_t NoOfSamplesProcessed = 0;
  const int64_t MAX_SAMPLES_TO_PROCESS = 10 * static_cast<int64_t>(Fp1);
  while (NoOfSamplesProcessed < MAX_SAMPLES_TO_PROCESS) {
    Sgl::Clock::Execute(SymbolClock, SamplesInSegment, false);
    const int bytes_read = static_cast<int>(BinData.GetBytesRead());
    Sgl::log << "BinData.GetBytesRead() = " << bytes_read << std::endl;
    if (bytes_read > 0) {
      NoOfSamplesProcessed = 0;
    } else if (NoOfSamplesProcessed < MAX_SAMPLES_TO_PROCESS - Fp1 / 5) {
      NoOfSamplesProcessed = MAX_SAMPLES_TO_PROCESS - Fp1 / 5;
    }
    NoOfSamplesProcessed += SamplesInSegment;
  }

  Sgl::Clock::FreeClocks();
  return 0;
}

}  // namespace SglE

int test_KVALT_cw_3() { return SglE::KvaltCw3(SglE::BitSourcePath()); }
