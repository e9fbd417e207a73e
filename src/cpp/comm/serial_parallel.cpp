// Serial-to-parallel and parallel-to-serial converters.
#include "comm/serial_parallel.h"

#include <cstdint>
#include <string>

#include "../blocks/block_util.h"

namespace Sgl {
namespace u {

using blocks_detail::Numbered;

namespace {

// Line counts and factors are held signed (and N·n lines are allocated), so both must be at
// least 1 and their product must stay below 2^31; the derived clock needs the input clock.
bool SizesUsable(const char* source, const Sgl::Clock_ptr& InputClock, const char* factor_name,
                 unsigned int factor, unsigned int lines) {
  if (InputClock == nullptr) {
    Sgl::LogError(source) << "Undefined InputClock" << std::endl;
    return false;
  }
  if (factor == 0) {
    Sgl::LogError(source) << factor_name << " must be at least 1" << std::endl;
    return false;
  }
  if (lines == 0) {
    Sgl::LogError(source) << "NoOfLinesPerInput must be at least 1" << std::endl;
    return false;
  }
  const uint64_t total = static_cast<uint64_t>(factor) * lines;
  if (total > static_cast<uint64_t>(INT32_MAX)) {
    Sgl::LogError(source) << factor_name << " * NoOfLinesPerInput (=" << total
                          << ") must be below 2^31" << std::endl;
    return false;
  }
  return true;
}

// Input lines a refused converter keeps, so that its feeder can still be connected.
unsigned int RefusedLines(unsigned int lines) {
  return lines > static_cast<unsigned int>(INT32_MAX) ? 0 : lines;
}

std::string Indexed(const char* stem, unsigned k, unsigned l) {
  return Numbered(stem, k) + "[" + std::to_string(l) + "]";
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Serial2Parallel

Serial2Parallel::Serial2Parallel(const Sgl::Clock_ptr& InputClock,
                                 const unsigned int& NoOfParallelOutputs,
                                 const unsigned int& NoOfLinesPerInput,
                                 const Sgl::Float_vector& first_output_vector)
    : no_of_parallel_outputs(0), output_ready(false), current_cycle_no(0) {
  SetName("Serial2Parallel", false);
  Execute_ptr = InputExecute;
  const unsigned int N = NoOfParallelOutputs;
  const bool usable =
      SizesUsable("Sgl::u::Serial2Parallel", InputClock, "NoOfParallelOutputs", N, NoOfLinesPerInput);
  const unsigned int n = usable ? NoOfLinesPerInput : RefusedLines(NoOfLinesPerInput);

  Sgl::Block::SetNoOfInputs(n, false);
  std::vector<unsigned> in_lines;
  if (n > 0) DefineInput("in.re", 0u);
  if (n > 1) DefineInput("in.im", 1u);
  for (unsigned k = 1; k <= n; ++k) {
    DefineInput(Numbered("in", k), k - 1);
    in_lines.push_back(k - 1);
  }
  DefineInput("in", in_lines);

  if (!usable) {
    Sgl::Source::SetNoOfOutputs(0);
    Execute_ptr = InputExecute_refused;
    if (n > 0) ClockGroups.AddInput2Group("input", Input("in"));
    return;
  }

  const unsigned int total = N * n;
  Sgl::Source::SetNoOfOutputs(total);
  std::vector<unsigned> out_lines;
  for (unsigned j = 0; j < total; ++j) out_lines.push_back(j);
  DefineOutput("out", out_lines);
  for (unsigned k = 1; k <= N; ++k) {
    const unsigned first = n * (k - 1);
    std::vector<unsigned> group;
    for (unsigned l = 1; l <= n; ++l) {
      DefineOutput(Indexed("out", k, l), first + l - 1);
      group.push_back(first + l - 1);
    }
    DefineOutput(Numbered("out", k, ".re"), first);
    if (n > 1) DefineOutput(Numbered("out", k, ".im"), first + 1);
    DefineOutput(Numbered("out", k), group);
  }

  OutputExecute_ptr = OutputExecute;
  IsMultiClock = false;
  Sgl::Clock_ptr OutputClock = Sgl::Clock::GetClock(InputClock, 1, N);
  RegisterOutputClock(OutputClock, 0);
  int64_t L = 1, M = 1;
  IsMultirate = GetMultirateFactorsFromClocks(InputClock, OutputClock, L, M, false);

  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", L, M);

  no_of_parallel_outputs = static_cast<int32_t>(N);
  inputs.reserve(static_cast<size_t>(N + 1) * n);
  inputs.assign(total, 0.0f);
  output_ready = N != 1;
  if (first_output_vector.size() == total) {
    outputs = first_output_vector;
  } else {
    outputs.assign(total, 0.0f);
    if (!first_output_vector.empty())
      Sgl::LogError("Sgl::u::Serial2Parallel") << "Wrong size of first_output_vector" << std::endl;
  }
  current_cycle_no = 0;
}

Serial2Parallel::~Serial2Parallel() {}

void Serial2Parallel::InputExecute(INPUT_EXECUTE_ARGS) {
  Serial2Parallel* self = static_cast<Serial2Parallel*>(block);
  const uint32_t n = self->NoOfInputs;
  self->inputs[InputNo + static_cast<uint32_t>(self->current_cycle_no) * n] = value;
  if (++self->NoOfInputsProcessed < n) return;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  if (++self->current_cycle_no < self->no_of_parallel_outputs) return;
  // Same size, so the copy reuses the storage of `outputs`.
  self->outputs = self->inputs;
  self->current_cycle_no = 0;
  self->output_ready = true;
}

void Serial2Parallel::InputExecute_refused(INPUT_EXECUTE_ARGS) {}

bool Serial2Parallel::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  Serial2Parallel* self = static_cast<Serial2Parallel*>(source);
  if (!self->output_ready) return false;
  for (uint32_t j = 0; j < self->NoOfOutputs; ++j) SGL_EMIT(self, j, self->outputs[j]);
  self->output_ready = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Parallel2Serial

Parallel2Serial::Parallel2Serial(const Sgl::Clock_ptr& InputClock,
                                 const unsigned int& NoOfParallelInputs,
                                 const unsigned int& NoOfLinesPerInput, const bool& reversed_order)
    : no_of_parallel_inputs(0), ready(false), no_of_first_output_sample_lines_ready(0),
      current_out(0) {
  SetName("Parallel2Serial", false);
  Execute_ptr = InputExecute;
  const unsigned int P = NoOfParallelInputs;
  const bool usable =
      SizesUsable("Sgl::u::Parallel2Serial", InputClock, "NoOfParallelInputs", P, NoOfLinesPerInput);
  const unsigned int n = NoOfLinesPerInput;

  if (!usable) {
    // Input lines of one sample (none when even that is too many); nothing is ever emitted.
    const unsigned int kept = RefusedLines(n);
    Sgl::Source::SetNoOfOutputs(0);
    Sgl::Block::SetNoOfInputs(kept, false);
    std::vector<unsigned> lines;
    for (unsigned l = 0; l < kept; ++l) lines.push_back(l);
    DefineInput("in", lines);
    if (kept > 0) ClockGroups.AddInput2Group("input", Input("in"));
    Execute_ptr = InputExecute_refused;
    return;
  }

  Sgl::Source::SetNoOfOutputs(n);
  std::vector<unsigned> out_lines;
  DefineOutput("out.re", 0u);
  if (n > 1) DefineOutput("out.im", 1u);
  for (unsigned l = 1; l <= n; ++l) {
    DefineOutput(Numbered("out", l), l - 1);
    out_lines.push_back(l - 1);
  }
  DefineOutput("out", out_lines);

  const unsigned int total = P * n;
  Sgl::Block::SetNoOfInputs(total, false);
  // Parallel input k feeds group q(k); group 0 is emitted first.
  auto group_of = [P, reversed_order](unsigned k) { return reversed_order ? P - k : k - 1; };
  std::vector<unsigned> in_lines;
  for (unsigned k = 1; k <= P; ++k)
    for (unsigned l = 0; l < n; ++l) in_lines.push_back(group_of(k) * n + l);
  DefineInput("in", in_lines);
  for (unsigned k = 1; k <= P; ++k) {
    const unsigned first = group_of(k) * n;
    std::vector<unsigned> group;
    for (unsigned l = 1; l <= n; ++l) {
      DefineInput(Indexed("in", k, l), first + l - 1);
      group.push_back(first + l - 1);
    }
    DefineInput(Numbered("in", k, ".re"), first);
    if (n > 1) DefineInput(Numbered("in", k, ".im"), first + 1);
    DefineInput(Numbered("in", k), group);
  }

  OutputExecute_ptr = OutputExecute;
  IsMultiClock = false;
  Sgl::Clock_ptr OutputClock = Sgl::Clock::GetClock(InputClock, P, 1);
  RegisterOutputClock(OutputClock, 0);
  int64_t L = 1, M = 1;
  IsMultirate = GetMultirateFactorsFromClocks(InputClock, OutputClock, L, M, false);

  ClockGroups.AddInput2Group("input", Input("in"));
  ClockGroups.AddOutput2Group("output", Output("out"));
  ClockGroups.AddClockRelation("input", "output", L, M);

  no_of_parallel_inputs = static_cast<int32_t>(P);
  inputs.assign(total, 0.0f);
  ready = false;
  no_of_first_output_sample_lines_ready = 0;
  current_out = 0;
}

Parallel2Serial::~Parallel2Serial() {}

void Parallel2Serial::InputExecute(INPUT_EXECUTE_ARGS) {
  Parallel2Serial* self = static_cast<Parallel2Serial*>(block);
  const uint32_t n = self->NoOfOutputs;
  self->inputs[InputNo] = value;
  ++self->NoOfInputsProcessed;
  if (InputNo < n && ++self->no_of_first_output_sample_lines_ready == n) {
    self->no_of_first_output_sample_lines_ready = 0;
    self->ready = true;
  }
  if (self->NoOfInputsProcessed >= self->NoOfInputs)
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

void Parallel2Serial::InputExecute_refused(INPUT_EXECUTE_ARGS) {}

bool Parallel2Serial::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  Parallel2Serial* self = static_cast<Parallel2Serial*>(source);
  if (!self->ready) return false;
  const uint32_t n = self->NoOfOutputs;
  const uint32_t first = static_cast<uint32_t>(self->current_out) * n;
  for (uint32_t l = 0; l < n; ++l) SGL_EMIT(self, l, self->inputs[first + l]);
  self->current_out = (self->current_out + 1) % self->no_of_parallel_inputs;
  if (self->current_out == 0) self->ready = false;
  return true;
}

}  // namespace u
}  // namespace Sgl
