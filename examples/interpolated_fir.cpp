// An interpolated FIR from coefficient files in "matlab": a shaping filter stretched by L behind
// an image-rejection filter, on a wave file.
#include "SglE_examples.h"

#include <cmath>

namespace {

// The stretched shaping filter spans (N_sh - 1) * L + 1 taps and keeps that many samples of
// state: past the longest vector a coefficient file can hold, the factor is no design.
constexpr unsigned kLongestStretchedFilter = 65535;

// The first value of the shaping file's second vector, truncated toward zero; values below 1
// (and NaN) give 0, which the filter takes as 1. -1 when the factor cannot be used.
long InterpolationFactor(const Sgl::Float_vector& tmp, int N_sh) {
  if (tmp.empty()) {
    Sgl::LogError("test_9") << "No interpolation factor: cw4_zad1_h_sh.coef has no second vector"
                            << std::endl;
    return -1;
  }
  const double value = static_cast<double>(tmp[0]);
  if (!(value >= 1.0)) return 0;
  const double span = (static_cast<double>(N_sh) - 1.0) * std::trunc(value) + 1.0;
  if (value > kLongestStretchedFilter || span > kLongestStretchedFilter) {
    Sgl::LogError("test_9") << "Interpolation factor " << value << " too large for " << N_sh
                            << " taps" << std::endl;
    return -1;
  }
  return static_cast<long>(value);
}

}  // namespace

int test_9() {
  Sgl::log.SetLogFileName("log_file.txt");
  Sgl::log.SetLogState(Sgl::e::LogState::file | Sgl::e::LogState::console);
  Sgl::log << Sgl::lib_version_string() << std::endl << std::endl;

  Sgl::LoadCoef coef_info;
  Sgl::Float_vector tmp, h_sh, h_ir;

  coef_info.Open("cw4_zad1_h_sh.coef", "matlab");
  const int N_sh = coef_info.GetSize(0);
  if (N_sh <= 0) return -1;
  h_sh.resize(static_cast<size_t>(N_sh));
  coef_info.Load(h_sh, 0);
  coef_info.Load(tmp, 1);
  const long factor = InterpolationFactor(tmp, N_sh);
  if (factor < 0) return -1;
  const unsigned L_IFIR = static_cast<unsigned>(factor);

  coef_info.Open("cw4_zad1_h_ir.coef", "matlab");
  const int N_ir = coef_info.GetSize(0);
  if (N_ir <= 0) return -1;
  h_ir.resize(static_cast<size_t>(N_ir));
  coef_info.Load(h_ir, 0);

  Sgl::Clock_ptr InputClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput InputSignal(InputClock, "matlab/delta_44100.wav", 1,
                                Sgl::e::SampleType::ST_short, Sgl::e::FileType::FT_wav);
  const int Fp1 = static_cast<int>(InputSignal.GetSamplingRate());
  Sgl::u::FIR H_sh(h_sh, 0, 1, static_cast<int>(L_IFIR));
  Sgl::u::FIR H_ir(h_ir, 0, 1, 1);
  Sgl::u::FileOutput FileOut_a("matlab/cw3_zad2.wav", Sgl::e::SampleType::ST_short, 1,
                               Sgl::e::FileType::FT_wav, Fp1);
  Sgl::u::FileOutput FileOut_b("matlab/cw3_zad2.flt", Sgl::e::SampleType::ST_float, 1,
                               Sgl::e::FileType::FT_flt, Fp1);

  Sgl::log << "Fp1 = " << Fp1 << ", L_IFIR = " << L_IFIR << std::endl;

  InputSignal.Output("out") >> H_sh.Input("in");
  H_sh.Output("out") >> H_ir.Input("in");
  H_ir.Output("out") >> FileOut_a.Input("in");
  H_ir.Output("out") >> FileOut_b.Input("in");

  Sgl::Component::CheckInputsOfAllComponents();
  Sgl::Clock::SchemeToDOTfile(InputClock, "Cw3_zad2.dot", nullptr);

  const int SamplesInSegment = 512;
  int64_t NoOfSamplesProcessed = 0;
  const int64_t MAX_SAMPLES_TO_PROCESS = static_cast<int64_t>(Fp1) * 10;
  // Runs while the file delivers, then long enough (Fp1 / 5 cycles) for the responses to end.
  while (NoOfSamplesProcessed < MAX_SAMPLES_TO_PROCESS) {
    Sgl::Clock::Execute(InputClock, SamplesInSegment, false);
    if (InputSignal.GetBytesRead() != 0) {
      NoOfSamplesProcessed = 0;
    } else if (NoOfSamplesProcessed < MAX_SAMPLES_TO_PROCESS - Fp1 / 5) {
      NoOfSamplesProcessed = MAX_SAMPLES_TO_PROCESS - Fp1 / 5;
    }
    NoOfSamplesProcessed += SamplesInSegment;
  }

  Sgl::Clock::FreeClocks();
  return 0;
}
