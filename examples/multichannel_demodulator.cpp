// The multichannel DBPSK demodulator: a 48 kHz recording of a pilot and twelve sub-channels is
// moved to baseband, the pilot is kept locked by a frequency and phase loop, and every
// sub-channel is shifted, filtered, decimated, timed by one shared Gardner loop and detected
// differentially. Many stages are written to raw float files in "outputs".
#include "SglE_examples.h"

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char* const kInputName = "S2.wav";
const char* const kInputDir = "c:/Varnok_2004/Input";

// Blocks of the sub-channels, created per channel and deleted before the clocks are freed.
struct Subchannels {
  std::vector<Sgl::u::FIR*> MatchedFilters;
  std::vector<Sgl::u::RawDecimator*> MatchedDecimators;
  std::vector<Sgl::u::AGC*> MatchedAGC;
  std::vector<Sgl::u::Multiplication*> MatchedDDS_Muls;  // channel c >= 1 at c - 1
  std::vector<Sgl::u::CMPO*> OutputDiff;
  std::vector<Sgl::u::FileOutput*> SubchannelsOut;
  std::vector<Sgl::u::FileOutput*> SubchannelsGardnerOut;
  std::vector<Sgl::u::FileOutput*> SubchannelsDifferatorOut;

  explicit Subchannels(int NoOfChannels)
      : MatchedFilters(NoOfChannels, nullptr),
        MatchedDecimators(NoOfChannels, nullptr),
        MatchedAGC(NoOfChannels, nullptr),
        MatchedDDS_Muls(NoOfChannels - 1, nullptr),
        OutputDiff(NoOfChannels, nullptr),
        SubchannelsOut(NoOfChannels, nullptr),
        SubchannelsGardnerOut(NoOfChannels, nullptr),
        SubchannelsDifferatorOut(NoOfChannels, nullptr) {}
};

std::string Formatted(const char* pattern, int value) {
  char text[1024];
  std::snprintf(text, sizeof(text), pattern, value);
  return text;
}

Sgl::u::FileOutput* RawFloatSink(const std::string& file, unsigned channels) {
  return new Sgl::u::FileOutput(file, Sgl::e::SampleType::ST_float, channels,
                                Sgl::e::FileType::FT_raw, -1);
}

// Channel c is the pilot-corrected band shifted up c times by one channel spacing, so that
// its carrier comes to 0 Hz, then matched-filtered, decimated to the symbol clock's rate and
// gain-controlled before the shared timing loop.
void BuildSubchannels(Subchannels& ch, int NoOfChannels, const Sgl::Float_vector& h_matched,
                      Sgl::Clock_ptr FirstStageClock, int M2, Sgl::u::Multiplication& DCO_Main_Mul,
                      Sgl::u::DDScos& channels_Heter, Sgl::u::GardnerSampling& GardnerSampling) {
  for (int c = 0; c < NoOfChannels; ++c) {
    ch.MatchedFilters[c] = new Sgl::u::FIR(true, h_matched, 0, 1, 1);
    ch.MatchedFilters[c]->SetName(Formatted("MatchedFilters[%i]", c), true);
    ch.MatchedDecimators[c] = new Sgl::u::RawDecimator(FirstStageClock, M2, 2);
    ch.MatchedDecimators[c]->SetName(Formatted("MatchedDecimators[%i]", c), true);
    ch.MatchedAGC[c] = new Sgl::u::AGC(0.01f, 0.0002f, Sgl::M_SQRT2_f);
    ch.MatchedAGC[c]->SetName(Formatted("MatchedAGC[%i]", c), true);

    if (c == 0) {
      DCO_Main_Mul.Output("out") >> ch.MatchedFilters[0]->Input("in");
    } else {
      Sgl::u::Multiplication* shift = new Sgl::u::Multiplication(0, 2);
      ch.MatchedDDS_Muls[c - 1] = shift;
      shift->SetName(Formatted("MatchedDDS_Muls[%i]", c - 1), true);
      channels_Heter.Output("out") >> shift->Input("cplx_in1");
      if (c == 1)
        DCO_Main_Mul.Output("out") >> shift->Input("cplx_in2");
      else
        ch.MatchedDDS_Muls[c - 2]->Output("out") >> shift->Input("cplx_in2");
      shift->Output("out") >> ch.MatchedFilters[c]->Input("in");
    }

    ch.MatchedFilters[c]->Output("out") >> ch.MatchedDecimators[c]->Input("in");
    ch.MatchedDecimators[c]->Output("out") >> ch.MatchedAGC[c]->Input("in");
    ch.MatchedAGC[c]->Output("out") >> GardnerSampling.Input(Formatted("in%i", c + 1));

    ch.OutputDiff[c] = new Sgl::u::CMPO();
    GardnerSampling.Output(Formatted("out%i", c + 1)) >> ch.OutputDiff[c]->Input("in");
  }
}

void BuildSubchannelSinks(Subchannels& ch, int NoOfChannels,
                          Sgl::u::GardnerSampling& GardnerSampling) {
  for (int c = 0; c < NoOfChannels; ++c) {
    ch.SubchannelsOut[c] = RawFloatSink(Formatted("outputs/subchannels_%02i.out", c), 2);
    ch.MatchedAGC[c]->Output("out") >> ch.SubchannelsOut[c]->Input("in");
    ch.SubchannelsGardnerOut[c] =
        RawFloatSink(Formatted("outputs/subchannels_gardner_%02i.out", c), 2);
    GardnerSampling.Output(Formatted("out%i", c + 1)) >> ch.SubchannelsGardnerOut[c]->Input("in");
    ch.SubchannelsDifferatorOut[c] =
        RawFloatSink(Formatted("outputs/subchannels_diff_%02i.out", c), 2);
    ch.OutputDiff[c]->Output("out") >> ch.SubchannelsDifferatorOut[c]->Input("in");
  }
}

void DeleteSubchannels(Subchannels& ch, int NoOfChannels) {
  for (int c = 0; c < NoOfChannels; ++c) {
    delete ch.MatchedFilters[c];
    delete ch.MatchedDecimators[c];
    if (c >= 1) delete ch.MatchedDDS_Muls[c - 1];
    delete ch.SubchannelsOut[c];
    delete ch.SubchannelsGardnerOut[c];
    delete ch.SubchannelsDifferatorOut[c];
    delete ch.MatchedAGC[c];
    delete ch.OutputDiff[c];
  }
}

// The pilot and channel plan of the recording.
const Sgl::Float Fo = 15800;        // pilot, Hz
const Sgl::Float Band = 2800;       // the band of pilot and sub-channels below it, Hz
const Sgl::Float dF_channel = 200;  // sub-channel spacing, Hz
const Sgl::Float Fb = 120;          // symbol rate, baud
const int M1 = 10;                  // first decimation, to Fp1
const int M2 = 5;                   // second decimation, to the symbol clock's rate Fp2
const int NoOfChannels = 12;

void LogRate(const char* pattern, int L, Sgl::Float F) {
  char text[1024];
  std::snprintf(text, sizeof(text), pattern, L, static_cast<double>(F));
  Sgl::LogInfo("MAIN") << text << std::endl;
}

// Each stage below builds its blocks in the order they are declared and joins them to the
// stages built before it; the stages are destroyed in the reverse order, after the clocks are
// freed.

// The recording mixed down by Fo - Band/2, its positive-frequency half kept by a complex
// lowpass, decimated by M1.
struct FrontEnd {
  Sgl::u::WaveInput FileIn;
  Sgl::u::DDScos MainHeter;
  Sgl::u::Multiplication Mul1;
  Sgl::u::FIR LPF_Hilbert;
  Sgl::u::RawDecimator MainDecimator;
  Sgl::Clock_ptr FirstStageClock;

  // The phase step of the mix-down, rad per sample at Fp.
  static Sgl::Float MixDownStep(Sgl::Float Fp) { return Sgl::M_PIx2 * (Fo - Band / 2) / Fp; }
  static Sgl::Complex_vector HilbertLowpass() {
    return {
        {static_cast<Sgl::Float>(0.74203089692178), static_cast<Sgl::Float>(0.4750048767695)},
        {static_cast<Sgl::Float>(0.97483857322795), static_cast<Sgl::Float>(-0.70890299411674)},
        {static_cast<Sgl::Float>(-1.50631102255127), static_cast<Sgl::Float>(-0.08862708027019)},
        {static_cast<Sgl::Float>(0.24364258116658), static_cast<Sgl::Float>(0.78553528997237)},
        {static_cast<Sgl::Float>(0.04579897123496), static_cast<Sgl::Float>(-0.96755524298324)},
        {static_cast<Sgl::Float>(0.04579897123496), static_cast<Sgl::Float>(0.96755524298325)},
        {static_cast<Sgl::Float>(0.24364258116658), static_cast<Sgl::Float>(-0.78553528997238)},
        {static_cast<Sgl::Float>(-1.50631102255127), static_cast<Sgl::Float>(0.0886270802702)},
        {static_cast<Sgl::Float>(0.97483857322796), static_cast<Sgl::Float>(0.70890299411674)},
        {static_cast<Sgl::Float>(0.74203089692178), static_cast<Sgl::Float>(-0.4750048767695)}};
  }

  FrontEnd(Sgl::Clock_ptr MasterClock, Sgl::Float Fp)
      : FileIn(MasterClock, kInputName, kInputDir, 1),
        MainHeter(MasterClock, true, 1.0f, -MixDownStep(Fp), 0.0f),
        Mul1(1, 1),
        LPF_Hilbert(true, HilbertLowpass(), 0, 1, 1),
        MainDecimator(MasterClock, M1, 2),
        FirstStageClock(nullptr) {
    // Real input times exp(-j wo n): the band from Fo - Band/2 to Fo + Band/2 to 0 .. Band.
    FileIn.Output("out") >> Mul1.Input("real_in1");
    MainHeter.Output("out") >> Mul1.Input("cplx_in1");
    Mul1.Output("out") >> LPF_Hilbert.Input("in");
    LPF_Hilbert.Output("out") >> MainDecimator.Input("in");
    FirstStageClock = MainDecimator.GetOutputClock(0);
    MainDecimator.SetName("MainDecimator", true);
  }
};

// The band corrected by the pilot oscillator, and the pilot taken from it: mixed to 0 Hz,
// averaged over one symbol (L1 samples) and decimated by M2.
struct PilotBranch {
  Sgl::u::DCO pilot_DCO;
  Sgl::u::Multiplication DCO_Main_Mul;
  Sgl::u::DDScos pilot_Heter;
  Sgl::u::Multiplication pilot_heter_Mul;
  Sgl::u::FIR LPF_Pilot;
  Sgl::u::RawDecimator PilotDecimator;
  Sgl::Clock_ptr SecondStageClock;

  PilotBranch(FrontEnd& front, Sgl::Float Fp1, int L1)
      // Nominally the pilot lands on 2 * dF_channel; the loop may pull it 0.1 * dF_channel away.
      : pilot_DCO(
            -Sgl::M_PIx2 * (dF_channel * 5) / Fp1,
            static_cast<Sgl::Float>(static_cast<double>(dF_channel) * 0.1 * Sgl::M_PIx2 / Fp1),
            -1.0f / (M2 * 200), -1.0f / (M2 * 4000), false),
        DCO_Main_Mul(0, 2),
        pilot_Heter(front.FirstStageClock, true, 1.0f, -Sgl::M_PIx2 * (2 * dF_channel) / Fp1, 0.0f),
        pilot_heter_Mul(0, 2),
        LPF_Pilot(true, Sgl::Float_vector(L1, 1.0f / L1), 0, 1, 1),
        PilotDecimator(front.FirstStageClock, M2, 2),
        SecondStageClock(nullptr) {
    pilot_DCO.SetName("pilot_DCO", true);
    DCO_Main_Mul.SetName("DCO_Main_Mul", true);
    pilot_DCO.Output("out") >> DCO_Main_Mul.Input("cplx_in1");
    front.MainDecimator.Output("out") >> DCO_Main_Mul.Input("cplx_in2");
    pilot_Heter.SetName("pilot_Heter", true);
    pilot_heter_Mul.SetName("pilot_heter_Mul", true);
    DCO_Main_Mul.Output("out") >> pilot_heter_Mul.Input("cplx_in1");
    pilot_Heter.Output("out") >> pilot_heter_Mul.Input("cplx_in2");
    LPF_Pilot.SetName("LPF_Pilot", true);
    pilot_heter_Mul.Output("out") >> LPF_Pilot.Input("in");
    PilotDecimator.SetName("PilotDecimator", true);
    SecondStageClock = PilotDecimator.GetOutputClock(0);
    LPF_Pilot.Output("out") >> PilotDecimator.Input("in");
  }
};

// The smoothing filter of both error signals, back at Fp1 behind a zero inserter.
const Sgl::Float error_alfa = 0.9f;

// The pilot under gain control, and its frequency error: the imaginary part of the pilot times
// the conjugate of its previous sample.
struct FrequencyError {
  Sgl::Float_vector error_IIR_a;  // the error filters copy them
  Sgl::Float_vector error_IIR_b;
  Sgl::u::AGC PilotAGC;
  Sgl::u::CMPO freq_CMPO;
  Sgl::u::Vacuum freq_CMPO_real;
  Sgl::u::Zeroinserter Freq_error_zeroins;
  Sgl::u::IIR Freq_error_filter;

  explicit FrequencyError(PilotBranch& pilot)
      : error_IIR_a{1.0f, -error_alfa},
        error_IIR_b{(1 - error_alfa) * M2},
        PilotAGC(0.01f, 0.0002f, 1.0f),
        freq_CMPO(),
        freq_CMPO_real(1),
        Freq_error_zeroins(pilot.SecondStageClock, M2, false),
        Freq_error_filter(error_IIR_a, error_IIR_b) {
    PilotAGC.SetName("PilotAGC", true);
    pilot.PilotDecimator.Output("out") >> PilotAGC.Input("in");
    freq_CMPO.SetName("freq_CMPO", true);
    PilotAGC.Output("out") >> freq_CMPO.Input("in");
    freq_CMPO.Output("out.re") >> freq_CMPO_real.Input("in");
    Freq_error_zeroins.SetName("Freq_error_zeroins", true);
    freq_CMPO.Output("out.im") >> Freq_error_zeroins.Input("in");
    Freq_error_filter.SetName("Freq_error_filter", true);
    Freq_error_zeroins.Output("out") >> Freq_error_filter.Input("in");
  }
};

// The phase error: the imaginary part of the gain-controlled pilot.
struct PhaseErrorTap {
  Sgl::u::Zeroinserter phase_error_zeroins;

  PhaseErrorTap(FrequencyError& freq, Sgl::Clock_ptr SecondStageClock)
      : phase_error_zeroins(SecondStageClock, M2, false) {
    phase_error_zeroins.SetName("phase_error_zeroins", true);
    freq.PilotAGC.Output("out.im") >> phase_error_zeroins.Input("in");
  }
};

// Both error signals steer the pilot oscillator. The first output of each zero inserter's group
// waits for the pilot sample of the same instant, and that sample waits for the oscillator:
// without a loop delay no instant could complete. One sample at Fp1 is the least the loops can
// take.
struct PilotLoop {
  FrequencyError freq;
  PhaseErrorTap phase;
  Sgl::u::IIR Phase_error_filter;
  Sgl::u::LoopDelay pilot_error_delay;

  PilotLoop(PilotBranch& pilot, Sgl::Clock_ptr FirstStageClock)
      : freq(pilot),
        phase(freq, pilot.SecondStageClock),
        Phase_error_filter(freq.error_IIR_a, freq.error_IIR_b),
        pilot_error_delay(FirstStageClock, 1, 2) {
    Phase_error_filter.SetName("Phase_error_filter", true);
    phase.phase_error_zeroins.Output("out") >> Phase_error_filter.Input("in");
    pilot_error_delay.SetName("pilot_error_delay", true);
    freq.Freq_error_filter.Output("out") >> pilot_error_delay.Input("in1");
    Phase_error_filter.Output("out") >> pilot_error_delay.Input("in2");
    pilot_error_delay.Output("out2") >> pilot.pilot_DCO.Input("in.phase_err");
    pilot_error_delay.Output("out1") >> pilot.pilot_DCO.Input("in.freq_err");
  }
};

// Every sub-channel behind the pilot correction, timed by one shared Gardner loop.
struct SubchannelBank {
  Subchannels ch;
  Sgl::u::DDScos channels_Heter;
  Sgl::u::GardnerSampling GardnerSampling;

  SubchannelBank(PilotBranch& pilot, Sgl::Clock_ptr FirstStageClock, Sgl::Float Fp1, int L1, int L2)
      : ch(NoOfChannels),
        channels_Heter(FirstStageClock, true, 1.0f, Sgl::M_PIx2 * dF_channel / Fp1, 0.0f),
        GardnerSampling(static_cast<Sgl::Float>(L2), 0.01f, 1.0f, NoOfChannels) {
    const int N_matched = static_cast<int>(0.5 + L1 * 0.6);
    const Sgl::Float_vector h_matched(N_matched, 1.0f / N_matched);
    BuildSubchannels(ch, NoOfChannels, h_matched, FirstStageClock, M2, pilot.DCO_Main_Mul,
                     channels_Heter, GardnerSampling);
  }
};

// Raw float files of the stages, beside the sub-channels' own.
struct StageFiles {
  Sgl::u::FileOutput MainHeterOut;
  Sgl::u::FileOutput FileInOut;
  Sgl::u::FileOutput LPF_HilbertOut;
  Sgl::u::FileOutput DCO_Main_MulOut;
  Sgl::u::FileOutput PilotDecimatorOut;
  Sgl::u::FileOutput PilotDCO_Out;
  Sgl::u::FileOutput pilot_heter_MulOut;
  Sgl::u::FileOutput phase_errOut;
  Sgl::u::FileOutput freq_errOut;
  Sgl::u::FileOutput Freq_error_zeroinsOut;

  StageFiles(FrontEnd& front, PilotBranch& pilot, PilotLoop& loop, SubchannelBank& bank)
      : MainHeterOut("outputs/MainHeter.out", kFloat, 2, kRaw, -1),
        FileInOut("outputs/FileIn.out", kFloat, 1, kRaw, -1),
        LPF_HilbertOut("outputs/LPF_Hilbert.out", kFloat, 2, kRaw, -1),
        DCO_Main_MulOut("outputs/DCO_Main_Mul.out", kFloat, 2, kRaw, -1),
        PilotDecimatorOut("outputs/PilotDecimator.out", kFloat, 2, kRaw, -1),
        PilotDCO_Out("outputs/PilotDCO.out", kFloat, 2, kRaw, -1),
        pilot_heter_MulOut("outputs/pilot_heter_Mul.out", kFloat, 2, kRaw, -1),
        phase_errOut("outputs/phase_err.out", kFloat, 1, kRaw, -1),
        freq_errOut("outputs/freq_err.out", kFloat, 1, kRaw, -1),
        Freq_error_zeroinsOut("outputs/Freq_error_zeroins.out", kFloat, 1, kRaw, -1) {
    BuildSubchannelSinks(bank.ch, NoOfChannels, bank.GardnerSampling);

    front.FileIn.Output("out") >> FileInOut.Input("in");
    front.MainHeter.Output("out") >> MainHeterOut.Input("in");
    front.LPF_Hilbert.Output("out") >> LPF_HilbertOut.Input("in");
    pilot.DCO_Main_Mul.Output("out") >> DCO_Main_MulOut.Input("in");
    // The pilot after its gain control, not the decimator's output.
    loop.freq.PilotAGC.Output("out") >> PilotDecimatorOut.Input("in");
    pilot.pilot_DCO.Output("out") >> PilotDCO_Out.Input("in");
    pilot.pilot_heter_Mul.Output("out") >> pilot_heter_MulOut.Input("in");
    loop.Phase_error_filter.Output("out") >> phase_errOut.Input("in");
    loop.freq.Freq_error_filter.Output("out") >> freq_errOut.Input("in");
    loop.freq.Freq_error_zeroins.Output("out") >> Freq_error_zeroinsOut.Input("in");
  }

  static constexpr Sgl::e::SampleType kFloat = Sgl::e::SampleType::ST_float;
  static constexpr Sgl::e::FileType kRaw = Sgl::e::FileType::FT_raw;
};

// Segments of 500 first-stage cycles, each followed by a report on the pilot, the run's speed
// and the timing loop's period, until one segment after the recording ran out.
void RunAndReport(FrontEnd& front, PilotBranch& pilot, PilotLoop& loop, SubchannelBank& bank,
                  Sgl::Float Fp1) {
  char text[1024];
  const std::clock_t start_clk = std::clock();
  int ind = 0;
  // A read that found no data finds none later: one more segment, then stop.
  int NoOfEmptySegments2Process = 2;
  while (NoOfEmptySegments2Process > 0) {
    Sgl::Clock::Execute(front.MainDecimator.GetOutputClock(0), 500, false);
    const Sgl::Float elapsed_time = static_cast<Sgl::Float>(std::clock() - start_clk) / 1000000;
    const Sgl::Float dF = -(pilot.pilot_DCO.GetFrequency(Fp1) + 5 * dF_channel);
    std::snprintf(
        text, sizeof(text),
        "%2i) pilot power:%f,\n   pilot frequency:%.1f Hz (%.2f Hz)\n   elapsed time=%.2f[s], "
        "%.2f[kSa/s] / %.1f[kSa/s]\n   L=%.7f",
        ind, static_cast<double>(loop.freq.PilotAGC.GetPower()), static_cast<double>(Fo + dF),
        static_cast<double>(dF), static_cast<double>(elapsed_time),
        static_cast<double>((ind + 1) * 500 / elapsed_time / 1000), static_cast<double>(Fp1 / 1000),
        static_cast<double>(bank.GardnerSampling.GetSamplingPeriod()));
    Sgl::LogInfo("MAIN") << text << std::endl;
    if (front.FileIn.GetBytesRead() == 0) --NoOfEmptySegments2Process;
    ++ind;
  }
}

}  // namespace

int test_4() {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file_append);
  Sgl::log.SetLogFileName("log_file.log");
  const Sgl::Float Fp = static_cast<Sgl::Float>(CheckFs(kInputName, kInputDir));
  if (Fp != 48000) return 1;

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  FrontEnd front(MasterClock, Fp);
  const Sgl::Float Fp1 = Fp / M1;
  const int L1 = static_cast<int>(Fp1 / Fb);
  LogRate("L1=%i (Fp1=%.1fHz)", L1, Fp1);

  PilotBranch pilot(front, Fp1, L1);
  const Sgl::Float Fp2 = Fp1 / M2;
  const int L2 = static_cast<int>(Fp2 / Fb);
  LogRate("L2=%i (Fp2=%.1fHz)", L2, Fp2);

  PilotLoop loop(pilot, front.FirstStageClock);
  SubchannelBank bank(pilot, front.FirstStageClock, Fp1, L1, L2);
  // The result is not looked at: sinks that cannot open their files report it themselves.
  Sgl::f::MakeDir("outputs", "");
  StageFiles files(front, pilot, loop, bank);

  RunAndReport(front, pilot, loop, bank, Fp1);

  DeleteSubchannels(bank.ch, NoOfChannels);
  Sgl::Clock::FreeClocks();
  Sgl::LogError("MAIN") << "Finished" << std::endl;
  return 0;
}
