// A 32-channel polyphase channelizer built around an output buffer and its callback; a callback
// that negates every second sample on its way across four clocks to the sound card.
#include "SglE_examples.h"

#include <cstdio>

// The read area of the buffer callback in use; only one buffer may hold it at a time.
Sgl::Float_ptr read_buffer = nullptr;
// Size of the area in bytes, not values, as FFTout_clbk sets it: 32 floats give 128. It stays 0
// while BufferCallback holds the area, so only read_buffer tells whether an area exists.
int buffer_size = 0;

namespace {

constexpr int kBlockValues = 4;  // BufferCallback's fixed area

// Works with no area allocated too, since delete[] on null does nothing. Both globals are reset so
// that a later data call sees null and puts out zeros instead of reading freed memory.
void ReleaseReadBuffer() {
  delete[] read_buffer;
  read_buffer = nullptr;
  buffer_size = 0;
}

// The caller as the buffer block it must be; a callback installed elsewhere gets null.
Sgl::u::OutputBuffer* CallingBuffer(Sgl::Component_ptr Caller, const char* source) {
  Sgl::u::OutputBuffer* buffer = nullptr;
  // The cast gives null for a block of another kind, so both failures end in the same error line.
  if (Caller != nullptr) buffer = dynamic_cast<Sgl::u::OutputBuffer*>(Caller->Convert2Block());
  if (buffer == nullptr) Sgl::LogError(source) << "Caller is not an OutputBuffer" << std::endl;
  return buffer;
}

// Zeros the outputs from index `from` to the end; a `from` at or past the size changes nothing.
void ClearOutputs(Sgl::Float_vector& OutputSamples, size_t from) {
  for (size_t i = from; i < OutputSamples.size(); ++i) OutputSamples[i] = 0.0f;
}

}  // namespace

// NoOfInputs doubles as a message: Callback_Init allocates the area, Callback_Delete frees it, and
// another value is a data call that copies the buffer's content onto the outputs. When Init finds
// no usable size the area stays null, and the data calls then give zeros.
void FFTout_clbk(unsigned NoOfInputs, unsigned NoOfOutputs, Sgl::Float_vector& OutputSamples,
                 Sgl::void_ptr*, unsigned, Sgl::Component_ptr Caller) {
  if (NoOfInputs == Sgl::Callback_Init) {
    Sgl::u::OutputBuffer* buffer = CallingBuffer(Caller, "FFTout_clbk");
    if (buffer == nullptr) return;
    // A second buffer taking the area must not leak the first one's.
    ReleaseReadBuffer();
    const int64_t bytes = buffer->GetBufferSize(2);
    if (bytes <= 0) return;
    buffer_size = static_cast<int>(bytes);
    // Bytes become a count of floats here: 128 bytes make an area of 32 values.
    read_buffer = new Sgl::Float[static_cast<size_t>(bytes) / sizeof(Sgl::Float)];
    return;
  }
  if (NoOfInputs == Sgl::Callback_Delete) {
    ReleaseReadBuffer();
    return;
  }

  Sgl::u::OutputBuffer* buffer = CallingBuffer(Caller, "FFTout_clbk");
  if (buffer == nullptr || read_buffer == nullptr) {
    ClearOutputs(OutputSamples, 0);
    return;
  }
  const uint64_t counter =
      buffer->ReadBuffer(read_buffer, buffer_size, -1, Sgl::e::SampleType::ST_float);
  if (counter < NoOfOutputs)
    Sgl::LogInfo("FFTout_clbk") << "counter(" << counter << ") < NoOfOutputs(" << NoOfOutputs << ")"
                                << std::endl;

  // The area holds buffer_size bytes: outputs beyond it get 0 instead of what lies past its end.
  size_t copied = static_cast<size_t>(buffer_size) / sizeof(Sgl::Float);
  // The smallest of three limits wins: floats in the area, outputs asked for, size of the vector.
  // With an area of 128 bytes and 40 outputs, 32 values are copied and the last 8 become 0.
  if (copied > NoOfOutputs) copied = NoOfOutputs;
  if (copied > OutputSamples.size()) copied = OutputSamples.size();
  for (size_t i = 0; i < copied; ++i) OutputSamples[i] = read_buffer[i];
  ClearOutputs(OutputSamples, copied);
}

// Uses the same Init and Delete messages as FFTout_clbk, but with an area of four values whatever
// the buffer's size. With a nonzero identifier 1, 2, 3, 4 becomes 1, -2, 3, -4; with 0 it passes
// unchanged.
void BufferCallback(unsigned NoOfInputs, unsigned, Sgl::Float_vector& OutputSamples, Sgl::void_ptr*,
                    unsigned UserDefinedIdentifier, Sgl::Component_ptr Caller) {
  if (NoOfInputs == Sgl::Callback_Init) {
    ReleaseReadBuffer();
    read_buffer = new Sgl::Float[kBlockValues];
    buffer_size = 0;  // this callback's area has its fixed size
    return;
  }
  if (NoOfInputs == Sgl::Callback_Delete) {
    ReleaseReadBuffer();
    return;
  }

  Sgl::u::OutputBuffer* buffer = CallingBuffer(Caller, "BufferCallback");
  if (buffer == nullptr || read_buffer == nullptr) {
    ClearOutputs(OutputSamples, 0);
    return;
  }
  // The size goes in as bytes, 16 for the four floats, while the result is compared with values
  // below.
  const uint64_t counter = buffer->ReadBuffer(read_buffer, kBlockValues * sizeof(Sgl::Float), -2,
                                              Sgl::e::SampleType::ST_float);
  // `counter` counts frames; never more values than the area holds or the outputs take.
  size_t copied = static_cast<size_t>(counter);
  // test_12 gives its buffer one input, so a frame is one value there: a count of 3 fills three
  // outputs and the fourth gets 0.
  if (copied > static_cast<size_t>(kBlockValues)) copied = kBlockValues;
  if (copied > OutputSamples.size()) copied = OutputSamples.size();
  for (size_t i = 0; i < copied; ++i) {
    Sgl::Float value = read_buffer[i];
    // The position restarts at 0 in every call; because a full block has an even length, the
    // alternation stays in step from one block to the next.
    if (UserDefinedIdentifier != 0 && (i % 2) == 1) value = -value;
    OutputSamples[i] = value;
  }
  ClearOutputs(OutputSamples, copied);
}

// The real input is cut into blocks of 32, each position of a block goes through its own branch
// filter, and an FFT across the branches separates the channels, one complex value each per symbol
// cycle. Three of them are decoded into files and the others discarded. Returns -1 when the
// prototype filter cannot be loaded.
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
    // A failed load empties the vector, so the one test below covers both a missing size and a
    // failed read.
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
  // 32 * 1500 = 48000 input samples per second, also used below as the length of the run.
  const long Fp2 = K * F_symb;
  Sgl::log << "Fsymb = " << F_symb << ", Fp2 = " << Fp2 << ", L = " << K << std::endl;

  // One cycle for every 32 of the input clock, the pace of the branch filters and the FFT.
  Sgl::Clock_ptr SymbolClock = Sgl::Clock::GetClock(InputClock, 1, K);
  Sgl::u::FileInput InputSignal(InputClock, "cw5_zad1.flt", 2, Sgl::e::SampleType::ST_float,
                                Sgl::e::FileType::FT_flt);
  // Only the real line is processed; this sink takes the imaginary one so that it is not left
  // unconnected.
  Sgl::u::Vacuum DumpImag(1);
  // Shifts the boundaries of the blocks of 32 by one input sample.
  Sgl::u::Delay SymbolTimigDelay(1, 1, true);
  InputSignal.Output("out.re") >> SymbolTimigDelay.Input("in");
  InputSignal.Output("out.im") >> DumpImag.Input("in");

  // Filled one sample at a time on InputClock and emptied through the callback on SymbolClock,
  // which turns the serial input into 32 parallel outputs. Size, output count and clock ratio must
  // all stay K.
  Sgl::u::OutputBuffer OutputBuffer(K, 1, Sgl::e::BufferType::stop_when_full, InputClock,
                                    SymbolClock, K, FFTout_clbk, 0);
  SymbolTimigDelay.Output("out") >> OutputBuffer.Input("in");

  Sgl::u::FFT* fft = new Sgl::u::FFT(K, false);
  Sgl::u::FIR** H_g = new Sgl::u::FIR*[K];
  char port[16];
  // Port names count from 1 and the array from 0, hence k for the port and k - 1 for the index.
  for (unsigned int k = 1; k <= K; ++k) {
    // Each branch takes every 32nd coefficient, with the start running backwards: branch 1 uses
    // h_rc[31], h_rc[63] and so on, branch 32 uses h_rc[0], h_rc[32] and so on.
    H_g[k - 1] = new Sgl::u::FIR(h_rc, static_cast<int>(K - k), static_cast<int>(K), 1);
    std::snprintf(port, sizeof(port), "out%u", k);
    OutputBuffer.Output(port) >> H_g[k - 1]->Input("in");
    std::snprintf(port, sizeof(port), "in%u", k);
    H_g[k - 1]->Output("out") >> fft->Input(port);
  }

  const unsigned int channel1 = 8, channel2 = 10, channel3 = 13;
  // Holds 29 sinks, one for each FFT output that is not decoded. This fits only while the three
  // channel numbers differ and lie in 1 to 32; with two equal ones the loop would store a 30th
  // pointer past the end.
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
  // Two lines, because a QPSK symbol carries two bits.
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
  // The same output also feeds the symbol file, so "cw5_zad2a.flt" holds the points of channel 10,
  // while "cw5_zad2a.dat" holds the bits of channel 8.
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
  // Whole segments only: 48000 / 512 is 93.75, so 94 passes run and 48128 samples are processed. A
  // segment of 512 is 16 full blocks of 32, so no pass ends inside a block period.
  while (NoOfSamplesProcessed < MAX_SAMPLES_TO_PROCESS) {
    Sgl::Clock::Execute(InputClock, SamplesInSegment, false);
    NoOfSamplesProcessed += SamplesInSegment;
  }

  // Only the blocks made with new are deleted here; those on the stack are destroyed at the
  // return, after FreeClocks.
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

// Sends the file through BufferCallback, which negates the second and fourth sample of each block,
// and then undoes that in the blocks behind it. Returns -1 when the sampling rate is below 8 Hz.
int test_12() {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file);
  Sgl::log.SetLogFileName("log_file.log");
  Sgl::log << Sgl::lib_version_string() << std::endl << std::endl;

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput* AudioIn = new Sgl::u::WaveInput(MasterClock, "test.wav", ".", 1);
  const long Fp = static_cast<long>(AudioIn->GetSamplingRate());
  // Each pass runs an eighth of a second; a rate that gives no cycle would never end the loop.
  if (Fp / 8 <= 0) {
    Sgl::LogError("test_12") << "Sampling rate " << Fp << " Hz is too low: at least 8 Hz needed"
                             << std::endl;
    // The source is the only block built so far; one added above this test has to be deleted here
    // as well.
    delete AudioIn;
    Sgl::Clock::FreeClocks();
    return -1;
  }
  const int callback_type = 1;
  Sgl::u::OutputBuffer* OutputBuffer = new Sgl::u::OutputBuffer(
      4, 1, Sgl::e::BufferType::standard, MasterClock, -1, 4, BufferCallback, callback_type);
  Sgl::Clock_ptr BufferClock = OutputBuffer->GetOutputClock(0);
  Sgl::u::Multiplexer* Multiplexer = new Sgl::u::Multiplexer(BufferClock, false, 4);
  Sgl::Clock_ptr MuxClock = Multiplexer->GetOutputClock(0);
  Sgl::u::Demultiplexer* Demultiplexer = new Sgl::u::Demultiplexer(false, 2);
  // Half the rate of MuxClock, since the demultiplexer spreads two successive samples over two
  // lines.
  Sgl::Clock_ptr DemuxClock = Sgl::Clock::GetClock(MuxClock, 1, 2);
  // Cancels the callback's sign change: the odd positions -b and -d arrive on "out2" and leave as
  // b and d.
  Sgl::u::Amplifier* Scale = new Sgl::u::Amplifier(-1.0f, 1, false);
  Sgl::u::Multiplexer* Multiplexer2 = new Sgl::u::Multiplexer(DemuxClock, false, 2);
  Sgl::u::AudioOutput* AudioOut =
      new Sgl::u::AudioOutput(static_cast<unsigned long>(Fp), 1, 16, 0xFFFFFFFF);

  AudioIn->Output("out") >> OutputBuffer->Input("in");
  OutputBuffer->Output("out") >> Multiplexer->Input("in");
  Multiplexer->Output("out") >> Demultiplexer->Input("in");
  Demultiplexer->Output("out1") >> Multiplexer2->Input("in1");
  Demultiplexer->Output("out2") >> Scale->Input("in");
  Scale->Output("out") >> Multiplexer2->Input("in2");
  Multiplexer2->Output("out") >> AudioOut->Input("in");

  Sgl::Component::CheckInputsOfAllComponents();
  Sgl::Clock::SchemeToDOTfile(MasterClock, "callbacks_scheme.dot", nullptr);

  int temp = 1;
  do {
    // The integer division drops the fraction: 44100 Hz gives 5512 cycles a pass.
    Sgl::Clock::Execute(MasterClock, static_cast<uint64_t>(Fp / 8), false);
    Sgl::LogInfo("MAIN") << temp << std::endl;
    ++temp;
  } while (AudioIn->GetBytesRead() != 0);

  if (AudioOut != nullptr) delete AudioOut;
  if (Multiplexer2 != nullptr) delete Multiplexer2;
  if (Scale != nullptr) delete Scale;
  if (Demultiplexer != nullptr) delete Demultiplexer;
  if (OutputBuffer != nullptr) delete OutputBuffer;
  if (Multiplexer != nullptr) delete Multiplexer;
  if (AudioIn != nullptr) delete AudioIn;

  // Comes after the deletes, so that the blocks of this example are already gone when the list is
  // made.
  Sgl::Clock::ListOfAllComponents(false);
  Sgl::Clock::FreeClocks();
  Sgl::LogInfo("MAIN") << "end" << std::endl;
  return 0;
}
