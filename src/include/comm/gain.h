// Level control of a signal: automatic gain control towards a set output power, and a
// compressor/expander driven by the mean power of a sliding window.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

// Scales a complex signal so that its output power approaches output_signal_power, with an
// exponentially smoothed power estimate updated by every sample before it is scaled.
class AGC final : public Sgl::Block {
 public:
  AGC(Sgl::Float alfa_in, Sgl::Float init_signal_power, Sgl::Float output_signal_power);
  ~AGC() override;

  Sgl::Float GetPower();

 private:
  Sgl::Float alfa;
  Sgl::Float signal_power;
  Sgl::Float out_power;
  Sgl::Complex input;
  // Gain of the last set whose estimate gave one; used while the estimate gives none.
  Sgl::Float last_gain;

  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Gain (P/Po)^((1/a0 - 1)/2) from the mean power P of the last BufferSize_in samples; the
// optional delay applies it to a sample from inside the window (-1: its centre).
class DynamicCompressor final : public Sgl::Block {
 public:
  DynamicCompressor(int BufferSize_in, Sgl::Float a0, Sgl::Float Po_dB, bool IsInputComplex,
                    int OutputDelay_in = -1);
  ~DynamicCompressor() override;

 private:
  Sgl::Float_vector SamplesBuffer;
  Sgl::Float_vector PowerBuffer;
  uint32_t index;
  uint32_t power_index;
  uint32_t SamplesBufferSize;
  uint32_t PowerBufferSize;
  Sgl::Complex temp_value;
  Sgl::Float factor_0;
  Sgl::Float alfa;
  Sgl::Float CurrentPower;

  // Window update with the power of the newest sample; returns the gain.
  inline Sgl::Float UpdateGain(Sgl::Float power);
  // True when the complex set is complete (both parts stored in temp_value).
  inline bool TakeComplex(uint32_t InputNo, Sgl::Float value);

  static void InputExecute_no_delay_real(INPUT_EXECUTE_ARGS);
  static void InputExecute_no_delay_complex(INPUT_EXECUTE_ARGS);
  static void InputExecute_real(INPUT_EXECUTE_ARGS);
  static void InputExecute_complex(INPUT_EXECUTE_ARGS);
  // Installed when the parameters give no gain law: 0.0 on every output per complete set.
  static void InputExecute_silent(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
