// The input and output buffer blocks: construction, client exchange, routines and callbacks.
#include "io/Sgl_buffers.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "encodings.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

namespace {
// Bytes of one client sample: its width for the types exchanged with clients, 2 for the others.
long ClientSampleBytes(e::SampleType type) {
  // The result takes part in a divisor in WriteBuffer and ReadBuffer, so even types without a
  // client format need a non-zero width.
  const codec::TypeCodec& row = codec::Of(type);
  return row.client ? static_cast<long>(row.bits / 8) : 2;
}

// "in"/"out" ports of a buffer block: all lines, ".re", ".im" and the numbered lines.
kit::PortList BufferPorts(const std::string& stem, unsigned lines) {
  kit::PortList ports;
  if (lines <= 2) {
    kit::AddChannel(ports, stem, lines == 2, 0);
  } else {
    kit::AddAll(ports, stem, lines);
    ports.push_back({stem + ".re", 0, 1});
    ports.push_back({stem + ".im", 1, 1});
  }
  kit::AddNumbered(ports, stem, lines, false, false);
  return ports;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// InputBuffer

InputBuffer::InputBuffer(Sgl::Clock_ptr ParentClock, int BufferSize_in, unsigned NoOfChannels,
                         Sgl::e::BufferType cyclic, int NotificationsStep_in,
                         Sgl::Notify_callback_ptr func_ptr, unsigned CallbackIdentifier)
    : UserCallbackID(CallbackIdentifier & CallbackID_mask),
      NotificationFunction_ptr(func_ptr),
      NotificationsStep(NotificationsStep_in == -1 ? BufferSize_in : NotificationsStep_in),
      BufferSize(0),
      BufferIndex(0) {
  SetName("InputBuffer", false);
  // A refused line count falls back to one line, and so does a count of 0, so the block has at
  // least one output.
  if (!kit::LinesFit("Sgl::u::InputBuffer", NoOfChannels, 1)) NoOfChannels = 1;
  const unsigned lines = NoOfChannels == 0 ? 1 : NoOfChannels;
  Sgl::Source::SetNoOfOutputs(lines);
  kit::DefineOutputs(*this, BufferPorts("out", lines));

  // A step below 2 uses the parent clock itself; otherwise the block is notified on a clock
  // derived from it with the step as divisor. As -1 was replaced by the buffer size, the default
  // is one notification per buffer length.
  if (ParentClock != nullptr && func_ptr != nullptr)
    RegisterForNotification(
        NotificationsStep < 2 ? ParentClock : Clock::GetClock(ParentClock, 1, NotificationsStep));
  RegisterOutputClock(ParentClock, 0);

  if (BufferSize_in <= 0) {
    // No frame to send from; the block sends 0.0 instead of reading outside the buffer.
    LogError("Sgl::u::InputBuffer") << "(" << GetName() << ") BufferSize (" << BufferSize_in
                                    << ") must be positive; the block sends 0.0" << std::endl;
  } else if (kit::TableFits("Sgl::u::InputBuffer", "buffer",
                            static_cast<uint64_t>(BufferSize_in) * lines, "the block sends 0.0")) {
    BufferSize = BufferSize_in;
  }
  // Samples are interleaved: line k of frame n is at n * lines + k. A rejected size leaves
  // BufferSize at 0 and the vector empty.
  Buffer.assign(static_cast<size_t>(BufferSize) * lines, 0.0f);
  BufferIndex = 0;

  const bool is_cyclic = cyclic == e::BufferType::cyclic;
  // The empty case is tested first, because the other routines read Buffer without a bounds check.
  if (BufferSize == 0)
    OutputExecute_ptr = OutputExecute_empty;
  else if (lines == 1)
    OutputExecute_ptr =
        is_cyclic ? OutputExecute_cyclic_single_channel : OutputExecute_single_channel;
  else
    OutputExecute_ptr = is_cyclic ? OutputExecute_cyclic : OutputExecute;

  // Comes last, so the client can already call WriteBuffer from this first callback. The signal is
  // combined with the masked identifier, which lets the client tell start from an ordinary
  // notification.
  if (NotificationFunction_ptr != nullptr)
    NotificationFunction_ptr(this, UserCallbackID | CallbackID_signal_start);
}

// The stop signal is sent while Buffer still exists, so the client is told before the block is
// gone.
InputBuffer::~InputBuffer() {
  if (NotificationFunction_ptr != nullptr)
    NotificationFunction_ptr(this, UserCallbackID | CallbackID_signal_stop);
  Buffer.clear();
}

void InputBuffer::Notify(Sgl::Clock_ptr clock) {
  (void)clock;
  // The identifier is passed without a signal, which marks the regular request for more data.
  if (NotificationFunction_ptr != nullptr) NotificationFunction_ptr(this, UserCallbackID);
}

// Writes from the first frame of the buffer whatever the read position is; reset_buffer only moves
// that position back to the start. What the new data doesn't cover becomes 0.0.
void InputBuffer::WriteBuffer(void* source, const long& source_size, const bool& reset_buffer,
                              const Sgl::e::SampleType& source_DataType) {
  const char* const where = "Sgl::u::InputBuffer::WriteBuffer";
  if (reset_buffer) BufferIndex = 0;
  // Two lines of 2-byte samples make 4 bytes per frame. A source of 10 bytes then holds 2 whole
  // frames; the mismatch is logged and the last 2 bytes are ignored.
  const long frame_bytes = ClientSampleBytes(source_DataType) * static_cast<long>(NoOfOutputs);
  // A null source with size 0 is allowed and simply silences the buffer.
  if (source_size < 0 || (source == nullptr && source_size > 0)) {
    LogError(where) << "(" << GetName() << ") source_size (" << source_size
                    << ") without source data; nothing written" << std::endl;
    return;
  }
  int64_t frames = source_size / frame_bytes;
  if (frames * frame_bytes != source_size)
    LogError(where) << "(" << GetName() << ") source_size (" << source_size
                    << ") doesn't match source_DataType" << std::endl;
  if (frames > BufferSize) {
    LogError(where) << "(" << GetName() << ") source_size (" << source_size
                    << ") larger then Buffer size" << std::endl
                    << std::endl;
    // Without this limit the decoding below would write past the end of Buffer.
    frames = BufferSize;
  }
  const uint64_t count = static_cast<uint64_t>(frames) * NoOfOutputs;
  const uint8_t* bytes = static_cast<const uint8_t*>(source);
  Float* out = Buffer.data();
  if (codec::Of(source_DataType).client) {
    codec::DecodeFrames(source_DataType, bytes, count, 1, out, 1, 1);
  } else {
    // No conversion of its own: the frames read as silence rather than as reinterpreted bytes.
    LogError(where) << "(" << GetName() << ") source_DataType not supported; " << frames
                    << " frames of 0.0 written" << std::endl;
    for (uint64_t i = 0; i < count; ++i) out[i] = 0.0f;
  }
  // Clears the rest, so a short write is followed by silence and not by samples from an earlier
  // one.
  std::fill(Buffer.begin() + static_cast<std::ptrdiff_t>(count), Buffer.end(), 0.0f);
}

// Sends one frame per call and, after the last one, clears the buffer. Data is thus played once,
// and 0.0 follows until the client writes again. BufferIndex counts single samples here, not
// frames.
bool InputBuffer::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  InputBuffer* self = static_cast<InputBuffer*>(source);
  const Float* buffer = self->Buffer.data();
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, buffer[self->BufferIndex++]);
  // The buffer length is a multiple of the line count, so the end is reached exactly between two
  // frames.
  if (self->BufferIndex >= static_cast<int64_t>(self->Buffer.size())) {
    self->BufferIndex = 0;
    std::fill(self->Buffer.begin(), self->Buffer.end(), 0.0f);
  }
  return true;
}

// Same behaviour as OutputExecute without the loop over lines; with one line a sample is a whole
// frame.
bool InputBuffer::OutputExecute_single_channel(OUTPUT_EXECUTE_ARGS) {
  InputBuffer* self = static_cast<InputBuffer*>(source);
  self->EmitSample(0, self->Buffer.data()[self->BufferIndex++]);
  if (self->BufferIndex >= static_cast<int64_t>(self->Buffer.size())) {
    self->BufferIndex = 0;
    std::fill(self->Buffer.begin(), self->Buffer.end(), 0.0f);
  }
  return true;
}

// Wraps without clearing, so the same contents repeat until WriteBuffer replaces them.
bool InputBuffer::OutputExecute_cyclic(OUTPUT_EXECUTE_ARGS) {
  InputBuffer* self = static_cast<InputBuffer*>(source);
  const Float* buffer = self->Buffer.data();
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, buffer[self->BufferIndex++]);
  if (self->BufferIndex >= static_cast<int64_t>(self->Buffer.size())) self->BufferIndex = 0;
  return true;
}

bool InputBuffer::OutputExecute_cyclic_single_channel(OUTPUT_EXECUTE_ARGS) {
  InputBuffer* self = static_cast<InputBuffer*>(source);
  self->EmitSample(0, self->Buffer.data()[self->BufferIndex++]);
  if (self->BufferIndex >= static_cast<int64_t>(self->Buffer.size())) self->BufferIndex = 0;
  return true;
}

// Keeps the outputs supplied when there is no buffer, and leaves BufferIndex alone.
bool InputBuffer::OutputExecute_empty(OUTPUT_EXECUTE_ARGS) {
  InputBuffer* self = static_cast<InputBuffer*>(source);
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
  return true;
}

// ---------------------------------------------------------------------------------------------
// OutputBuffer

void OutputBuffer::InitCommon(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
                              int NotificationsStep_in) {
  SetName("OutputBuffer", false);
  // -1 stands for one notification per buffer length. ReadBuffer uses the same value as its step
  // when reset is -2.
  NotificationsStep = NotificationsStep_in == -1 ? BufferSize_in : NotificationsStep_in;
  if (!kit::LinesFit("Sgl::u::OutputBuffer", NoOfInputs_in, 1)) NoOfInputs_in = 1;
  const unsigned lines = NoOfInputs_in == 0 ? 1 : NoOfInputs_in;
  Sgl::Block::SetNoOfInputs(lines, true);
  kit::DefineInputs(*this, BufferPorts("in", lines));
  // The group name "input" is what the clock relations in the constructors refer to, so the two
  // must match.
  ClockGroups.AddInputs2Group("input", 0, static_cast<int>(lines) - 1);
  OutputsValues.clear();
  OutputSamples_ready = false;
  // A type that is neither of these two leaves both flags false and selects the sliding window in
  // InputStep.
  IsCyclic = cyclic == e::BufferType::cyclic;
  StopWhenFull = cyclic == e::BufferType::stop_when_full;
  BufferSize = 0;
  if (BufferSize_in <= 0) {
    // Nothing can be stored; frames are counted and dropped instead of written outside the buffer.
    LogError("Sgl::u::OutputBuffer")
        << "(" << GetName() << ") BufferSize (" << BufferSize_in
        << ") must be positive; arriving frames are dropped" << std::endl;
  } else if (kit::TableFits("Sgl::u::OutputBuffer", "buffer",
                            static_cast<uint64_t>(BufferSize_in) * lines,
                            "arriving frames are dropped")) {
    BufferSize = BufferSize_in;
  }
  // Interleaved by frame like the input block, but BufferIndex counts whole frames here: value k
  // of frame n is at n * lines + k.
  Buffer.assign(static_cast<size_t>(BufferSize) * lines, 0.0f);
  BufferIndex = 0;
  // Both callback pointers start as null, and each constructor then sets only the one of its own
  // kind. Notify and the destructor rely on this to tell them apart.
  UserData_ptr = nullptr;
  NotificationFunction_ptr = nullptr;
  CallbackFunction_ptr = nullptr;
  UserCallbackID = 0;
}

void OutputBuffer::InitOutputs(unsigned NoOfOutputs_in) {
  // Zero outputs are valid here, unlike zero inputs: the block then only stores and reports.
  if (!kit::LinesFit("Sgl::u::OutputBuffer", NoOfOutputs_in, 1)) NoOfOutputs_in = 1;
  Sgl::Source::SetNoOfOutputs(NoOfOutputs_in);
  if (NoOfOutputs_in > 0) {
    kit::DefineOutputs(*this, kit::NumberedWithAll("out", NoOfOutputs_in, false, false));
    ClockGroups.AddOutputs2Group("output", 0, static_cast<int>(NoOfOutputs_in) - 1);
  }
}

OutputBuffer::OutputBuffer(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
                           Sgl::Clock_ptr ParentClock, int NotificationsStep_in,
                           Sgl::Notify_callback_ptr func_ptr, unsigned CallbackIdentifier) {
  // Must run before the callback fields are set, because it resets them.
  InitCommon(BufferSize_in, NoOfInputs_in, cyclic, NotificationsStep_in);
  NotificationFunction_ptr = func_ptr;
  UserCallbackID = CallbackIdentifier & CallbackID_mask;
  if (ParentClock != nullptr && func_ptr != nullptr)
    RegisterForNotification(
        NotificationsStep < 2 ? ParentClock : Clock::GetClock(ParentClock, 1, NotificationsStep));
  // This kind has no outputs, so the input routine without the sending step is enough.
  Execute_ptr = InputExecute;
  if (func_ptr != nullptr) func_ptr(this, UserCallbackID | CallbackID_signal_start);
}

OutputBuffer::OutputBuffer(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
                           Sgl::Clock_ptr ParentClock, int NotificationsStep_in,
                           unsigned NoOfOutputs_in, Sgl::Buffer_callback_ptr func_ptr,
                           unsigned CallbackIdentifier) {
  InitCommon(BufferSize_in, NoOfInputs_in, cyclic, NotificationsStep_in);
  InitOutputs(NoOfOutputs_in);
  if (ParentClock != nullptr && func_ptr != nullptr) {
    Clock_ptr notification_clock = ParentClock;
    // Below 2 the outputs keep the input rate. With a step of 4, the outputs run on a clock
    // derived with divisor 4, and the block is marked as multirate.
    if (NotificationsStep < 2) {
      ClockGroups.AddClockRelation("input", "output", 1, 1);
    } else {
      IsMultirate = true;
      notification_clock = Clock::GetClock(ParentClock, 1, NotificationsStep);
      ClockGroups.AddClockRelation("input", "output", 1, NotificationsStep);
    }
    // The outputs run on the notification clock but are sent by the input routine.
    for (unsigned k = 0; k < NoOfOutputs; ++k) OutputClocks[k] = notification_clock;
    IsMultiClock = false;
    RegisterForNotification(notification_clock);
  }
  // Sized before the first callback, which receives this vector and may fill it.
  OutputsValues.assign(NoOfOutputs, 0.0f);
  CallbackFunction_ptr = func_ptr;
  UserCallbackID = CallbackIdentifier;
  // The values computed in Notify are sent by the input routine once a frame is complete, so no
  // output routine is set here.
  Execute_ptr = InputExecute_with_output;
  if (func_ptr != nullptr) CallCallback(Callback_Init);
}

OutputBuffer::OutputBuffer(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
                           Sgl::Clock_ptr ParentClock, Sgl::Clock_ptr NotificationsClock,
                           unsigned NoOfOutputs_in, Sgl::Buffer_callback_ptr func_ptr,
                           unsigned CallbackIdentifier) {
  InitCommon(BufferSize_in, NoOfInputs_in, cyclic, -1);
  InitOutputs(NoOfOutputs_in);
  int64_t L = 1, M = 1;
  if (ParentClock != nullptr && NotificationsClock != nullptr) {
    // L and M relate the two clocks and are filled in by the call. They stay 1 and 1 if either
    // clock is missing.
    IsMultirate = GetMultirateFactorsFromClocks(ParentClock, NotificationsClock, L, M, false);
    ClockGroups.AddClockRelation("input", "output", L, M);
    // With L == 1 a notification comes every M input frames, so M is the natural step. Otherwise
    // there is no whole number of frames, and -1 makes ReadBuffer treat a reset of -2 as a full
    // reset.
    NotificationsStep = L == 1 ? M : -1;
  }
  if (func_ptr != nullptr && NotificationsClock != nullptr) {
    RegisterForNotification(NotificationsClock);
    // A block without outputs has nothing to send, so it is no source.
    if (NoOfOutputs > 0) {
      for (unsigned k = 0; k < NoOfOutputs; ++k) OutputClocks[k] = NotificationsClock;
      RegisterOutputClock(NotificationsClock, 0);
    }
  }
  OutputsValues.assign(NoOfOutputs, 0.0f);
  CallbackFunction_ptr = func_ptr;
  UserCallbackID = CallbackIdentifier & CallbackID_mask;
  // Storing and sending are separate here: inputs only fill the buffer, and the output routine
  // sends what Notify has prepared.
  Execute_ptr = InputExecute;
  OutputExecute_ptr = OutputExecute;
  // The last step, as the client gets a pointer to the block and may use it at once.
  if (func_ptr != nullptr) CallCallback(Callback_Init);
}

// The client hears about the end while Buffer and OutputsValues still hold their data, and can
// release what it keeps through UserData_ptr.
OutputBuffer::~OutputBuffer() {
  if (NotificationFunction_ptr != nullptr)
    NotificationFunction_ptr(this, UserCallbackID | CallbackID_signal_stop);
  if (CallbackFunction_ptr != nullptr) CallCallback(Callback_Delete);
  Buffer.clear();
  OutputsValues.clear();
}

// The first argument doubles as a signal: Callback_Init, Callback_Delete or, in regular calls, the
// number of inputs. The address of UserData_ptr is passed so that the client can keep its own
// state between calls.
void OutputBuffer::CallCallback(unsigned NoOfInputs_arg) {
  CallbackFunction_ptr(NoOfInputs_arg, NoOfOutputs, OutputsValues, &UserData_ptr, UserCallbackID,
                       this);
  // SendOutputs reads NoOfOutputs values without a bounds check, so a vector the client has
  // shortened must be extended. A longer one is accepted, and its surplus is not sent.
  if (OutputsValues.size() < NoOfOutputs) {
    // The block sends one value per output line, so the vector gets its lines back (as 0.0).
    LogError("Sgl::u::OutputBuffer") << "(" << GetName() << ") the callback left "
                                     << OutputsValues.size() << " output values for " << NoOfOutputs
                                     << " output lines; the missing ones are 0.0" << std::endl;
    OutputsValues.resize(NoOfOutputs, 0.0f);
  }
}

void OutputBuffer::Notify(Sgl::Clock_ptr clock) {
  (void)clock;
  if (NotificationFunction_ptr != nullptr) NotificationFunction_ptr(this, UserCallbackID);
  if (CallbackFunction_ptr != nullptr) {
    CallCallback(NoOfInputs);
    // Set only after the callback has filled the values. SendOutputs clears it again, so each
    // result goes out once.
    if (NoOfOutputs > 0) OutputSamples_ready = true;
  }
}

void OutputBuffer::SendOutputs() {
  const Float* values = OutputsValues.data();
  for (unsigned k = 0; k < NoOfOutputs; ++k) EmitSample(k, values[k]);
  OutputSamples_ready = false;
}

// Takes one value of one line. The frame is complete when the counter reaches the number of lines;
// then the write position moves on and, with WithOutput, a pending result is sent. Without a
// buffer the frames are still counted, so the outputs keep their timing.
template <bool WithOutput>
void OutputBuffer::InputStep(Sgl::Block_ptr block, uint32_t InputNo, Sgl::Float value) {
  OutputBuffer* self = static_cast<OutputBuffer*>(block);
  const uint32_t lines = self->NoOfInputs;
  if (self->BufferSize > 0) {
    // Tested only before the first value of a frame, so room is made once per frame and not once
    // per line.
    if (self->NoOfInputsProcessed == self->InitialNoOfInputsProcessed &&
        self->BufferIndex == self->BufferSize) {
      // Returns before the value is counted, so each later call meets the same test and is dropped
      // as well until ReadBuffer makes room.
      if (self->StopWhenFull) return;
      // Standard: a sliding window over the latest frames.
      Float* buffer = self->Buffer.data();
      const size_t size = self->Buffer.size();
      // Drops the oldest frame. With 2 lines and 3 frames, samples 2 to 5 move to 0 to 3, samples
      // 4 and 5 are cleared, and BufferIndex goes from 3 to 2. Copying forwards is correct for
      // this overlap because the target lies before the source.
      std::copy(buffer + lines, buffer + size, buffer);
      std::fill(buffer + size - lines, buffer + size, 0.0f);
      --self->BufferIndex;
    }
    self->Buffer.data()[self->BufferIndex * lines + InputNo] = value;
  }
  if (++self->NoOfInputsProcessed < lines) return;
  if (self->BufferSize > 0) {
    ++self->BufferIndex;
    // Wrapping at once means a cyclic buffer never meets the full test above; new frames overwrite
    // the oldest.
    if (self->IsCyclic && self->BufferIndex == self->BufferSize) self->BufferIndex = 0;
    // Prepares the constant lines of the next frame. At BufferIndex == BufferSize there is no such
    // frame in the buffer, so nothing may be written.
    if (self->IsUsingConstants && self->BufferIndex < self->BufferSize) {
      Float* frame = self->Buffer.data() + self->BufferIndex * lines;
      for (uint32_t k = 0; k < lines; ++k)
        if (self->IsConstantInput[k]) frame[k] = self->ConstantInputValues[k];
    }
  }
  // Back to the starting count, which also marks the beginning of a new frame for the full test.
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  if (WithOutput && self->OutputSamples_ready) self->SendOutputs();
}

void OutputBuffer::InputExecute(INPUT_EXECUTE_ARGS) { InputStep<false>(block, InputNo, value); }
void OutputBuffer::InputExecute_with_output(INPUT_EXECUTE_ARGS) {
  InputStep<true>(block, InputNo, value);
}

bool OutputBuffer::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  OutputBuffer* self = static_cast<OutputBuffer*>(source);
  // Sending needs a result from Notify first. If there is none, the call is logged and no value is
  // sent, but it still returns true.
  if (!self->OutputSamples_ready) {
    LogError("Sgl::u::OutputBuffer::OutputExecute")
        << "Sgl_THIS->OutputSamples_ready == false" << std::endl;
    return true;
  }
  self->SendOutputs();
  return true;
}

// Mode 1 counts samples, mode 2 counts bytes at 4 per sample, and other modes count frames. For
// 100 frames of 2 inputs these are 200, 800 and 100.
int64_t OutputBuffer::GetBufferSize(int mode) {
  if (mode == 1) return BufferSize * NoOfInputs;
  if (mode == 2) return BufferSize * NoOfInputs * 4;
  return BufferSize;
}

// Copies frames from the start of the buffer to dest, zero-fills the remainder, then frees room as
// reset demands. Returns the number of frames delivered. A null dest or a negative size ends the
// call before anything is freed.
uint64_t OutputBuffer::ReadBuffer(void* dest, long dest_size, long reset,
                                  Sgl::e::SampleType dest_DataType) {
  const char* const where = "Sgl::u::OutputBuffer::ReadBuffer";
  if (dest == nullptr) {
    LogError(where) << "dest == NULL !!!" << std::endl;
    return 0;
  }
  if (dest_size < 0) {
    LogError(where) << "(" << GetName() << ") dest_size (" << dest_size << ") must not be negative"
                    << std::endl;
    return 0;
  }
  const long frame_bytes = ClientSampleBytes(dest_DataType) * static_cast<long>(NoOfInputs);
  int64_t frames = dest_size / frame_bytes;
  if (frames * frame_bytes != dest_size)
    LogError(where) << "(" << GetName() << ") dest_size (" << dest_size
                    << ") doesn't match dest_DataType" << std::endl;
  // A cyclic buffer is delivered in full and in storage order, which need not start with the
  // oldest frame. The others offer only the BufferIndex frames already complete.
  frames = std::min<int64_t>(frames, IsCyclic ? BufferSize : BufferIndex);

  const uint64_t count = static_cast<uint64_t>(frames) * NoOfInputs;
  uint8_t* out = static_cast<uint8_t*>(dest);
  const Float* buffer = Buffer.data();
  uint64_t delivered = static_cast<uint64_t>(frames);
  const bool supported = codec::Of(dest_DataType).client;
  const uint64_t used =
      supported ? codec::EncodeSamples(dest_DataType, true, buffer, count, 1, out) : 0;
  // For a type that can't be encoded dest stays untouched and 0 is returned, yet the reset below
  // still takes effect.
  if (!supported) delivered = 0;
  // If 400 bytes were asked for and 240 were filled, the last 160 are zeroed, so the client
  // doesn't read leftovers as samples.
  if (supported && used < static_cast<uint64_t>(dest_size))
    memset(out + used, 0, static_cast<size_t>(dest_size) - used);

  // Freeing room.
  if (IsCyclic) {
    // For a cyclic buffer any non-zero reset just rewinds the write position; the stored samples
    // stay.
    if (reset != 0) BufferIndex = 0;
    return delivered;
  }
  // The order of these tests matters: -2 is replaced first, so a NotificationsStep of -1 is picked
  // up by the next line and becomes the full buffer size.
  if (reset == -2) reset = static_cast<long>(NotificationsStep);
  if (reset == -1) reset = static_cast<long>(BufferSize);
  if (reset > BufferSize) reset = static_cast<long>(BufferSize);
  if (reset > 0 && reset >= BufferSize) {
    BufferIndex = 0;
  } else if (reset > 0) {
    // reset asks for that many free frames, not for that many to be discarded. With BufferSize =
    // 10, BufferIndex = 8 and reset = 5, two frames are free already, so three are dropped; the
    // remaining five move to the front and BufferIndex becomes 5.
    const int64_t free_frames = BufferSize - BufferIndex;
    if (free_frames < reset) {
      const int64_t drop = reset - free_frames;
      if (drop > INT_MAX) LogError(where) << "step > INT_MAX" << std::endl;
      Float* data = Buffer.data();
      std::copy(data + drop * NoOfInputs, data + BufferIndex * NoOfInputs, data);
      BufferIndex -= drop;
    }
  }
  return delivered;
}

}  // namespace u
}  // namespace Sgl
