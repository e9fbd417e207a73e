// DDS oscillator and digitally controlled oscillator.
#include "blocks/oscillators.h"

#include <cmath>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

// ---------------------------------------------------------------------------------------------
// DDScos

DDScos::DDScos(Sgl::Clock_ptr ParentClock, Sgl::Float A_in, Sgl::Float frequency_in,
               Sgl::Float phase_in) {
  Setup(false, false, false);
  Init(A_in, frequency_in, phase_in, ParentClock);
  InputParamsReady = true;
  OutputExecute_ptr = OutputExecute_real_no_inputs;
}

DDScos::DDScos(Sgl::Clock_ptr ParentClock, bool IsComplex, Sgl::Float A_in, Sgl::Float frequency_in,
               Sgl::Float phase_in) {
  Setup(IsComplex, false, true);
  Init(A_in, frequency_in, phase_in, ParentClock);
  InputParamsReady = true;
  // With no inputs nothing has to arrive first, so these routines emit on each call.
  OutputExecute_ptr = IsComplex ? OutputExecute_complex_no_inputs : OutputExecute_real_no_inputs;
}

DDScos::DDScos(Sgl::Clock_ptr ParentClock) {
  Setup(false, true, true);
  // Amplitude 1 with zero frequency and phase are the same starting values that
  // RecalculateInitials restores.
  Init(1, 0, 0, ParentClock);
  InputParamsReady = false;
  Execute_ptr = InputExecute;
  OutputExecute_ptr = OutputExecute_real;
}

DDScos::DDScos(Sgl::Clock_ptr ParentClock, bool IsComplex) {
  Setup(IsComplex, true, true);
  Init(1, 0, 0, ParentClock);
  InputParamsReady = false;
  Execute_ptr = InputExecute;
  OutputExecute_ptr = IsComplex ? OutputExecute_complex : OutputExecute_real;
}

DDScos::~DDScos() = default;

// Has to run before Init or any setter, because the setters use NoOfInputs to tell whether the
// parameters belong to input lines.
void DDScos::Setup(bool IsComplex, bool WithInputs, bool GroupOutputs) {
  SetName("DDScos", false);
  Sgl::Source::SetNoOfOutputs(IsComplex ? 2 : 1);
  if (IsComplex) {
    kit::DefineOutputs(*this, kit::Channel("out", true));
  } else {
    kit::DefineOutputs(*this, kit::Channel("out", false));
  }
  Sgl::Block::SetNoOfInputs(WithInputs ? 3 : 0, WithInputs);
  if (WithInputs) {
    // These line numbers are also the cases in InputExecute and the indices in
    // RecalculateInitials; the three places have to change together.
    DefineInput("ampl", 0u);
    DefineInput("puls", 1u);
    DefineInput("phase", 2u);
    ClockGroups.AddInputs2Group("all", 0, 2);
  }
  if (GroupOutputs) ClockGroups.AddOutputs2Group("all", 0, static_cast<int32_t>(NoOfOutputs) - 1);
  IsMultiClock = false;
}

void DDScos::Init(Sgl::Float A_in, Sgl::Float frequency_in, Sgl::Float phase_in,
                  Sgl::Clock_ptr ParentClock) {
  A = A_in;
  // Frequency and phase are held in cycles, not radians: pi / 2 radians per sample becomes 0.25.
  // This lets the phase wrap at whole numbers.
  frequency = frequency_in / Sgl::M_PIx2;
  phase = phase_in / Sgl::M_PIx2;
  CurrentPhase = 0;
  RegisterOutputClock(ParentClock, 0);
}

void DDScos::SetAngularFrequency(Sgl::Float omega) {
  if (NoOfInputs != 0) {
    Sgl::LogInfo("Sgl::u::DDScos::SetAngularFrequency")
        << "Cannot change frequency - associated with input" << std::endl;
    return;
  }
  frequency = omega / Sgl::M_PIx2;
}

void DDScos::SetAmplitude(Sgl::Float amplitude) {
  if (NoOfInputs != 0) {
    Sgl::LogInfo("Sgl::u::DDScos::SetAmplitude")
        << "Cannot change amplitude - associated with input" << std::endl;
    return;
  }
  A = amplitude;
}

// Goes back to the defaults and then applies the inputs that are held constant, converting to
// cycles as InputExecute does. CurrentPhase is not reset.
void DDScos::RecalculateInitials() {
  A = 1;
  frequency = 0;
  phase = 0;
  if (!IsUsingConstants) return;
  if (IsConstantInput[0]) A = ConstantInputValues[0];
  if (IsConstantInput[1]) frequency = ConstantInputValues[1] / Sgl::M_PIx2;
  if (IsConstantInput[2]) phase = ConstantInputValues[2] / Sgl::M_PIx2;
}

void DDScos::InputExecute(INPUT_EXECUTE_ARGS) {
  DDScos* self = static_cast<DDScos*>(block);
  // The output routines go by this count, so the three parameters may arrive in any order.
  ++self->NoOfInputsProcessed;
  switch (InputNo) {
    case 0: self->A = value; break;
    case 1: self->frequency = value / Sgl::M_PIx2; break;
    case 2: self->phase = value / Sgl::M_PIx2; break;
    default: break;
  }
}

template <bool complex>
inline void DDScos::EmitAndAdvance(DDScos* self) {
  // The phase offset is added for this sample only and is not accumulated, so a new offset shifts
  // the wave once and does not build up.
  const Sgl::Float a = (self->CurrentPhase + self->phase) * Sgl::M_PIx2;
  self->EmitSample(0, self->A * COS(a));
  if (complex) self->EmitSample(1, self->A * SIN(a));
  // The advance follows the emission, so a new frequency first shows in the next sample, while
  // amplitude and phase act on this one.
  Sgl::Float p = self->CurrentPhase + self->frequency;
  // Wraps to half a cycle either side of zero, which keeps the accumulator small and its precision
  // steady. FMOD keeps the sign of its argument, hence the two branches: 0.7 goes 1.2, 0.2, -0.3
  // and -0.7 goes -1.2, -0.2, 0.3.
  if (p < 0) {
    p = p - 0.5f;
    p = FMOD(p, 1.0f);
    p = p + 0.5f;
  } else if (p > 0) {
    p = p + 0.5f;
    p = FMOD(p, 1.0f);
    p = p - 0.5f;
  }
  self->CurrentPhase = p;
}

bool DDScos::OutputExecute_real(OUTPUT_EXECUTE_ARGS) {
  DDScos* self = static_cast<DDScos*>(source);
  // Waits until all three parameters are counted, so one set of inputs yields one sample.
  if (self->NoOfInputsProcessed <= 2) return false;
  self->InputParamsReady = false;
  // Starts the count for the next sample from its initial value, not necessarily from 0.
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  EmitAndAdvance<false>(self);
  return true;
}

bool DDScos::OutputExecute_complex(OUTPUT_EXECUTE_ARGS) {
  DDScos* self = static_cast<DDScos*>(source);
  if (self->NoOfInputsProcessed <= 2) return false;
  self->InputParamsReady = false;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  EmitAndAdvance<true>(self);
  return true;
}

bool DDScos::OutputExecute_real_no_inputs(OUTPUT_EXECUTE_ARGS) {
  EmitAndAdvance<false>(static_cast<DDScos*>(source));
  return true;
}

bool DDScos::OutputExecute_complex_no_inputs(OUTPUT_EXECUTE_ARGS) {
  EmitAndAdvance<true>(static_cast<DDScos*>(source));
  return true;
}

// ---------------------------------------------------------------------------------------------
// DCO

DCO::DCO(Sgl::Float wo, Sgl::Float d_wo, Sgl::Float freq_alfa, Sgl::Float phase_alfa,
         bool output_current_frequency) {
  SetName("DCO", false);
  SetNoOfInputs(2, false);
  DefineInput("in.freq_err", 0u);
  DefineInput("in.phase_err", 1u);
  if (output_current_frequency) {
    Sgl::Component::SetNoOfOutputs(3, true);
    DefineOutput("freq", 2u);
  } else {
    Sgl::Component::SetNoOfOutputs(2, true);
  }
  kit::DefineOutputs(*this, kit::Channel("out", true));
  ClockGroups.AddInputs2Group("all", 0, 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int32_t>(NoOfOutputs) - 1);

  fo = wo / Sgl::M_PIx2;
  freq_factor = freq_alfa / Sgl::M_PIx2;
  phase_factor = phase_alfa / Sgl::M_PIx2;
  // A negative d_wo switches the limit off: the deviation is wrapped to half a cycle before it is
  // compared, so it cannot reach 1 or -1.
  if (d_wo >= 0) {
    freq_dev_max = d_wo / Sgl::M_PIx2;
    freq_dev_min = (-d_wo) / Sgl::M_PIx2;
  } else {
    freq_dev_max = 1;
    freq_dev_min = -1;
  }
  freq_memo = phase_memo = 0;
  in_freq_err = in_phase_err = 0;
  current_frequ = 0;
  Execute_ptr = output_current_frequency ? InputExecute_with_Freq : InputExecute;
}

DCO::~DCO() = default;

// Returns the current frequency scaled by Fp, after folding it into -0.5 to below 0.5 cycles per
// sample. A sum of 0.75 becomes -0.25, and with Fp = 8000 the result is -2000.
Sgl::Float DCO::GetFrequency(Sgl::Float Fp) {
  Sgl::Float t = fo + freq_memo;
  // One step by the whole number of cycles instead of one cycle at a time: for every finite t
  // the difference is exact, so the result equals the stepwise reduction wherever that one
  // ends; infinite values give NaN instead of never returning.
  if (t < -0.5f || t >= 0.5f) {
    const double whole = std::floor(static_cast<double>(t) + 0.5);
    t = static_cast<Sgl::Float>(static_cast<double>(t) - whole);
  }
  return t * Fp;
}

// Returns true only on the call that completes the input pair and emits the sample;
// InputExecute_with_Freq relies on this to add its third output.
inline bool DCO::Step(DCO* self, uint32_t InputNo, Sgl::Float value) {
  if (InputNo == 0)
    self->in_freq_err = value;
  else
    self->in_phase_err = value;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return false;
  self->NoOfInputsProcessed = 0;

  // Both errors are scaled and added to the stored deviation, so the phase error is integrated
  // along with the frequency error.
  Sgl::Float f = self->in_freq_err * self->freq_factor + self->freq_memo;
  f = self->in_phase_err * self->phase_factor + f;
  // Folds into -0.5 to below 0.5. For example 0.7 becomes -0.3, which a limit of 0.1 then turns
  // into -0.1.
  f = f - FLOOR(f + 0.5f);
  // Wrapped before limited, so a large step can land on the opposite limit.
  if (f > self->freq_dev_max) f = self->freq_dev_max;
  if (f < self->freq_dev_min) f = self->freq_dev_min;
  // The limited value is stored, so the integrator does not run on beyond the limit and can turn
  // back at once.
  self->freq_memo = f;

  // The new deviation enters the phase in this same sample, so a correction is heard without a
  // delay of one step.
  Sgl::Float p = f + self->phase_memo;
  p = self->fo + p;
  // Leaves the phase above -1 and at most 0. 0.3 becomes -0.7, a whole cycle away and therefore
  // the same angle.
  p = p - CEIL(p);
  self->phase_memo = p;
  const Sgl::Float a = p * Sgl::M_PIx2;
  self->EmitSample(0, COS(a));
  self->EmitSample(1, SIN(a));
  return true;
}

void DCO::InputExecute(INPUT_EXECUTE_ARGS) { Step(static_cast<DCO*>(block), InputNo, value); }

void DCO::InputExecute_with_Freq(INPUT_EXECUTE_ARGS) {
  DCO* self = static_cast<DCO*>(block);
  if (!Step(self, InputNo, value)) return;
  Sgl::Float c = self->fo + self->freq_memo;
  // Adding a whole cycle gives the equivalent frequency: -0.6 becomes 0.4 cycles per sample.
  if (c < -0.5f) c = c + 1.0f;
  self->current_frequ = c;
  self->EmitSample(2, c);
}

}  // namespace u
}  // namespace Sgl
