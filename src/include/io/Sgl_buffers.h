// Buffer blocks: exchange samples with client code through buffers and callbacks.
#pragma once

#include "core/component.h"

#include <stdint.h>

namespace Sgl {
namespace u {

// Emits the frames client code writes with WriteBuffer, one per cycle of its clock; calls a
// notification routine every NotificationsStep cycles (start and stop signals at creation and
// destruction). A standard buffer sends its content once and then zeros; a cyclic one repeats it.
class InputBuffer final : public Sgl::Source {
 public:
  // NotificationsStep_in -1 stands for BufferSize_in.
  InputBuffer(Sgl::Clock_ptr ParentClock, int BufferSize_in, unsigned NoOfChannels,
              Sgl::e::BufferType cyclic, int NotificationsStep_in,
              Sgl::Notify_callback_ptr func_ptr, unsigned CallbackIdentifier);
  ~InputBuffer() override;

  // Converts source_size bytes of interleaved frames (ST_float, ST_uchar or ST_short) into the
  // buffer from its first frame; the rest of the buffer becomes 0.
  void WriteBuffer(void* source, const long& source_size, const bool& reset_buffer,
                   const Sgl::e::SampleType& source_DataType);
  void Notify(Sgl::Clock_ptr clock) override;

 private:
  uint32_t UserCallbackID;
  Sgl::Notify_callback_ptr NotificationFunction_ptr;
  int32_t NotificationsStep;
  int64_t BufferSize;
  int64_t BufferIndex;
  Sgl::Float_vector Buffer;

  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_single_channel(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_cyclic(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_cyclic_single_channel(OUTPUT_EXECUTE_ARGS);
  // A buffer without frames sends 0.0.
  static bool OutputExecute_empty(OUTPUT_EXECUTE_ARGS);
};

// Keeps the frames arriving on its inputs for client code (ReadBuffer) and calls a client
// routine at fixed clock intervals; in the callback forms the routine leaves values that the
// block sends on its own outputs.
class OutputBuffer final : public Sgl::Block, public Sgl::Source {
 public:
  // Notification form: no outputs; func_ptr(block, identifier) every NotificationsStep_in cycles.
  OutputBuffer(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
               Sgl::Clock_ptr ParentClock, int NotificationsStep_in,
               Sgl::Notify_callback_ptr func_ptr, unsigned CallbackIdentifier);
  // One-clock callback form: the values the callback leaves go out with the next complete frame.
  OutputBuffer(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
               Sgl::Clock_ptr ParentClock, int NotificationsStep_in, unsigned NoOfOutputs_in,
               Sgl::Buffer_callback_ptr func_ptr, unsigned CallbackIdentifier);
  // Two-clock callback form: the block sends the values itself on NotificationsClock.
  OutputBuffer(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
               Sgl::Clock_ptr ParentClock, Sgl::Clock_ptr NotificationsClock,
               unsigned NoOfOutputs_in, Sgl::Buffer_callback_ptr func_ptr,
               unsigned CallbackIdentifier);
  ~OutputBuffer() override;

  // Copies the frames held (dest_size bytes at most) as ST_float, ST_short or ST_uchar and
  // frees room by reset (-1 all, -2 NotificationsStep frames, n > 0 room for n frames); the
  // frames copied.
  uint64_t ReadBuffer(void* dest, long dest_size, long reset, Sgl::e::SampleType dest_DataType);
  // 1: samples, 2: bytes of float samples, otherwise frames.
  int64_t GetBufferSize(int mode);
  int64_t NoOfSamples() { return BufferIndex; }
  const Sgl::Float_vector& AccessBuffer() { return Buffer; }
  void Notify(Sgl::Clock_ptr clock) override;

 private:
  uint32_t UserCallbackID;
  Sgl::Notify_callback_ptr NotificationFunction_ptr;
  Sgl::Buffer_callback_ptr CallbackFunction_ptr;
  Sgl::Float_vector OutputsValues;
  bool OutputSamples_ready;
  Sgl::void_ptr UserData_ptr;
  int64_t NotificationsStep;
  int64_t BufferSize;
  int64_t BufferIndex;
  Sgl::Float_vector Buffer;
  bool IsCyclic;
  bool StopWhenFull;

  void InitCommon(int BufferSize_in, unsigned NoOfInputs_in, Sgl::e::BufferType cyclic,
                  int NotificationsStep_in);
  void InitOutputs(unsigned NoOfOutputs_in);
  void CallCallback(unsigned NoOfInputs_arg);
  void SendOutputs();

  template <bool WithOutput>
  static void InputStep(Sgl::Block_ptr block, uint32_t InputNo, Sgl::Float value);
  static void InputExecute(INPUT_EXECUTE_ARGS);
  static void InputExecute_with_output(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
