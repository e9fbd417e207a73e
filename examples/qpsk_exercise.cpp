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

namespace {

const long F_symb = 2400;

// Vector 0 of a stage's file in "matlab" and the rate the file gives; false, with the error
// line, when the file holds no filter.
bool LoadStageFilter(Sgl::LoadCoef& coef_info, const std::string& name, Sgl::Float_vector& h,
                     long& Fp) {
  coef_info.Open(name, "matlab");
  const int N = coef_info.GetSize(0);
  if (N < 1) {
    // [sic]
    Sgl::log << Sgl::e::LogMode::Error << "No " << name << ": aboarding" << std::endl;
    return false;
  }
  h.assign(static_cast<size_t>(N), 0.0f);
  coef_info.Load(h, 0);
  Fp = static_cast<long>(coef_info.Fp);
  return true;
}

// A file without a rate (version 0) or rates below the symbol rate would give a factor of 0:
// refused before any clock exists, as for a missing file.
bool RatesGiveFactors(long Fp1, long Fp2) {
  if (Fp1 < F_symb || Fp2 < Fp1) {
    Sgl::LogError("test_KVALT_cw_3") << "Rates Fp1 = " << Fp1 << ", Fp2 = " << Fp2
                                     << " give no interpolation factor (Fp1 >= " << F_symb
                                     << " and Fp2 >= Fp1 needed)" << std::endl;
    return false;
  }
  return true;
}

// The carrier stage and the sinks: the interpolated symbols times a 2500 Hz carrier, its real
// part played and written at Fp2; the symbols after each stage written too.
struct Transmitter {
  Sgl::u::DDScos Heter;
  Sgl::u::Multiplication Mul;
  Sgl::u::Vacuum V1;
  Sgl::u::AudioOutput SoundOut;
  Sgl::u::FileOutput FileOut1;
  Sgl::u::FileOutput FileOut2a;
  Sgl::u::FileOutput FileOut2b;
  Sgl::u::FileOutput FileOut_test;

  // 15707.964 is 2*pi*2500 in single precision.
  Transmitter(Sgl::Clock_ptr OutputClock, long Fp1, long Fp2)
      : Heter(OutputClock, true, 0.5f, 15707.964f / static_cast<Sgl::Float>(Fp2), 0.0f),
        Mul(0, 2),
        V1(1),
        SoundOut(static_cast<unsigned long>(Fp2), 1, 16, 0xFFFFFFFF),
        FileOut1("cw3_zad3a.flt", Sgl::e::SampleType::ST_float, 2, Sgl::e::FileType::FT_flt, Fp1),
        FileOut2a("cw3_zad3b.wav", Sgl::e::SampleType::ST_short, 1, Sgl::e::FileType::FT_wav, Fp2),
        FileOut2b("cw3_zad3b.flt", Sgl::e::SampleType::ST_float, 1, Sgl::e::FileType::FT_flt, Fp2),
        FileOut_test("test.flt", Sgl::e::SampleType::ST_float, 2, Sgl::e::FileType::FT_flt, Fp2) {}

  void Connect(Sgl::u::FileInput& BinData, Sgl::u::PSKencoder& PSKencoder,
               Sgl::u::SamplingRateConversion& SRC1, Sgl::u::SamplingRateConversion& SRC2) {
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
  }
};

// Runs on while the file delivers data, then a fixed stretch after its end. The counter
// compares symbol cycles with a limit derived from Fp1, as the exercise has it.
void RunUntilTheBitsEnd(Sgl::Clock_ptr SymbolClock, Sgl::u::FileInput& BinData, long Fp1) {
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
}

}  // namespace

int KvaltCw3(const char* bit_source) {
  Sgl::LoadCoef coef_info;
  Sgl::Float_vector h_rc, h2;
  long Fp1 = 0, Fp2 = 0;
  if (!LoadStageFilter(coef_info, "cw3_zad3_h_rc.coef", h_rc, Fp1)) return -1;
  if (!LoadStageFilter(coef_info, "cw3_zad3_h2.coef", h2, Fp2)) return -1;
  if (!RatesGiveFactors(Fp1, Fp2)) return -1;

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

  Transmitter transmitter(SRC2.GetOutputClock(0), Fp1, Fp2);
  transmitter.Connect(BinData, PSKencoder, SRC1, SRC2);

  Sgl::Component::CheckInputsOfAllComponents();
  Sgl::Clock::SchemeToDOTfile(SymbolClock, "Cw3_zad3.dot", nullptr);
  RunUntilTheBitsEnd(SymbolClock, BinData, Fp1);

  Sgl::Clock::FreeClocks();
  return 0;
}

}  // namespace SglE

int test_KVALT_cw_3() { return SglE::KvaltCw3(SglE::BitSourcePath()); }
