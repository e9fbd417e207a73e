// Raw decimator and zero inserter: integer rate changers without filtering.
#include "Sgl_clocks.h"
#include "block_util.h"
#include "blocks/multirate.h"

namespace Sgl {
namespace u {

using blocks_detail::Numbered;

// ---------------------------------------------------------------------------------------------
// RawDecimator

RawDecimator::RawDecimator(Sgl::Clock_ptr ParentClock, unsigned int M_in, unsigned int InputsNo)
    : M(1), IsReady(false), InnerCounter(0), State(nullptr) {
  SetName("Raw decimator", false);
  if (InputsNo == 0) InputsNo = 1;
  Sgl::Source::SetNoOfOutputs(InputsNo);
  Sgl::Block::SetNoOfInputs(InputsNo, false);
  std::vector<unsigned> lines;
  for (unsigned k = 1; k <= InputsNo; ++k) {
    DefineInput(Numbered("in", k), k - 1);
    DefineOutput(Numbered("out", k), k - 1);
    lines.push_back(k - 1);
  }
  DefineInput("in", lines);
  DefineOutput("out", lines);

  // The factor is held signed; a factor of 2^31 or more would turn negative and break the
  // counter's modulo and the derived clock.
  const bool factor_too_large = M_in > static_cast<unsigned int>(INT32_MAX);
  M = (M_in == 0 || factor_too_large) ? 1 : static_cast<int32_t>(M_in);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", 1, M);
  IsMultirate = true;

  if (factor_too_large) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::RawDecimator" << Sgl::e::LogMode::second
             << "M (=" << M_in << ") must be below 2^31" << std::endl;
    return;
  }
  if (ParentClock == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::RawDecimator" << Sgl::e::LogMode::second
             << "Undefined ParentClock" << std::endl;
    return;
  }
  RegisterOutputClock(Sgl::Clock::GetClock(ParentClock, 1, M), 0);
  State = new Sgl::Float[InputsNo]();
  IsReady = false;
  InnerCounter = 0;
  Execute_ptr = InputExecute;
  OutputExecute_ptr = OutputExecute;
}

RawDecimator::~RawDecimator() {
  delete[] State;
  State = nullptr;
}

void RawDecimator::InputExecute(INPUT_EXECUTE_ARGS) {
  RawDecimator* self = static_cast<RawDecimator*>(block);
  ++self->NoOfInputsProcessed;
  const bool set_complete = self->NoOfInputsProcessed == self->NoOfInputs;
  if (self->InnerCounter == 0) {
    self->State[InputNo] = value;
    if (set_complete) self->IsReady = true;
  }
  if (set_complete) {
    self->InnerCounter = (self->InnerCounter + 1) % self->M;
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  }
}

bool RawDecimator::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  RawDecimator* self = static_cast<RawDecimator*>(source);
  if (!self->IsReady) return false;
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) {
    SGL_EMIT(self, k, self->State[k]);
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

Zeroinserter::~Zeroinserter() {}

void Zeroinserter::Init(bool IsInputComplex, Sgl::Clock_ptr ParentClock, unsigned int L_in,
                        bool Hold) {
  SetName("Zeroinserter", false);
  if (IsInputComplex) {
    Sgl::Source::SetNoOfOutputs(2);
    Sgl::Block::SetNoOfInputs(2, false);
    blocks_detail::DefineComplexInputPorts(*this);
    blocks_detail::DefineComplexOutputPorts(*this);
  } else {
    Sgl::Source::SetNoOfOutputs(1);
    Sgl::Block::SetNoOfInputs(1, false);
    DefineInput("in", 0u);
    DefineOutput("out", 0u);
  }
  IsHold = Hold;
  L = L_in == 0 ? 1 : L_in;
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", L, 1);
  IsMultirate = true;

  IsInputReady = IsReady = false;
  InnerCounter = 0;
  tempInput_re = tempInput_im = 0.0f;
  State_re = State_im = 0.0f;
  if (ParentClock == nullptr) {
    Sgl::log << Sgl::e::LogMode::Error << "Sgl::u::Zeroinserter" << Sgl::e::LogMode::second
             << "Undefined ParentClock" << std::endl;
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
  self->tempInput_re = value;
  self->IsInputReady = true;
  self->IsReady = true;
}

void Zeroinserter::InputExecute_cplx(INPUT_EXECUTE_ARGS) {
  Zeroinserter* self = static_cast<Zeroinserter*>(block);
  if (InputNo == 0)
    self->tempInput_re = value;
  else
    self->tempInput_im = value;
  if (++self->NoOfInputsProcessed < 2) return;
  self->IsInputReady = true;
  self->IsReady = true;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

bool Zeroinserter::OutputExecute_real(OUTPUT_EXECUTE_ARGS) {
  Zeroinserter* self = static_cast<Zeroinserter*>(source);
  if (!self->IsReady) return false;
  if (self->InnerCounter == 0) {
    if (!self->IsInputReady) return false;
    self->State_re = self->tempInput_re;
    self->IsInputReady = false;
    SGL_EMIT(self, 0, self->State_re);
    if (!self->IsHold) self->State_re = 0.0f;
  } else {
    SGL_EMIT(self, 0, self->State_re);
  }
  self->InnerCounter = (self->InnerCounter + 1) % self->L;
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
    SGL_EMIT(self, 0, self->State_re);
    SGL_EMIT(self, 1, self->State_im);
    if (!self->IsHold) self->State_re = self->State_im = 0.0f;
  } else {
    SGL_EMIT(self, 0, self->State_re);
    SGL_EMIT(self, 1, self->State_im);
  }
  self->InnerCounter = (self->InnerCounter + 1) % self->L;
  if (self->InnerCounter == 0) self->IsReady = false;
  return true;
}

}  // namespace u
}  // namespace Sgl
