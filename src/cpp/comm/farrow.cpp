// Farrow fractional-delay interpolator.
#include <algorithm>

#include "comm_util.h"

namespace Sgl {
namespace u {

Farrow::Farrow(const bool& IsComplex, const std::vector<Sgl::Float_vector>& Farrow_coefs_in,
               const Sgl::Clock_ptr& InputClock, const Sgl::Clock_ptr& OutputClock)
    : N_FSD(0), Farrow_len(0), currentOutput(), epsilon(0.0f), InputSampleReady(true),
      DelayReady(true), IsComplexInput(IsComplex) {
  const char* const where = "Sgl::u::Farrow";
  SetName("Farrow", false);
  if (IsComplex) {
    Sgl::Source::SetNoOfOutputs(2);
    Sgl::Block::SetNoOfInputs(3, false);
    IsMultiClock = false;
    comm_detail::DefineComplexInputPorts(*this);
    DefineInput("eps", 2u);
    comm_detail::DefineComplexOutputPorts(*this);
  } else {
    Sgl::Source::SetNoOfOutputs(1);
    Sgl::Block::SetNoOfInputs(2, false);
    IsMultiClock = false;
    DefineInput("in", 0u);
    DefineInput("in.re", 0u);
    DefineInput("eps", 1u);
    DefineOutput("out", 0u);
    DefineOutput("out.re", 0u);
  }

  if (InputClock == nullptr) {
    Sgl::LogError(where) << "Undefined InputClock (AutoUpdate not implemented yet)" << std::endl;
    return;
  }
  if (OutputClock == nullptr) {
    Sgl::LogError(where) << "Undefined OutputClock" << std::endl;
    Execute_ptr = InputExecute_drop;
    return;
  }
  bool matrix_ok = !Farrow_coefs_in.empty() && !Farrow_coefs_in[0].empty();
  if (!matrix_ok) {
    Sgl::LogError(where) << "Empty coefficient matrix" << std::endl;
  } else {
    for (size_t k = 1; k < Farrow_coefs_in.size(); ++k) {
      if (Farrow_coefs_in[k].size() == Farrow_coefs_in[0].size()) continue;
      Sgl::LogError(where) << "Row " << k << " of the coefficient matrix has "
                           << Farrow_coefs_in[k].size() << " values, row 0 has "
                           << Farrow_coefs_in[0].size() << std::endl;
      matrix_ok = false;
      break;
    }
  }

  if (matrix_ok) {
    RegisterForNotification(InputClock);
    if (OutputClock != InputClock) RegisterForNotification(OutputClock);
  }
  RegisterOutputClock(OutputClock, 0);
  int64_t L = 1, M = 1;
  IsMultirate = GetMultirateFactorsFromClocks(InputClock, OutputClock, L, M, false);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddInput2Group("output", Input("eps"));
  ClockGroups.AddClockRelation("input", "output", L, M);

  if (!matrix_ok) {
    // Keeps the diagram running: inputs are dropped, every output cycle gives 0.0.
    Execute_ptr = InputExecute_drop;
    OutputExecute_ptr = OutputExecute_zeros;
    return;
  }

  N_FSD = Farrow_coefs_in.size();
  if (IsComplex) {
    Cplx_Buffer.assign(N_FSD, Sgl::Complex());
    Execute_ptr = InputExecute_cplx;
  } else {
    Real_Buffer.assign(N_FSD, 0.0f);
    Execute_ptr = InputExecute_real;
  }
  Farrow_len = Farrow_coefs_in[0].size();
  Farrow_coefs.assign(Farrow_len, Sgl::Float_vector(N_FSD, 0.0f));
  for (uint64_t p = 0; p < Farrow_len; ++p)
    for (uint64_t k = 0; k < N_FSD; ++k) Farrow_coefs[p][k] = Farrow_coefs_in[k][p];

  InputSampleReady = true;
  DelayReady = true;
  OutputExecute_ptr = OutputExecute;
}

Farrow::~Farrow() {}

void Farrow::Notify(Sgl::Clock_ptr clock) {
  if (clock == InputClocks[0]) {
    // Oldest sample out; the last slot keeps its value until the new sample arrives.
    if (IsComplexInput)
      std::copy(Cplx_Buffer.begin() + 1, Cplx_Buffer.end(), Cplx_Buffer.begin());
    else
      std::copy(Real_Buffer.begin() + 1, Real_Buffer.end(), Real_Buffer.begin());
    InputSampleReady = false;
  }
  if (clock == InputClocks[NoOfInputs - 1]) DelayReady = false;
}

void Farrow::InputExecute_real(INPUT_EXECUTE_ARGS) {
  Farrow* self = static_cast<Farrow*>(block);
  if (InputNo == 0) {
    self->Real_Buffer.back() = value;
    self->InputSampleReady = true;
  } else {
    self->epsilon = value;
    self->DelayReady = true;
  }
}

void Farrow::InputExecute_cplx(INPUT_EXECUTE_ARGS) {
  Farrow* self = static_cast<Farrow*>(block);
  if (InputNo < self->NoOfOutputs) {
    if (InputNo == 0)
      self->Cplx_Buffer.back().re = value;
    else
      self->Cplx_Buffer.back().im = value;
    if (++self->NoOfInputsProcessed == 2) {
      self->InputSampleReady = true;
      self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
    }
  } else {
    self->epsilon = value;
    self->DelayReady = true;
  }
}

void Farrow::CalculateOutputSample_real() {
  const Sgl::Float* x_newest = Real_Buffer.data() + (N_FSD - 1);
  Sgl::Float y = 0.0f;
  for (uint64_t p = 0; p < Farrow_len; ++p) {
    y = epsilon * y;
    const Sgl::Float* c = Farrow_coefs[p].data();
    Sgl::Float s = 0.0f;
    for (uint64_t k = 0; k < N_FSD; ++k) s += c[k] * x_newest[-static_cast<int64_t>(k)];
    y += s;
  }
  currentOutput.re = y;
}

void Farrow::CalculateOutputSample_cplx() {
  const Sgl::Complex* x_newest = Cplx_Buffer.data() + (N_FSD - 1);
  Sgl::Complex y(0.0f, 0.0f);
  for (uint64_t p = 0; p < Farrow_len; ++p) {
    y.multiply_by(epsilon);
    const Sgl::Float* c = Farrow_coefs[p].data();
    Sgl::Complex s(0.0f, 0.0f);
    for (uint64_t k = 0; k < N_FSD; ++k) {
      Sgl::Complex term = x_newest[-static_cast<int64_t>(k)];
      term.multiply_by(c[k]);
      s.add(term);
    }
    y.add(s);
  }
  currentOutput = y;
}

bool Farrow::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  Farrow* self = static_cast<Farrow*>(source);
  if (clock != self->OutputClocks[0]) {
    Sgl::LogError("Sgl::u::Farrow::OutputExecute")
        << (clock == self->InputClocks[0] ? "WARNING: InputClock not expected !!!"
                                          : "WARNING: Unexpected clock called !!!")
        << std::endl;
    return true;
  }
  if (!self->InputSampleReady || !self->DelayReady) return false;
  if (self->IsComplexInput) {
    self->CalculateOutputSample_cplx();
    self->EmitSample(0, self->currentOutput.re);
    self->EmitSample(1, self->currentOutput.im);
  } else {
    self->CalculateOutputSample_real();
    self->EmitSample(0, self->currentOutput.re);
  }
  return true;
}

void Farrow::InputExecute_drop(INPUT_EXECUTE_ARGS) {}

bool Farrow::OutputExecute_zeros(OUTPUT_EXECUTE_ARGS) {
  Farrow* self = static_cast<Farrow*>(source);
  for (uint32_t k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
  return true;
}

}  // namespace u
}  // namespace Sgl
