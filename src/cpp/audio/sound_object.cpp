// The sound-driver base: the registry of live driver objects and the callback hand-over.
#include "audio/sound_object.h"

namespace Sgl {

// Built after the sleep hook and before the log (see dbg/Sgl_setup.h); destroyed after every
// client static, so a driver object never outlives it unless it is itself a library global.
std::vector<SOUND_object_t*> SOUND_object_t::CallbackSoundObjects SGL_INIT_PRIORITY(
    SGL_INIT_PRIO_SOUND);

// The initializer reserves a slot in the registry and the body fills it. The number stays the same
// for the object's whole life.
SOUND_object_t::SOUND_object_t()
    : AudioInput_object(nullptr),
      AudioInput_callback(nullptr),
      AudioOutput_object(nullptr),
      AudioOutput_callback(nullptr),
      Current_CallbackInstance(get_free_CallbackInstance()) {
  CallbackSoundObjects[Current_CallbackInstance] = this;
}

// The slot is set to null and not erased, so the numbers of the other objects stay valid and the
// slot can be reused. The comparison with this leaves a slot alone that belongs to another object.
SOUND_object_t::~SOUND_object_t() {
  if (Current_CallbackInstance < CallbackSoundObjects.size() &&
      CallbackSoundObjects[Current_CallbackInstance] == this)
    CallbackSoundObjects[Current_CallbackInstance] = nullptr;
}

// Picks the lowest empty slot, or appends one: {A, null, C} gives 1, while {A, B} grows to three
// slots and gives 2. The slot is still null on return; the constructor has to fill it.
uint64_t SOUND_object_t::get_free_CallbackInstance() {
  for (uint64_t k = 0; k < CallbackSoundObjects.size(); ++k)
    if (CallbackSoundObjects[k] == nullptr) return k;
  CallbackSoundObjects.push_back(nullptr);
  return CallbackSoundObjects.size() - 1;
}

// A negative number, one past the end and the number of a destroyed object all give null, so
// callers must test the result.
const SOUND_object_t* SOUND_object_t::get_CallbackSoundObject(const long& instance_number) {
  if (instance_number < 0 || static_cast<uint64_t>(instance_number) >= CallbackSoundObjects.size())
    return nullptr;
  return CallbackSoundObjects[static_cast<uint64_t>(instance_number)];
}

int64_t SOUND_object_t::get_current_CallbackInstance() {
  return static_cast<int64_t>(Current_CallbackInstance);
}

// A driver without input callbacks stores nothing and answers false. The object pointer then stays
// null, and AudioInput takes that as the sign to poll.
bool SOUND_object_t::register_input_callback_object(u::AudioInput* callback_object,
                                                    input_callback_function& cp) {
  if (!is_input_callback_supported()) return false;
  AudioInput_object = callback_object;
  AudioInput_callback = cp;
  return true;
}

// Same rule for the output side, with its own support test.
bool SOUND_object_t::register_output_callback_object(u::AudioOutput* callback_object,
                                                     output_callback_function& cp) {
  if (!is_output_callback_supported()) return false;
  AudioOutput_object = callback_object;
  AudioOutput_callback = cp;
  return true;
}

u::AudioInput* SOUND_object_t::get_input_callback_object() { return AudioInput_object; }
u::AudioOutput* SOUND_object_t::get_output_callback_object() { return AudioOutput_object; }

// Passes a chunk to the registered object and returns its answer; AudioInput, for example, answers
// false when its ring is full. With nothing registered the chunk is dropped and the result is
// false.
bool SOUND_object_t::input_callback_call(const e::SampleType& InSampleType,
                                         const std::vector<uint8_t>& wave_in_raw_buffer) {
  if (AudioInput_object == nullptr || AudioInput_callback == nullptr) return false;
  return (AudioInput_object->*AudioInput_callback)(InSampleType, wave_in_raw_buffer);
}

// The output counterpart, with the same answer when nothing is registered.
bool SOUND_object_t::output_callback_call(const e::SampleType& OutSampleType,
                                          const std::vector<uint8_t>& wave_out_raw_buffer) {
  if (AudioOutput_object == nullptr || AudioOutput_callback == nullptr) return false;
  return (AudioOutput_object->*AudioOutput_callback)(OutSampleType, wave_out_raw_buffer);
}

}  // namespace Sgl
