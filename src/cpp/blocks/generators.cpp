// Constant source and cosine pulse source.
#include "blocks/generators.h"

#include "kit/block_kit.h"

namespace Sgl {
namespace u {

// ---------------------------------------------------------------------------------------------
// Const

Const::Const(Sgl::Clock_ptr ParentClock, Sgl::Float value) : const_val(0) {
  SetName("Const", false);
  Sgl::Source::SetNoOfOutputs(1);
  kit::DefineOutputs(*this, kit::Channel("out", false));
  RegisterOutputClock(ParentClock, 0);
  const_val = value;
  OutputExecute_ptr = OutputExecute_one;
}

Const::Const(Sgl::Clock_ptr ParentClock, Sgl::Float value_re, Sgl::Float value_im)
    : Const(ParentClock, Sgl::Complex(value_re, value_im)) {}

Const::Const(Sgl::Clock_ptr ParentClock, Sgl::Complex value) : const_val(0) {
  SetName("Const", false);
  Sgl::Source::SetNoOfOutputs(2);
  kit::DefineOutputs(*this, kit::Channel("out", true));
  RegisterOutputClock(ParentClock, 0);
  const_state = {value.re, value.im};
  OutputExecute_ptr = OutputExecute_many;
}

Const::Const(Sgl::Clock_ptr ParentClock, unsigned NoOfOutputs_in, Sgl::Float_ptr values)
    : const_val(0) {
  SetName("Const", false);
  // A refused count falls back to one line, so only values[0] is read from then on.
  if (!kit::LinesFit("Sgl::u::Const::Const", NoOfOutputs_in, 1)) NoOfOutputs_in = 1;
  Sgl::Source::SetNoOfOutputs(NoOfOutputs_in);
  kit::DefineOutputs(*this, kit::NumberedWithAll("out", NoOfOutputs_in, false, true));
  RegisterOutputClock(ParentClock, 0);
  // OutputExecute_many reads one entry per output line, so this size has to match NoOfOutputs. The
  // zeros stay in place when values is null.
  const_state.assign(NoOfOutputs_in, 0.0f);
  if (values == nullptr && NoOfOutputs_in > 0) {
    Sgl::LogError("Sgl::u::Const::Const") << "values == NULL - the source emits zeros" << std::endl;
  } else {
    for (unsigned k = 0; k < NoOfOutputs_in; ++k) const_state[k] = values[k];
  }
  OutputExecute_ptr = OutputExecute_many;
}

Const::Const(Sgl::Clock_ptr ParentClock, unsigned NoOfOutputs_in, Sgl::Complex_ptr values)
    : const_val(0) {
  SetName("Const", false);
  // Each complex value takes two lines. The product is formed in 64 bits because 2 * 2^31 would
  // wrap to 0 in 32 bits and pass for a small count.
  if (!kit::LinesFit("Sgl::u::Const::Const", 2 * uint64_t{NoOfOutputs_in}, 2)) NoOfOutputs_in = 1;
  Sgl::Source::SetNoOfOutputs(2 * NoOfOutputs_in);
  kit::DefineOutputs(*this, kit::NumberedWithAll("out", NoOfOutputs_in, true, true));
  RegisterOutputClock(ParentClock, 0);
  const_state.assign(2 * NoOfOutputs_in, 0.0f);
  if (values == nullptr && NoOfOutputs_in > 0) {
    Sgl::LogError("Sgl::u::Const::Const") << "values == NULL - the source emits zeros" << std::endl;
  } else {
    for (unsigned k = 0; k < NoOfOutputs_in; ++k) {
      const_state[2 * k] = values[k].re;
      const_state[2 * k + 1] = values[k].im;
    }
  }
  OutputExecute_ptr = OutputExecute_many;
}

bool Const::OutputExecute_one(OUTPUT_EXECUTE_ARGS) {
  Const* self = static_cast<Const*>(source);
  self->EmitSample(0, self->const_val);
  return true;
}

bool Const::OutputExecute_many(OUTPUT_EXECUTE_ARGS) {
  Const* self = static_cast<Const*>(source);
  const Sgl::Float* values = self->const_state.data();
  for (unsigned j = 0; j < self->NoOfOutputs; ++j) self->EmitSample(j, values[j]);
  return true;
}

// ---------------------------------------------------------------------------------------------
// COSpulse

COSpulse::COSpulse(Sgl::Clock_ptr ParentClock, Sgl::Float A_in, Sgl::Float alfa_in,
                   Sgl::Float omega_in, Sgl::Float phase_in, unsigned long N0_in,
                   unsigned long N1_in, unsigned long period_in)
    : COSpulse(ParentClock, false, A_in, alfa_in, omega_in, phase_in, N0_in, N1_in, period_in) {}

COSpulse::COSpulse(Sgl::Clock_ptr ParentClock, bool IsComplex, Sgl::Float A_in, Sgl::Float alfa_in,
                   Sgl::Float omega_in, Sgl::Float phase_in, unsigned long N0_in,
                   unsigned long N1_in, unsigned long period_in) {
  SetName("COSpulse", false);
  Sgl::Source::SetNoOfOutputs(IsComplex ? 2 : 1);
  kit::DefineOutputs(*this, kit::Channel("out", IsComplex));
  IsMultiClock = false;
  Init(A_in, alfa_in, omega_in, phase_in, N0_in, N1_in, period_in, ParentClock);
  OutputExecute_ptr = OutputExecute;
}

COSpulse::~COSpulse() {}

// Loads the parameters and restarts the sample index n at 0. A nonzero period later folds n back
// to 0, which repeats the pulse.
void COSpulse::Init(Sgl::Float A_in, Sgl::Float alfa_in, Sgl::Float omega_in, Sgl::Float phase_in,
                    unsigned long N0_in, unsigned long N1_in, unsigned long period_in,
                    Sgl::Clock_ptr ParentClock) {
  RegisterOutputClock(ParentClock, 0);
  A = A_in;
  alfa = alfa_in;
  omega = omega_in;
  phase = phase_in;
  N0 = N0_in;
  N1 = N1_in;
  period = period_in;
  n = 0;
}

void COSpulse::SetAmplitude(Sgl::Float new_amplitude) { A = new_amplitude; }

// The angle is omega * n + phase with nothing accumulated, so a change in mid-run makes it jump:
// at n = 100, going from 0.1 to 0.2 moves it from 10 to 20 radians.
void COSpulse::SetAngularFrequency(Sgl::Float omega_in) { omega = omega_in; }

// The end is counted from the current N0 and is exclusive: N0 = 10 and a length of 5 give N1 = 15,
// with n = 14 the last sample inside.
void COSpulse::SetPulseLength(int pulse_length) {
  // A length of 0 or less means a pulse without end (N1 <= N0); adding a negative length to an
  // unsigned index could wrap to a huge end instead.
  N1 = pulse_length > 0 ? N0 + static_cast<uint64_t>(pulse_length) : N0;
}

void COSpulse::SetPulsePeriod(int pulse_period) {
  // A negative period would wrap to a huge one; no repetition is the closest sound reading.
  period = pulse_period > 0 ? static_cast<uint64_t>(pulse_period) : 0;
}

bool COSpulse::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  COSpulse* self = static_cast<COSpulse*>(source);
  // N0 = 2 and N1 = 5 pass n = 2, 3 and 4. An end at or before the start leaves the pulse open
  // from N0 on.
  const bool inside = self->n >= self->N0 && (self->N1 <= self->N0 || self->n < self->N1);
  const Sgl::Float x = static_cast<Sgl::Float>(self->n);
  Sgl::Float value = 0;
  // The envelope counts from n = 0, not from the pulse start: alfa = -0.1 and N0 = 10 open the
  // pulse at A * exp(-1), about 0.37 A.
  if (inside) value = (self->A * expf(self->alfa * x)) * cosf(self->omega * x + self->phase);
  self->EmitSample(0, value);
  if (self->NoOfOutputs == 2) {
    Sgl::Float value_im = 0;
    if (inside) value_im = (self->A * expf(self->alfa * x)) * sinf(self->omega * x + self->phase);
    self->EmitSample(1, value_im);
  }
  self->n = self->n + 1;
  // With a period, n runs from 0 to period - 1, so a later N1 is never reached: period 8 and N1 =
  // 12 end the pulse after n = 7. Period 0 has to skip the modulo, which would divide by zero.
  if (self->period != 0) self->n = self->n % self->period;
  return true;
}

}  // namespace u
}  // namespace Sgl
