// Oscillators: the direct-digital-synthesis source and the digitally controlled oscillator of
// a phase-locked loop. Both take radians and hold phases and frequencies in cycles.
#pragma once

#include <cstdint>
#include <vector>

#include "Sgl_types.h"
#include "core/component.h"

namespace Sgl {
namespace u {

// Emits A*cos(2*pi*(phi(n) + p)) per cycle of its clock (and A*sin on a second line in the
// complex forms), with the accumulator phi stepped by the frequency after each sample. The
// parameter-input forms take amplitude, angular frequency and phase on "ampl", "puls" and
// "phase" (each may be constant); a new frequency first shows in the following sample.
class DDScos final : public Sgl::Block, public Sgl::Source {
 public:
  DDScos(Sgl::Clock_ptr ParentClock, Sgl::Float A_in, Sgl::Float frequency_in, Sgl::Float phase_in);
  DDScos(Sgl::Clock_ptr ParentClock, bool IsComplex, Sgl::Float A_in, Sgl::Float frequency_in,
         Sgl::Float phase_in);
  explicit DDScos(Sgl::Clock_ptr ParentClock);
  DDScos(Sgl::Clock_ptr ParentClock, bool IsComplex);
  ~DDScos() override;

  // Only for the forms without parameter inputs; otherwise an information line.
  void SetAngularFrequency(Sgl::Float omega);
  void SetAmplitude(Sgl::Float amplitude);

 private:
  Sgl::Float A;
  Sgl::Float phase;
  Sgl::Float frequency;
  bool InputParamsReady;
  Sgl::Float CurrentPhase;

  void Setup(bool IsComplex, bool WithInputs, bool GroupOutputs);
  void Init(Sgl::Float A_in, Sgl::Float frequency_in, Sgl::Float phase_in,
            Sgl::Clock_ptr ParentClock);
  void RecalculateInitials() override;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static bool OutputExecute_real(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_complex(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_real_no_inputs(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_complex_no_inputs(OUTPUT_EXECUTE_ARGS);
  template <bool complex>
  static void EmitAndAdvance(DDScos* self);
};

// Complex oscillator steered by a frequency-error and a phase-error sample per step: both are
// scaled into a frequency register (wrapped, then limited to the deviation range), which with
// the centre frequency drives a phase accumulator; emits the unit phasor and optionally the
// current frequency in cycles per sample on "freq".
class DCO final : public Sgl::Block {
 public:
  DCO(Sgl::Float wo, Sgl::Float d_wo, Sgl::Float freq_alfa, Sgl::Float phase_alfa,
      bool output_current_frequency);
  ~DCO() override;

  // The tracked frequency times Fp, reduced into [-Fp/2, Fp/2).
  Sgl::Float GetFrequency(Sgl::Float Fp);

 private:
  Sgl::Float fo;
  Sgl::Float freq_factor;
  Sgl::Float phase_factor;
  Sgl::Float freq_dev_min;
  Sgl::Float freq_dev_max;
  Sgl::Float freq_memo;
  Sgl::Float phase_memo;
  Sgl::Float in_freq_err;
  Sgl::Float in_phase_err;
  Sgl::Float current_frequ;

  // Stores one error sample; true when the pair is complete and the oscillator has stepped
  // and emitted its phasor.
  static bool Step(DCO* self, uint32_t InputNo, Sgl::Float value);
  static void InputExecute(INPUT_EXECUTE_ARGS);
  static void InputExecute_with_Freq(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
