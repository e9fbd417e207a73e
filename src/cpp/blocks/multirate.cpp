// Raw decimator and zero inserter: integer rate changers without filtering.
#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "blocks/multirate.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

// ---------------------------------------------------------------------------------------------
// RawDecimator

RawDecimator::RawDecimator(Sgl::Clock_ptr ParentClock, unsigned int M_in, unsigned int InputsNo)
    : M(1), IsReady(false), InnerCounter(0) {
  SetName("Raw decimator", false);
  // Both a refused count and a count of 0 end up as one line, so State has at least one entry.
  if (!kit::LinesFit("Sgl::u::RawDecimator", InputsNo, 1)) InputsNo = 1;
  if (InputsNo == 0) InputsNo = 1;
  Sgl::Source::SetNoOfOutputs(InputsNo);
  Sgl::Block::SetNoOfInputs(InputsNo, false);
  kit::DefineInputs(*this, kit::NumberedWithAll("in", InputsNo, false, false));
  kit::DefineOutputs(*this, kit::NumberedWithAll("out", InputsNo, false, false));

  // The factor is held signed; a factor of 2^31 or more would turn negative and break the
  // counter's modulo and the derived clock.
  const bool factor_too_large = M_in > static_cast<unsigned int>(INT32_MAX);
  // Falling back to 1 keeps the clock relation below and the modulo in InputExecute valid, even
  // when the constructor then leaves early with an error.
  M = (M_in == 0 || factor_too_large) ? 1 : static_cast<int32_t>(M_in);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  // Declares M input samples for one output sample. This is done before the error returns, so the
  // clock groups exist in those cases too.
  ClockGroups.AddClockRelation("input", "output", 1, M);
  IsMultirate = true;

  if (factor_too_large) {
    Sgl::LogError("Sgl::u::RawDecimator") << "M (=" << M_in << ") must be below 2^31" << std::endl;
    return;
  }
  // Without a parent there is no clock to derive from. The constructor stops before it registers
  // an output clock or sets the execute routines.
  if (ParentClock == nullptr) {
    Sgl::LogError("Sgl::u::RawDecimator") << "Undefined ParentClock" << std::endl;
    return;
  }
  // The output runs on a clock derived from the parent at the ratio 1 to M.
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, 1, M), 0);
  State.assign(InputsNo, 0.0f);
  IsReady = false;
  InnerCounter = 0;
  Execute_ptr = InputExecute;
  OutputExecute_ptr = OutputExecute;
}

// Keeps the first of every M complete input sets and drops the others: with M = 3, sets 0, 3 and 6
// are kept.
void RawDecimator::InputExecute(INPUT_EXECUTE_ARGS) {
  RawDecimator* self = static_cast<RawDecimator*>(block);
  ++self->NoOfInputsProcessed;
  const bool set_complete = self->NoOfInputsProcessed == self->NoOfInputs;
  // State is written in phase 0 only, so the kept set stays unchanged during the M - 1 dropped
  // ones, which gives OutputExecute time to fetch it.
  if (self->InnerCounter == 0) {
    self->State.data()[InputNo] = value;
    if (set_complete) self->IsReady = true;
  }
  if (set_complete) {
    // The phase moves on only after the whole set has arrived; otherwise the lines of one set
    // would fall into different phases.
    self->InnerCounter = (self->InnerCounter + 1) % self->M;
    // Counting restarts from InitialNoOfInputsProcessed, so a set needs NoOfInputs minus that many
    // further calls.
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  }
}

// Returns false, with nothing emitted, until a kept set is complete. Clearing IsReady makes each
// kept set go out once.
bool RawDecimator::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  RawDecimator* self = static_cast<RawDecimator*>(source);
  if (!self->IsReady) return false;
  const Sgl::Float* state = self->State.data();
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) {
    self->EmitSample(k, state[k]);
    self->IsReady = false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Zeroinserter

Zeroinserter::Zeroinserter(Sgl::Clock_ptr ParentClock, unsigned int L_in, bool Hold) {
  Init(false, ParentClock, L_in, Hold);
}

Zeroinserter::Zeroinserter(bool IsInputComplex, Sgl::Clock_ptr ParentClock, unsigned int L_in,
                           bool Hold) {
  Init(IsInputComplex, ParentClock, L_in, Hold);
}

void Zeroinserter::Init(bool IsInputComplex, Sgl::Clock_ptr ParentClock, unsigned int L_in,
                        bool Hold) {
  SetName("Zeroinserter", false);
  const unsigned lines = IsInputComplex ? 2 : 1;
  Sgl::Source::SetNoOfOutputs(lines);
  Sgl::Block::SetNoOfInputs(lines, false);
  // No "in.re" / "out.re" on a real line.
  kit::DefineInputs(*this, kit::Channel("in", IsInputComplex, false));
  kit::DefineOutputs(*this, kit::Channel("out", IsInputComplex, false));
  IsHold = Hold;
  // A factor of 0 would break the modulo in the output routines, so it counts as 1.
  L = L_in == 0 ? 1 : L_in;
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  // The reverse of the decimator's relation: one input sample for L output samples.
  ClockGroups.AddClockRelation("input", "output", L, 1);
  IsMultirate = true;

  // IsInputReady marks a sample in tempInput that has not been fetched yet; IsReady lets the
  // output routine run through its L samples.
  IsInputReady = IsReady = false;
  InnerCounter = 0;
  tempInput_re = tempInput_im = 0.0f;
  State_re = State_im = 0.0f;
  if (ParentClock == nullptr) {
    Sgl::LogError("Sgl::u::Zeroinserter") << "Undefined ParentClock" << std::endl;
    return;
  }
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, L, 1), 0);
  if (IsInputComplex) {
    Execute_ptr = InputExecute_cplx;
    OutputExecute_ptr = OutputExecute_cplx;
  } else {
    Execute_ptr = InputExecute_real;
    OutputExecute_ptr = OutputExecute_real;
  }
}

void Zeroinserter::InputExecute_real(INPUT_EXECUTE_ARGS) {
  Zeroinserter* self = static_cast<Zeroinserter*>(block);
  // The sample goes to tempInput and not to State, so that an arrival in mid-group does not alter
  // the value being repeated there.
  self->tempInput_re = value;
  self->IsInputReady = true;
  self->IsReady = true;
}

void Zeroinserter::InputExecute_cplx(INPUT_EXECUTE_ARGS) {
  Zeroinserter* self = static_cast<Zeroinserter*>(block);
  // Neither flag is raised until both parts are in, so the output routine cannot start on half a
  // sample.
  if (!kit::TakePairLine(self->tempInput_re, self->tempInput_im, self->NoOfInputsProcessed, 2,
                         InputNo, value, self->InitialNoOfInputsProcessed))
    return;
  self->IsInputReady = true;
  self->IsReady = true;
}

// Emits one input as L output samples. For L = 3 and input 5 that is 5, 0, 0, or 5, 5, 5 with
// IsHold set.
bool Zeroinserter::OutputExecute_real(OUTPUT_EXECUTE_ARGS) {
  Zeroinserter* self = static_cast<Zeroinserter*>(source);
  if (!self->IsReady) return false;
  if (self->InnerCounter == 0) {
    // A new group must start from a fresh input; false tells the caller that no sample was
    // produced.
    if (!self->IsInputReady) return false;
    self->State_re = self->tempInput_re;
    self->IsInputReady = false;
    self->EmitSample(0, self->State_re);
    // Clearing State after the first sample lets the other branch emit it unconditionally, as
    // zeros or as the held value.
    if (!self->IsHold) self->State_re = 0.0f;
  } else {
    self->EmitSample(0, self->State_re);
  }
  self->InnerCounter = (self->InnerCounter + 1) % self->L;
  // After L samples the output is blocked again until an input routine raises the flag.
  if (self->InnerCounter == 0) self->IsReady = false;
  return true;
}

bool Zeroinserter::OutputExecute_cplx(OUTPUT_EXECUTE_ARGS) {
  Zeroinserter* self = static_cast<Zeroinserter*>(source);
  if (!self->IsReady) return false;
  if (self->InnerCounter == 0) {
    if (!self->IsInputReady) return false;
    self->State_re = self->tempInput_re;
    self->State_im = self->tempInput_im;
    self->IsInputReady = false;
    self->EmitSample(0, self->State_re);
    self->EmitSample(1, self->State_im);
    // Both parts have to be cleared together, or the stuffed samples would keep one part of the
    // input.
    if (!self->IsHold) self->State_re = self->State_im = 0.0f;
  } else {
    self->EmitSample(0, self->State_re);
    self->EmitSample(1, self->State_im);
  }
  // Advances once per complex sample, not once per line, so L counts pairs.
  self->InnerCounter = (self->InnerCounter + 1) % self->L;
  if (self->InnerCounter == 0) self->IsReady = false;
  return true;
}

}  // namespace u
}  // namespace Sgl
