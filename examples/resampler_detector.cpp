// A wave file brought down to about 2 kHz in two L/M stages, then a bank of five complex band
// filters: per sample the strongest band and its momentary frequency (phase step).
#include "SglE_examples.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr unsigned long kDetectorCycles = 30000;

long Milliseconds(std::clock_t ticks) { return static_cast<long>(ticks * 1000 / CLOCKS_PER_SEC); }

constexpr int kBands = 5;

// The design rate of a resampler stage's file in "coef", its coefficients in h; 0 when the
// file cannot serve.
long ReadStage(const char* name, Sgl::Float_vector& h) {
  const int N = ReadResamplerCoef(name, "coef");
  h.assign(static_cast<size_t>(N), 0.0f);
  return ReadResamplerCoef(name, "coef", N, h);
}

// The interpolation factor of the first stage, which takes Fs to its design rate Decym_Fs
// before decimating; 0 when Fs cannot be taken there.
int FirstStageInterpolation(long Fs, long Decym_Fs) {
  if (Fs <= 0) {
    Sgl::LogError("Process") << "Sampling rate " << Fs << " Hz must be positive" << std::endl;
    return 0;
  }
  if (Fs > Decym_Fs) return 0;
  if (Fs < Decym_Fs) {
    if (Decym_Fs % Fs != 0) return 0;
    return static_cast<int>(Decym_Fs / Fs);
  }
  return 1;
}

// The five band filters "IIR_1.flt" ... "IIR_5.flt" of "coef".
struct BandFilters {
  int order[kBands] = {0, 0, 0, 0, 0};
  int delay[kBands] = {0, 0, 0, 0, 0};
  Sgl::Complex_vector A[kBands], B[kBands];
};

// False when a file gives no filter; the files after it are not read.
bool ReadBandFilters(BandFilters& f) {
  std::string IIR_name = "IIR_1.flt";
  for (int k = 0; k < kBands; ++k) {
    IIR_name[4] = static_cast<char>('1' + k);
    f.order[k] = ReadIIRCoef(IIR_name, "coef");
    if (f.order[k] == 0) break;
    f.A[k].assign(static_cast<size_t>(f.order[k]) + 1, Sgl::Complex());
    f.B[k].assign(static_cast<size_t>(f.order[k]) + 1, Sgl::Complex());
    f.delay[k] =
        ReadIIRCoef(IIR_name, "coef", static_cast<unsigned long>(f.order[k]), f.A[k], f.B[k]);
    // A delay past the run gives only zeros in it either way; the buffer need not be larger.
    f.delay[k] = std::min(f.delay[k], static_cast<int>(kDetectorCycles));
  }
  return f.order[kBands - 1] != 0;
}

// The phase step of one band: each sample times the conjugate of the one before, and its angle.
struct PhaseStep {
  Sgl::u::CMPO product;
  Sgl::u::Angle angle;
};

// The bank: the low-rate signal to five delayed band filters; per sample the strongest band's
// magnitude, its number and its phase step, each written to a raw float file with the signal.
struct PulseDetector {
  Sgl::u::Splitter SplitterIIR;
  Sgl::u::Delay delays[kBands];
  Sgl::u::IIR filters[kBands];
  Sgl::u::Splitter splits[kBands];
  Sgl::u::ABS magnitudes[kBands];
  PhaseStep steps[kBands];
  Sgl::u::Maximum Maks;
  Sgl::u::Splitter IndexSplitter;
  Sgl::u::Selector PulsSelect;
  Sgl::u::FileOutput FileOut;
  Sgl::u::FileOutput FileIndOut;
  Sgl::u::FileOutput FileMaxOut;
  Sgl::u::FileOutput FilePulsOut;

  static unsigned DelayOf(const BandFilters& f, int k) { return static_cast<unsigned>(f.delay[k]); }

  explicit PulseDetector(BandFilters& f)
      : SplitterIIR(kBands + 1),
        delays{Sgl::u::Delay(DelayOf(f, 0), 1, true), Sgl::u::Delay(DelayOf(f, 1), 1, true),
               Sgl::u::Delay(DelayOf(f, 2), 1, true), Sgl::u::Delay(DelayOf(f, 3), 1, true),
               Sgl::u::Delay(DelayOf(f, 4), 1, true)},
        filters{Sgl::u::IIR(false, f.A[0], f.B[0]), Sgl::u::IIR(false, f.A[1], f.B[1]),
                Sgl::u::IIR(false, f.A[2], f.B[2]), Sgl::u::IIR(false, f.A[3], f.B[3]),
                Sgl::u::IIR(false, f.A[4], f.B[4])},
        splits{Sgl::u::Splitter(true, 2), Sgl::u::Splitter(true, 2), Sgl::u::Splitter(true, 2),
               Sgl::u::Splitter(true, 2), Sgl::u::Splitter(true, 2)},
        magnitudes{Sgl::u::ABS(true), Sgl::u::ABS(true), Sgl::u::ABS(true), Sgl::u::ABS(true),
                   Sgl::u::ABS(true)},
        Maks(kBands),
        IndexSplitter(2),
        PulsSelect(kBands, 1),
        FileOut("test.out", kFloat, 1, kRaw, -1),
        FileIndOut("test_ind.out", kFloat, 1, kRaw, -1),
        FileMaxOut("test_max.out", kFloat, 1, kRaw, -1),
        FilePulsOut("test_puls.out", kFloat, 1, kRaw, -1) {}

  void Connect(Sgl::u::SamplingRateConversion& Stage2) {
    Stage2.Output("out") >> SplitterIIR.Input("in");
    for (int k = 0; k < kBands; ++k) {
      const std::string number = std::to_string(k + 1);
      SplitterIIR.Output("out" + number) >> delays[k].Input("in");
      delays[k].Output("out") >> filters[k].Input("in");
      filters[k].Output("out") >> splits[k].Input("in");
      splits[k].Output("out1") >> magnitudes[k].Input("in");
      splits[k].Output("out2") >> steps[k].product.Input("in");
      steps[k].product.Output("out") >> steps[k].angle.Input("in");
      magnitudes[k].Output("out") >> Maks.Input("in" + number);
      steps[k].angle.Output("out") >> PulsSelect.Input("in" + number);
    }
    Maks.Output("ind") >> IndexSplitter.Input("in");
    IndexSplitter.Output("out1") >> PulsSelect.Input("ind");
    SplitterIIR.Output("out6") >> FileOut.Input("in1");
    IndexSplitter.Output("out2") >> FileIndOut.Input("in1");
    Maks.Output("max") >> FileMaxOut.Input("in1");
    PulsSelect.Output("out") >> FilePulsOut.Input("in1");
  }

  static constexpr Sgl::e::SampleType kFloat = Sgl::e::SampleType::ST_float;
  static constexpr Sgl::e::FileType kRaw = Sgl::e::FileType::FT_raw;
};

}  // namespace

// Every early return frees the clocks made so far, so nothing is left for the next diagram.
void Process(long Fs, const std::string& WaveName, const std::string& Dir, char*) {
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  const long czas0 = static_cast<long>(std::clock());
  Sgl::u::WaveInput FileIn(MasterClock, WaveName, Dir, 1);
  Sgl::Clock_ptr Zegar1 = FileIn.GetOutputClock(0);

  // Stage 1: up by L1 to the filter's design rate, down to 8000 Hz.
  Sgl::Float_vector h_LPF1;
  const long Decym_Fs = ReadStage("Stage1_fp44100.flt", h_LPF1);
  const int L1 = FirstStageInterpolation(Fs, Decym_Fs);
  if (L1 == 0) {
    Sgl::Clock::FreeClocks();
    return;
  }
  const int M1 = static_cast<int>(Decym_Fs / 8000);
  Sgl::u::SamplingRateConversion Stage1(false, Zegar1, static_cast<unsigned>(L1),
                                        static_cast<unsigned>(M1), h_LPF1);
  Sgl::Clock_ptr Zegar2 = Stage1.GetOutputClock(0);

  // Stage 2: down by 4, with a filter designed for 4000 Hz.
  Sgl::Float_vector h_LPF2;
  if (ReadStage("Stage2_fp4000.flt", h_LPF2) != 4000) {
    Sgl::Clock::FreeClocks();
    return;
  }
  const int M2 = 4;
  Sgl::u::SamplingRateConversion Stage2(false, Zegar2, 1, static_cast<unsigned>(M2), h_LPF2);
  Sgl::Clock_ptr Zegar3 = Stage2.GetOutputClock(0);

  BandFilters bands;
  if (!ReadBandFilters(bands)) {
    Sgl::Clock::FreeClocks();
    return;
  }
  PulseDetector detector(bands);
  FileIn.Output("out") >> Stage1.Input("in");
  Stage1.Output("out") >> Stage2.Input("in");
  detector.Connect(Stage2);

  const long czas1 = static_cast<long>(std::clock());
  Sgl::Clock::Execute(Zegar3, kDetectorCycles, false);
  const long czas2 = static_cast<long>(std::clock());
  Sgl::Clock::FreeClocks();

  Sgl::LogInfo("MAIN") << "(" << Milliseconds(czas1 - czas0) << " ms + "
                       << Milliseconds(czas2 - czas1) << " ms)" << std::endl;
}
