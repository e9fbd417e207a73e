// Farrow fractional-delay interpolator.
#include <algorithm>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "comm/farrow.h"
#include "kit/block_kit.h"
#include "kit/kernels.h"

namespace Sgl {
namespace u {

// Evaluates a fractionally delayed output sample from a short line of past input samples, with
// filter coefficients that are polynomials in the delay. Samples and delay values arrive through
// the input handlers, which raise InputSampleReady and DelayReady; Notify lowers these flags at a
// clock tick and shifts the delay line. OutputExecute emits nothing until both flags are up, then
// computes currentOutput and sends it. With an unusable coefficient matrix the constructor
// installs handlers that discard input and emit zeros, and leaves the buffers empty.
Farrow::Farrow(const bool& IsComplex, const std::vector<Sgl::Float_vector>& Farrow_coefs_in,
               const Sgl::Clock_ptr& InputClock, const Sgl::Clock_ptr& OutputClock)
    : N_FSD(0),
      Farrow_len(0),
      currentOutput(),
      epsilon(0.0f),
      InputSampleReady(true),
      DelayReady(true),
      IsComplexInput(IsComplex) {
  const char* const where = "Sgl::u::Farrow";
  SetName("Farrow", false);
  const unsigned lines = IsComplex ? 2 : 1;
  Sgl::Source::SetNoOfOutputs(lines);
  Sgl::Block::SetNoOfInputs(lines + 1, false);
  IsMultiClock = false;
  kit::PortList inputs = kit::Channel("in", IsComplex);
  inputs.push_back({"eps", lines, 1});
  kit::DefineInputs(*this, inputs);
  kit::DefineOutputs(*this, kit::Channel("out", IsComplex));

  if (InputClock == nullptr) {
    Sgl::LogError(where) << "Undefined InputClock (AutoUpdate not implemented yet)" << std::endl;
    return;
  }
  if (OutputClock == nullptr) {
    Sgl::LogError(where) << "Undefined OutputClock" << std::endl;
    Execute_ptr = InputExecute_drop;
    return;
  }
  // Row 0 fixes the width that the other rows must match. The transposition below reads every row
  // up to that width, so a shorter row would be read past its end.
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

  // Notify takes end() - 1 of the sample buffer, which is invalid on an empty vector. The buffers
  // stay empty without a usable matrix, so the block then asks for no notifications.
  if (matrix_ok) {
    RegisterForNotification(InputClock);
    // A clock shared by both sides is registered once, because each Notify for it shifts the delay
    // line.
    if (OutputClock != InputClock) RegisterForNotification(OutputClock);
  }
  RegisterOutputClock(OutputClock, 0);
  int64_t L = 1, M = 1;
  IsMultirate = GetMultirateFactorsFromClocks(InputClock, OutputClock, L, M, false);
  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  // The delay belongs to the output side: one value is expected per output sample, not per input
  // sample.
  ClockGroups.AddInput2Group("output", Input("eps"));
  ClockGroups.AddClockRelation("input", "output", L, M);

  if (!matrix_ok) {
    // Keeps the diagram running: inputs are dropped, every output cycle gives 0.0.
    Execute_ptr = InputExecute_drop;
    OutputExecute_ptr = OutputExecute_zeros;
    return;
  }

  // Rows of the incoming matrix are filter taps, so their number is also the length of the delay
  // line; columns are powers of the delay.
  N_FSD = Farrow_coefs_in.size();
  if (IsComplex) {
    Cplx_Buffer.assign(N_FSD, Sgl::Complex());
    Execute_ptr = InputExecute_cplx;
  } else {
    Real_Buffer.assign(N_FSD, 0.0f);
    Execute_ptr = InputExecute_real;
  }
  Farrow_len = Farrow_coefs_in[0].size();
  // Stored transposed, one vector per column, so that a column's taps lie side by side for the
  // sums. A matrix of 4 rows and 3 columns becomes 3 vectors of 4 values.
  Farrow_coefs.assign(Farrow_len, Sgl::Float_vector(N_FSD, 0.0f));
  for (uint64_t p = 0; p < Farrow_len; ++p)
    for (uint64_t k = 0; k < N_FSD; ++k) Farrow_coefs[p][k] = Farrow_coefs_in[k][p];

  // Both flags start raised, so an output requested before any tick is computed from the zeroed
  // buffer and a delay of 0.
  InputSampleReady = true;
  DelayReady = true;
  OutputExecute_ptr = OutputExecute;
}

Farrow::~Farrow() {}

void Farrow::Notify(Sgl::Clock_ptr clock) {
  // Slots move up by one: a, b, c becomes a, a, b. The ranges overlap, so the copy has to run from
  // the back; a forward copy would spread the first value over the buffer.
  if (clock == InputClocks[0]) {
    // Oldest sample out; the newest slot keeps its value until the new sample arrives.
    if (IsComplexInput)
      std::copy_backward(Cplx_Buffer.begin(), Cplx_Buffer.end() - 1, Cplx_Buffer.end());
    else
      std::copy_backward(Real_Buffer.begin(), Real_Buffer.end() - 1, Real_Buffer.end());
    InputSampleReady = false;
  }
  // A separate test rather than an else, since one clock may drive both the samples and the delay,
  // and then both flags must drop.
  if (clock == InputClocks[NoOfInputs - 1]) DelayReady = false;
}

void Farrow::InputExecute_real(INPUT_EXECUTE_ARGS) {
  Farrow* self = static_cast<Farrow*>(block);
  if (InputNo == 0) {
    self->Real_Buffer[0] = value;
    self->InputSampleReady = true;
  } else {
    self->epsilon = value;
    self->DelayReady = true;
  }
}

void Farrow::InputExecute_cplx(INPUT_EXECUTE_ARGS) {
  Farrow* self = static_cast<Farrow*>(block);
  if (InputNo < self->NoOfOutputs) {
    // Signal lines equal output lines in number, so a smaller InputNo is part of a sample. The
    // flag rises only when both parts have arrived, which keeps half a sample out of the sum.
    if (kit::TakePairLine(self->Cplx_Buffer[0], self->NoOfInputsProcessed, 2, InputNo, value))
      self->InputSampleReady = true;
  } else {
    self->epsilon = value;
    self->DelayReady = true;
  }
}

// Horner over the columns; each column is the FIR sum over x(n), x(n-1), ... (buffer slots
// 0, 1, ...), a polyphase sum with a single phase. Real samples: two columns at a time over the
// same samples, each with the bits of its sum alone.
void Farrow::CalculateOutputSample_real() {
  const Sgl::Float* x = Real_Buffer.data();
  const uint32_t taps = static_cast<uint32_t>(N_FSD);
  Sgl::Float y = 0.0f;
  uint64_t p = 0;
  // Column 0 belongs to the highest power. With column sums 2, 3, 4 and a delay of 0.5, the loop
  // gives 2, then 0.5 * 2 + 3 = 4, and the odd last column below gives 0.5 * 4 + 4 = 6.
  for (; p + 2 <= Farrow_len; p += 2) {
    Sgl::Float ya, yb;
    kit::PhaseSumPair(x, Farrow_coefs[p].data(), Farrow_coefs[p + 1].data(), taps, ya, yb);
    y = epsilon * y;
    y += ya;
    y = epsilon * y;
    y += yb;
  }
  if (p < Farrow_len) {
    y = epsilon * y;
    y += kit::PhaseSum(x, Farrow_coefs[p].data(), 0, 1, taps);
  }
  currentOutput.re = y;
}

void Farrow::CalculateOutputSample_cplx() {
  const Sgl::Complex* x = Cplx_Buffer.data();
  const uint32_t taps = static_cast<uint32_t>(N_FSD);
  Sgl::Complex y(0.0f, 0.0f);
  for (uint64_t p = 0; p < Farrow_len; ++p) {
    // Scaling comes before adding, so the last column is left unscaled as the constant term.
    y.multiply_by(epsilon);
    y.add(kit::PhaseSum(x, Farrow_coefs[p].data(), 0, 1, taps));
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
  // The flags are tested but not cleared here; that is left to Notify. Several output cycles can
  // therefore use the same samples, each with a new delay.
  if (!self->InputSampleReady || !self->DelayReady) return false;
  if (self->IsComplexInput) {
    self->CalculateOutputSample_cplx();
    self->EmitPair(self->currentOutput);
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
