// A wave file brought down to about 2 kHz in two L/M stages, then a bank of five complex band
// filters: per sample the strongest band and its momentary frequency (phase step).
#include "SglE_examples.h"

#include <algorithm>
#include <ctime>

namespace {

constexpr unsigned long kDetectorCycles = 30000;

long Milliseconds(std::clock_t ticks) { return static_cast<long>(ticks * 1000 / CLOCKS_PER_SEC); }

}  // namespace

void Process(long Fs, const std::string& WaveName, const std::string& Dir, char*) {
  std::string IIR_name = "IIR_1.flt";
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  int L1 = 1;
  long czas0 = static_cast<long>(std::clock());

  Sgl::u::WaveInput FileIn(MasterClock, WaveName, Dir, 1);
  Sgl::Clock_ptr Zegar1 = FileIn.GetOutputClock(0);

  int N_LPF1 = ReadResamplerCoef("Stage1_fp44100.flt", "coef");
  Sgl::Float_vector h_LPF1(static_cast<size_t>(N_LPF1));
  long Decym_Fs = ReadResamplerCoef("Stage1_fp44100.flt", "coef", N_LPF1, h_LPF1);

  // Every early return frees the clocks made so far, so nothing is left for the next diagram.
  if (Fs <= 0) {
    Sgl::LogError("Process") << "Sampling rate " << Fs << " Hz must be positive" << std::endl;
    Sgl::Clock::FreeClocks();
    return;
  }
  if (Fs > Decym_Fs) {
    Sgl::Clock::FreeClocks();
    return;
  }
  if (Fs < Decym_Fs) {
    if (Decym_Fs % Fs != 0) {
      Sgl::Clock::FreeClocks();
      return;
    }
    L1 = static_cast<int>(Decym_Fs / Fs);
  }

  int M1 = static_cast<int>(Decym_Fs / 8000);
  Sgl::u::SamplingRateConversion Stage1(false, Zegar1, static_cast<unsigned>(L1),
                                        static_cast<unsigned>(M1), h_LPF1);
  Sgl::Clock_ptr Zegar2 = Stage1.GetOutputClock(0);

  int N_LPF2 = ReadResamplerCoef("Stage2_fp4000.flt", "coef");
  Sgl::Float_vector h_LPF2(static_cast<size_t>(N_LPF2));
  long Decym2_Fs = ReadResamplerCoef("Stage2_fp4000.flt", "coef", N_LPF2, h_LPF2);
  if (Decym2_Fs != 4000) {
    Sgl::Clock::FreeClocks();
    return;
  }
  int M2 = 4;
  Sgl::u::SamplingRateConversion Stage2(false, Zegar2, 1, static_cast<unsigned>(M2), h_LPF2);
  Sgl::Clock_ptr Zegar3 = Stage2.GetOutputClock(0);

  int IIR_order[5] = {0, 0, 0, 0, 0};
  int IIR_delay[5] = {0, 0, 0, 0, 0};
  Sgl::Complex_vector IIR_A[5], IIR_B[5];
  for (int k = 0; k < 5; ++k) {
    IIR_name[4] = static_cast<char>('1' + k);
    IIR_order[k] = ReadIIRCoef(IIR_name, "coef");
    if (IIR_order[k] == 0) break;
    IIR_A[k].assign(static_cast<size_t>(IIR_order[k]) + 1, Sgl::Complex());
    IIR_B[k].assign(static_cast<size_t>(IIR_order[k]) + 1, Sgl::Complex());
    IIR_delay[k] =
        ReadIIRCoef(IIR_name, "coef", static_cast<unsigned long>(IIR_order[k]), IIR_A[k], IIR_B[k]);
    // A delay past the run gives only zeros in it either way; the buffer need not be larger.
    IIR_delay[k] = std::min(IIR_delay[k], static_cast<int>(kDetectorCycles));
  }
  if (IIR_order[4] == 0) {
    Sgl::Clock::FreeClocks();
    return;
  }

  Sgl::u::Splitter SplitterIIR(6);
  Sgl::u::Delay IIRdelay1(static_cast<unsigned>(IIR_delay[0]), 1, true);
  Sgl::u::Delay IIRdelay2(static_cast<unsigned>(IIR_delay[1]), 1, true);
  Sgl::u::Delay IIRdelay3(static_cast<unsigned>(IIR_delay[2]), 1, true);
  Sgl::u::Delay IIRdelay4(static_cast<unsigned>(IIR_delay[3]), 1, true);
  Sgl::u::Delay IIRdelay5(static_cast<unsigned>(IIR_delay[4]), 1, true);
  Sgl::u::IIR IIRfilter1(false, IIR_A[0], IIR_B[0]);
  Sgl::u::IIR IIRfilter2(false, IIR_A[1], IIR_B[1]);
  Sgl::u::IIR IIRfilter3(false, IIR_A[2], IIR_B[2]);
  Sgl::u::IIR IIRfilter4(false, IIR_A[3], IIR_B[3]);
  Sgl::u::IIR IIRfilter5(false, IIR_A[4], IIR_B[4]);
  Sgl::u::Splitter SplitIIR1(true, 2);
  Sgl::u::Splitter SplitIIR2(true, 2);
  Sgl::u::Splitter SplitIIR3(true, 2);
  Sgl::u::Splitter SplitIIR4(true, 2);
  Sgl::u::Splitter SplitIIR5(true, 2);
  Sgl::u::ABS a1(true), a2(true), a3(true), a4(true), a5(true);
  Sgl::u::CMPO b1;
  Sgl::u::Angle w1;
  Sgl::u::CMPO b2;
  Sgl::u::Angle w2;
  Sgl::u::CMPO b3;
  Sgl::u::Angle w3;
  Sgl::u::CMPO b4;
  Sgl::u::Angle w4;
  Sgl::u::CMPO b5;
  Sgl::u::Angle w5;
  Sgl::u::Maximum Maks(5);
  Sgl::u::Splitter IndexSplitter(2);
  Sgl::u::Selector PulsSelect(5, 1);
  Sgl::u::FileOutput FileOut("test.out", Sgl::e::SampleType::ST_float, 1, Sgl::e::FileType::FT_raw,
                             -1);
  Sgl::u::FileOutput FileIndOut("test_ind.out", Sgl::e::SampleType::ST_float, 1,
                                Sgl::e::FileType::FT_raw, -1);
  Sgl::u::FileOutput FileMaxOut("test_max.out", Sgl::e::SampleType::ST_float, 1,
                                Sgl::e::FileType::FT_raw, -1);
  Sgl::u::FileOutput FilePulsOut("test_puls.out", Sgl::e::SampleType::ST_float, 1,
                                 Sgl::e::FileType::FT_raw, -1);

  FileIn.Output("out") >> Stage1.Input("in");
  Stage1.Output("out") >> Stage2.Input("in");
  Stage2.Output("out") >> SplitterIIR.Input("in");

  Sgl::u::Delay* delays[5] = {&IIRdelay1, &IIRdelay2, &IIRdelay3, &IIRdelay4, &IIRdelay5};
  Sgl::u::IIR* filters[5] = {&IIRfilter1, &IIRfilter2, &IIRfilter3, &IIRfilter4, &IIRfilter5};
  Sgl::u::Splitter* splits[5] = {&SplitIIR1, &SplitIIR2, &SplitIIR3, &SplitIIR4, &SplitIIR5};
  Sgl::u::ABS* magnitudes[5] = {&a1, &a2, &a3, &a4, &a5};
  Sgl::u::CMPO* products[5] = {&b1, &b2, &b3, &b4, &b5};
  Sgl::u::Angle* angles[5] = {&w1, &w2, &w3, &w4, &w5};
  for (int k = 0; k < 5; ++k) {
    const std::string number = std::to_string(k + 1);
    SplitterIIR.Output("out" + number) >> delays[k]->Input("in");
    delays[k]->Output("out") >> filters[k]->Input("in");
    filters[k]->Output("out") >> splits[k]->Input("in");
    splits[k]->Output("out1") >> magnitudes[k]->Input("in");
    splits[k]->Output("out2") >> products[k]->Input("in");
    products[k]->Output("out") >> angles[k]->Input("in");
    magnitudes[k]->Output("out") >> Maks.Input("in" + number);
    angles[k]->Output("out") >> PulsSelect.Input("in" + number);
  }
  Maks.Output("ind") >> IndexSplitter.Input("in");
  IndexSplitter.Output("out1") >> PulsSelect.Input("ind");
  SplitterIIR.Output("out6") >> FileOut.Input("in1");
  IndexSplitter.Output("out2") >> FileIndOut.Input("in1");
  Maks.Output("max") >> FileMaxOut.Input("in1");
  PulsSelect.Output("out") >> FilePulsOut.Input("in1");

  long czas1 = static_cast<long>(std::clock());
  Sgl::Clock::Execute(Zegar3, kDetectorCycles, false);
  long czas2 = static_cast<long>(std::clock());
  Sgl::Clock::FreeClocks();

  Sgl::LogInfo("MAIN") << "(" << Milliseconds(czas1 - czas0) << " ms + "
                       << Milliseconds(czas2 - czas1) << " ms)" << std::endl;
}
