// Signal sources: constants and the (damped) cosine pulse.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

// Emits the same value(s) on its output lines in every cycle of its clock: one real value, a
// complex value (two lines) or a vector of real or complex values (a line or line pair each).
class Const final : public Sgl::Source {
 public:
  Const(Sgl::Clock_ptr ParentClock, Sgl::Float value);
  Const(Sgl::Clock_ptr ParentClock, Sgl::Float value_re, Sgl::Float value_im);
  Const(Sgl::Clock_ptr ParentClock, Sgl::Complex value);
  Const(Sgl::Clock_ptr ParentClock, unsigned NoOfOutputs_in, Sgl::Float_ptr values);
  Const(Sgl::Clock_ptr ParentClock, unsigned NoOfOutputs_in, Sgl::Complex_ptr values);
  ~Const() override;

 private:
  Sgl::Float const_val;
  Sgl::Float_ptr const_state;

  static bool OutputExecute_one(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_many(OUTPUT_EXECUTE_ARGS);
};

// Emits, once per cycle, a sample of A*exp(alfa*n)*cos(omega*n + phase) (or the complex pulse
// on two lines) inside the window of sample indices [N0, N1), 0 outside. N1 <= N0 means the
// pulse never ends; a non-zero period repeats the sample index modulo the period.
class COSpulse final : public Sgl::Source {
 public:
  COSpulse(Sgl::Clock_ptr ParentClock, Sgl::Float A_in, Sgl::Float alfa_in, Sgl::Float omega_in,
           Sgl::Float phase_in, unsigned long N0_in, unsigned long N1_in, unsigned long period_in);
  COSpulse(Sgl::Clock_ptr ParentClock, bool IsComplex, Sgl::Float A_in, Sgl::Float alfa_in,
           Sgl::Float omega_in, Sgl::Float phase_in, unsigned long N0_in, unsigned long N1_in,
           unsigned long period_in);
  ~COSpulse() override;

  void SetAmplitude(Sgl::Float new_amplitude);
  void SetAngularFrequency(Sgl::Float omega_in);
  void SetPulseLength(int pulse_length);
  void SetPulsePeriod(int pulse_period);

 private:
  Sgl::Float A;
  Sgl::Float alfa;
  Sgl::Float omega;
  Sgl::Float phase;
  uint64_t N0;
  uint64_t N1;
  uint64_t period;
  uint64_t n;

  void Init(Sgl::Float A_in, Sgl::Float alfa_in, Sgl::Float omega_in, Sgl::Float phase_in,
            unsigned long N0_in, unsigned long N1_in, unsigned long period_in,
            Sgl::Clock_ptr ParentClock);

  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
