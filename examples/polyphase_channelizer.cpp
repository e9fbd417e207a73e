// A 32-channel polyphase channelizer built around an output buffer and its callback: three of
// its channels decoded into files.
#include "SglE_examples.h"

#include <string>

namespace {

const unsigned int K = 32;                                      // channels
const unsigned int channel1 = 8, channel2 = 10, channel3 = 13;  // the decoded ones

std::string Numbered(const char* port, unsigned int n) { return port + std::to_string(n); }

// The prototype lowpass, vector 0 of "matlab/cw5_zad1_h_rc.coef"; empty, with the error line,
// when the file gives none.
Sgl::Float_vector LoadPrototype(Sgl::LoadCoef& coef_info) {
  coef_info.Open("cw5_zad1_h_rc.coef", "matlab");
  const int N_rc = coef_info.GetSize(0);
  Sgl::Float_vector h_rc;
  if (N_rc > 0) {
    h_rc.resize(static_cast<size_t>(N_rc));
    if (!coef_info.Load(h_rc, 0)) h_rc.clear();
  }
  if (h_rc.empty()) {
    // [sic]
    Sgl::log << Sgl::e::LogMode::Error << "No cw5_zad1_h_rc.coef: aboarding" << std::endl;
  }
  return h_rc;
}

// The bank behind the buffer: branch k filters the buffer's output k (the k-th oldest sample of
// each block) with the prototype's polyphase component K - k into the FFT's input k. The FFT's
// outputs that are not decoded go to discarding sinks.
struct FilterBank {
  Sgl::u::FFT* fft;
  Sgl::u::FIR** H_g;
  Sgl::u::Vacuum** Discard;
};

FilterBank BuildFilterBank(Sgl::u::OutputBuffer& OutputBuffer, const Sgl::Float_vector& h_rc) {
  FilterBank bank;
  bank.fft = new Sgl::u::FFT(K, false);
  bank.H_g = new Sgl::u::FIR*[K];
  for (unsigned int k = 1; k <= K; ++k) {
    bank.H_g[k - 1] = new Sgl::u::FIR(h_rc, static_cast<int>(K - k), static_cast<int>(K), 1);
    OutputBuffer.Output(Numbered("out", k)) >> bank.H_g[k - 1]->Input("in");
    bank.H_g[k - 1]->Output("out") >> bank.fft->Input(Numbered("in", k));
  }
  bank.Discard = new Sgl::u::Vacuum*[K - 3];
  unsigned int discarded = 0;
  for (unsigned int c = 1; c <= K; ++c) {
    if (c == channel1 || c == channel2 || c == channel3) continue;
    bank.Discard[discarded] = new Sgl::u::Vacuum(true, 1);
    bank.fft->Output(Numbered("out", c)) >> bank.Discard[discarded]->Input("in");
    ++discarded;
  }
  return bank;
}

void DeleteFilterBank(FilterBank& bank) {
  for (unsigned int k = 0; k < K; ++k)
    if (bank.H_g[k] != nullptr) delete bank.H_g[k];
  delete[] bank.H_g;
  for (unsigned int c = 0; c < K - 3; ++c)
    if (bank.Discard[c] != nullptr) delete bank.Discard[c];
  delete[] bank.Discard;
  delete bank.fft;
}

// The three decoded channels: QPSK bits into files, and the symbols of the second channel.
struct Decoders {
  Sgl::u::PSKdecoder PSKdecoder1;
  Sgl::u::FileOutput SymbData1;
  Sgl::u::FileOutput BinData1;
  Sgl::u::PSKdecoder PSKdecoder2;
  Sgl::u::FileOutput BinData2;
  Sgl::u::PSKdecoder PSKdecoder3;
  Sgl::u::FileOutput BinData3;

  explicit Decoders(long F_symb)
      : PSKdecoder1(Sgl::e::PSK_type::QPSK_A),
        SymbData1("cw5_zad2a.flt", Sgl::e::SampleType::ST_float, 2, Sgl::e::FileType::FT_flt,
                  F_symb),
        BinData1("cw5_zad2a.dat", Sgl::e::SampleType::ST_bit_text, 2, Sgl::e::FileType::FT_raw, -1),
        PSKdecoder2(Sgl::e::PSK_type::QPSK_A),
        BinData2("cw5_zad2b.dat", Sgl::e::SampleType::ST_bit, 2, Sgl::e::FileType::FT_raw, F_symb),
        PSKdecoder3(Sgl::e::PSK_type::QPSK_A),
        BinData3("cw5_zad2c.dat", Sgl::e::SampleType::ST_bit, 2, Sgl::e::FileType::FT_raw, F_symb) {
  }

  void Connect(Sgl::u::FFT& fft) {
    fft.Output(Numbered("out", channel1)) >> PSKdecoder1.Input("in");
    fft.Output(Numbered("out", channel2)) >> PSKdecoder2.Input("in");
    fft.Output(Numbered("out", channel2)) >> SymbData1.Input("in");
    fft.Output(Numbered("out", channel3)) >> PSKdecoder3.Input("in");
    PSKdecoder1.Output("out") >> BinData1.Input("in");
    PSKdecoder2.Output("out") >> BinData2.Input("in");
    PSKdecoder3.Output("out") >> BinData3.Input("in");
  }
};

}  // namespace

int test_11(int, char**) {
  Sgl::log.SetLogFileName("log_file.log");
  Sgl::log.SetLogState(Sgl::e::LogState::file);
  Sgl::log << Sgl::lib_version_string() << std::endl << std::endl;

  Sgl::LoadCoef coef_info;
  const Sgl::Float_vector h_rc = LoadPrototype(coef_info);
  if (h_rc.empty()) return -1;

  long F_symb = static_cast<long>(coef_info.Fp);
  Sgl::Clock_ptr InputClock = Sgl::Clock::CreateMasterClock();
  F_symb = 1500;
  const long Fp2 = K * F_symb;
  Sgl::log << "Fsymb = " << F_symb << ", Fp2 = " << Fp2 << ", L = " << K << std::endl;

  Sgl::Clock_ptr SymbolClock = Sgl::Clock::GetClock(InputClock, 1, K);
  Sgl::u::FileInput InputSignal(InputClock, "cw5_zad1.flt", 2, Sgl::e::SampleType::ST_float,
                                Sgl::e::FileType::FT_flt);
  Sgl::u::Vacuum DumpImag(1);
  // Shifts the boundaries of the blocks of 32 by one input sample.
  Sgl::u::Delay SymbolTimigDelay(1, 1, true);
  InputSignal.Output("out.re") >> SymbolTimigDelay.Input("in");
  InputSignal.Output("out.im") >> DumpImag.Input("in");

  // Cuts the stream into blocks of K: the callback hands each block to the bank at once.
  Sgl::u::OutputBuffer OutputBuffer(K, 1, Sgl::e::BufferType::stop_when_full, InputClock,
                                    SymbolClock, K, FFTout_clbk, 0);
  SymbolTimigDelay.Output("out") >> OutputBuffer.Input("in");

  FilterBank bank = BuildFilterBank(OutputBuffer, h_rc);
  Decoders decoders(F_symb);
  decoders.Connect(*bank.fft);

  Sgl::Clock::SchemeToDOTfile(SymbolClock, "Cw5_zad2.dot", nullptr);
  Sgl::Component::CheckInputsOfAllComponents();

  const int SamplesInSegment = 512;
  int64_t NoOfSamplesProcessed = 0;
  const int64_t MAX_SAMPLES_TO_PROCESS = Fp2;
  while (NoOfSamplesProcessed < MAX_SAMPLES_TO_PROCESS) {
    Sgl::Clock::Execute(InputClock, SamplesInSegment, false);
    NoOfSamplesProcessed += SamplesInSegment;
  }

  DeleteFilterBank(bank);
  Sgl::Clock::FreeClocks();
  return 0;
}
