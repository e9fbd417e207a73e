// The buffer callbacks of the channelizer and of the sign-changing example, and the read area
// they share.
#include "SglE_examples.h"

// The read area of the buffer callback in use; only one buffer may hold it at a time.
Sgl::Float_ptr read_buffer = nullptr;
int buffer_size = 0;

namespace {

constexpr int kBlockValues = 4;  // BufferCallback's fixed area

void ReleaseReadBuffer() {
  delete[] read_buffer;
  read_buffer = nullptr;
  buffer_size = 0;
}

// The caller as the buffer block it must be; a callback installed elsewhere gets null.
Sgl::u::OutputBuffer* CallingBuffer(Sgl::Component_ptr Caller, const char* source) {
  Sgl::u::OutputBuffer* buffer = nullptr;
  if (Caller != nullptr) buffer = dynamic_cast<Sgl::u::OutputBuffer*>(Caller->Convert2Block());
  if (buffer == nullptr) Sgl::LogError(source) << "Caller is not an OutputBuffer" << std::endl;
  return buffer;
}

void ClearOutputs(Sgl::Float_vector& OutputSamples, size_t from) {
  for (size_t i = from; i < OutputSamples.size(); ++i) OutputSamples[i] = 0.0f;
}

}  // namespace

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
  if (copied > NoOfOutputs) copied = NoOfOutputs;
  if (copied > OutputSamples.size()) copied = OutputSamples.size();
  for (size_t i = 0; i < copied; ++i) OutputSamples[i] = read_buffer[i];
  ClearOutputs(OutputSamples, copied);
}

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
  const uint64_t counter = buffer->ReadBuffer(read_buffer, kBlockValues * sizeof(Sgl::Float), -2,
                                              Sgl::e::SampleType::ST_float);
  // `counter` counts frames; never more values than the area holds or the outputs take.
  size_t copied = static_cast<size_t>(counter);
  if (copied > static_cast<size_t>(kBlockValues)) copied = kBlockValues;
  if (copied > OutputSamples.size()) copied = OutputSamples.size();
  for (size_t i = 0; i < copied; ++i) {
    Sgl::Float value = read_buffer[i];
    if (UserDefinedIdentifier != 0 && (i % 2) == 1) value = -value;
    OutputSamples[i] = value;
  }
  ClearOutputs(OutputSamples, copied);
}
