// A 32-channel polyphase channelizer built around an output buffer and its callback: three of
// its channels decoded into files.
#include "SglE_examples.h"

#include <cstdio>

int test_11(int, char**) {
  Sgl::log.SetLogFileName("log_file.log");
  Sgl::log.SetLogState(Sgl::e::LogState::file);
  Sgl::log << Sgl::lib_version_string() << std::endl << std::endl;

  Sgl::LoadCoef coef_info;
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
    return -1;
  }

  long F_symb = static_cast<long>(coef_info.Fp);
  Sgl::Clock_ptr InputClock = Sgl::Clock::CreateMasterClock();
  F_symb = 1500;
  const unsigned int K = 32;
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

  Sgl::u::OutputBuffer OutputBuffer(K, 1, Sgl::e::BufferType::stop_when_full, InputClock,
                                    SymbolClock, K, FFTout_clbk, 0);
  SymbolTimigDelay.Output("out") >> OutputBuffer.Input("in");

  Sgl::u::FFT* fft = new Sgl::u::FFT(K, false);
  Sgl::u::FIR** H_g = new Sgl::u::FIR*[K];
  char port[16];
  for (unsigned int k = 1; k <= K; ++k) {
    H_g[k - 1] = new Sgl::u::FIR(h_rc, static_cast<int>(K - k), static_cast<int>(K), 1);
    std::snprintf(port, sizeof(port), "out%u", k);
    OutputBuffer.Output(port) >> H_g[k - 1]->Input("in");
    std::snprintf(port, sizeof(port), "in%u", k);
    H_g[k - 1]->Output("out") >> fft->Input(port);
  }

  const unsigned int channel1 = 8, channel2 = 10, channel3 = 13;
  Sgl::u::Vacuum** Discard = new Sgl::u::Vacuum*[K - 3];
  unsigned int discarded = 0;
  for (unsigned int c = 1; c <= K; ++c) {
    if (c == channel1 || c == channel2 || c == channel3) continue;
    Discard[discarded] = new Sgl::u::Vacuum(true, 1);
    std::snprintf(port, sizeof(port), "out%i", static_cast<int>(c));
    fft->Output(port) >> Discard[discarded]->Input("in");
    ++discarded;
  }

  Sgl::u::PSKdecoder PSKdecoder1(Sgl::e::PSK_type::QPSK_A);
  Sgl::u::FileOutput SymbData1("cw5_zad2a.flt", Sgl::e::SampleType::ST_float, 2,
                               Sgl::e::FileType::FT_flt, F_symb);
  Sgl::u::FileOutput BinData1("cw5_zad2a.dat", Sgl::e::SampleType::ST_bit_text, 2,
                              Sgl::e::FileType::FT_raw, -1);
  Sgl::u::PSKdecoder PSKdecoder2(Sgl::e::PSK_type::QPSK_A);
  Sgl::u::FileOutput BinData2("cw5_zad2b.dat", Sgl::e::SampleType::ST_bit, 2,
                              Sgl::e::FileType::FT_raw, F_symb);
  Sgl::u::PSKdecoder PSKdecoder3(Sgl::e::PSK_type::QPSK_A);
  Sgl::u::FileOutput BinData3("cw5_zad2c.dat", Sgl::e::SampleType::ST_bit, 2,
                              Sgl::e::FileType::FT_raw, F_symb);

  std::snprintf(port, sizeof(port), "out%u", channel1);
  fft->Output(port) >> PSKdecoder1.Input("in");
  std::snprintf(port, sizeof(port), "out%u", channel2);
  fft->Output(port) >> PSKdecoder2.Input("in");
  fft->Output(port) >> SymbData1.Input("in");
  std::snprintf(port, sizeof(port), "out%u", channel3);
  fft->Output(port) >> PSKdecoder3.Input("in");
  PSKdecoder1.Output("out") >> BinData1.Input("in");
  PSKdecoder2.Output("out") >> BinData2.Input("in");
  PSKdecoder3.Output("out") >> BinData3.Input("in");

  Sgl::Clock::SchemeToDOTfile(SymbolClock, "Cw5_zad2.dot", nullptr);
  Sgl::Component::CheckInputsOfAllComponents();

  const int SamplesInSegment = 512;
  int64_t NoOfSamplesProcessed = 0;
  const int64_t MAX_SAMPLES_TO_PROCESS = Fp2;
  while (NoOfSamplesProcessed < MAX_SAMPLES_TO_PROCESS) {
    Sgl::Clock::Execute(InputClock, SamplesInSegment, false);
    NoOfSamplesProcessed += SamplesInSegment;
  }

  for (unsigned int k = 0; k < K; ++k)
    if (H_g[k] != nullptr) delete H_g[k];
  delete[] H_g;
  for (unsigned int c = 0; c < K - 3; ++c)
    if (Discard[c] != nullptr) delete Discard[c];
  delete[] Discard;
  delete fft;
  Sgl::Clock::FreeClocks();
  return 0;
}
