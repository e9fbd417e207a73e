// Serial-to-parallel and parallel-to-serial converters.
#include "comm/serial_parallel.h"

#include <cstdint>
#include <string>

#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

using kit::Numbered;

namespace {

// Line counts and factors are held signed (and N·n lines are allocated), so both must be at
// least 1 and their product must stay below 2^31; the derived clock needs the input clock.
bool SizesUsable(const char* source, const Sgl::Clock_ptr& InputClock, const char* factor_name,
                 unsigned int factor, unsigned int lines) {
  // Tested first because the constructors derive their output clock from this one.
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
  // Multiplied in 64 bits: 65536 * 65536 would wrap to 0 in 32 bits and pass the limit below. The
  // constructors repeat the product in unsigned int and rely on this bound.
  const uint64_t total = static_cast<uint64_t>(factor) * lines;
  if (total > static_cast<uint64_t>(INT32_MAX)) {
    Sgl::LogError(source) << factor_name << " * NoOfLinesPerInput (=" << total
                          << ") must be below 2^31" << std::endl;
    return false;
  }
  // A refused converter keeps the lines of one sample (see RefusedLines).
  return kit::LinesFit(source, total, lines > MaxNoOfLines ? 0 : lines);
}

// Input lines a refused converter keeps, so that its feeder can still be connected.
unsigned int RefusedLines(unsigned int lines) { return lines > MaxNoOfLines ? 0 : lines; }

// Builds names for a line l within sample k, both counted from 1 by the caller.
std::string Indexed(const char* stem, unsigned k, unsigned l) {
  return Numbered(stem, k) + "[" + std::to_string(l) + "]";
}

// The ports of one sample of n lines: "<stem>.re", "<stem>.im" (n > 1), "<stem>1" ..
// "<stem><n>" and "<stem>" over all of them.
kit::PortList SamplePorts(const char* stem, unsigned n) {
  kit::PortList ports;
  const std::string name(stem);
  // The name for the real part exists from one line on and the one for the imaginary part from
  // two, so a port does not point at a line the block lacks.
  if (n > 0) ports.push_back({name + ".re", 0, 1});
  if (n > 1) ports.push_back({name + ".im", 1, 1});
  kit::AddNumbered(ports, name, n, false, false);
  kit::AddAll(ports, name, n);
  return ports;
}

// The ports of parallel sample k (1-based) on the n lines from `first`: "<stem><k>[<l>]" for
// every line, "<stem><k>.re", "<stem><k>.im" (n > 1) and "<stem><k>" over the n lines.
void AddParallelPorts(kit::PortList& ports, const char* stem, unsigned k, unsigned first,
                      unsigned n) {
  for (unsigned l = 1; l <= n; ++l) ports.push_back({Indexed(stem, k, l), first + l - 1, 1});
  ports.push_back({Numbered(stem, k, ".re"), first, 1});
  if (n > 1) ports.push_back({Numbered(stem, k, ".im"), first + 1, 1});
  ports.push_back({Numbered(stem, k), first, n, true});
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
  const unsigned int N = NoOfParallelOutputs;
  const bool usable = SizesUsable("Sgl::u::Serial2Parallel", InputClock, "NoOfParallelOutputs", N,
                                  NoOfLinesPerInput);
  // A refused converter still gets input lines, but only if one sample's worth is within the
  // limit; otherwise n is 0.
  const unsigned int n = usable ? NoOfLinesPerInput : RefusedLines(NoOfLinesPerInput);

  Sgl::Block::SetNoOfInputs(n, false);
  kit::DefineInputs(*this, SamplePorts("in", n));
  if (!usable) {
    // No outputs and no derived clock are set up for a refused converter, so only the input
    // handler is replaced.
    Sgl::Source::SetNoOfOutputs(0);
    // With no lines there is no input to put in a group.
    if (n > 0) ClockGroups.AddInput2Group("input", Input("in"));
    Execute_ptr = InputExecute_refused;
    return;
  }

  const unsigned int total = N * n;
  Sgl::Source::SetNoOfOutputs(total);
  kit::PortList out_ports;
  kit::AddAll(out_ports, "out", total);
  for (unsigned k = 1; k <= N; ++k) AddParallelPorts(out_ports, "out", k, n * (k - 1), n);
  kit::DefineOutputs(*this, out_ports);

  IsMultiClock = false;
  // The output clock runs at 1/N of the input rate, since N input samples leave together.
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
  // For N above 1 an output may be due before the first N samples are complete, so a starting
  // vector stands ready to be sent. For N = 1 each output can wait for its own input, and no extra
  // sample is put in front.
  output_ready = N != 1;
  // The starting vector must fill all lines. An empty one means zeros and passes silently; any
  // other size is logged and replaced by zeros.
  if (first_output_vector.size() == total) {
    outputs = first_output_vector;
  } else {
    outputs.assign(total, 0.0f);
    if (!first_output_vector.empty())
      Sgl::LogError("Sgl::u::Serial2Parallel") << "Wrong size of first_output_vector" << std::endl;
  }
  current_cycle_no = 0;
  Execute_ptr = InputExecute;
  OutputExecute_ptr = OutputExecute;
}

Serial2Parallel::~Serial2Parallel() {}

void Serial2Parallel::InputExecute(INPUT_EXECUTE_ARGS) {
  Serial2Parallel* self = static_cast<Serial2Parallel*>(block);
  const uint32_t n = self->NoOfInputs;
  self->inputs[InputNo + static_cast<uint32_t>(self->current_cycle_no) * n] = value;
  if (++self->NoOfInputsProcessed < n) return;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  // The cycle advances only after all n lines of a sample, so lines of one sample may arrive in
  // any order.
  if (++self->current_cycle_no < self->no_of_parallel_outputs) return;
  // Same size, so the copy reuses the storage of `outputs`.
  self->outputs = self->inputs;
  // Collection starts again at the first slot, while the finished set waits in `outputs`. New
  // samples can come in before the old set is sent without altering it.
  self->current_cycle_no = 0;
  self->output_ready = true;
}

// Takes and discards values, so a feeder can keep running against a refused converter.
void Serial2Parallel::InputExecute_refused(INPUT_EXECUTE_ARGS) {}

bool Serial2Parallel::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  Serial2Parallel* self = static_cast<Serial2Parallel*>(source);
  // Returns false without emitting while no complete set is waiting.
  if (!self->output_ready) return false;
  for (uint32_t j = 0; j < self->NoOfOutputs; ++j) self->EmitSample(j, self->outputs[j]);
  // Cleared after sending, so that one set goes out once.
  self->output_ready = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Parallel2Serial

Parallel2Serial::Parallel2Serial(const Sgl::Clock_ptr& InputClock,
                                 const unsigned int& NoOfParallelInputs,
                                 const unsigned int& NoOfLinesPerInput, const bool& reversed_order)
    : no_of_parallel_inputs(0),
      ready(false),
      no_of_first_output_sample_lines_ready(0),
      current_out(0) {
  SetName("Parallel2Serial", false);
  const unsigned int P = NoOfParallelInputs;
  const bool usable = SizesUsable("Sgl::u::Parallel2Serial", InputClock, "NoOfParallelInputs", P,
                                  NoOfLinesPerInput);
  const unsigned int n = NoOfLinesPerInput;

  if (!usable) {
    // Input lines of one sample (none when even that is too many); nothing is ever emitted.
    const unsigned int kept = RefusedLines(n);
    // Outputs are set to none, so a refused converter offers nothing to connect downstream.
    Sgl::Source::SetNoOfOutputs(0);
    Sgl::Block::SetNoOfInputs(kept, false);
    kit::PortList in_ports;
    kit::AddAll(in_ports, "in", kept);
    kit::DefineInputs(*this, in_ports);
    if (kept > 0) ClockGroups.AddInput2Group("input", Input("in"));
    Execute_ptr = InputExecute_refused;
    return;
  }

  Sgl::Source::SetNoOfOutputs(n);
  kit::DefineOutputs(*this, SamplePorts("out", n));
  // The product fits, as SizesUsable has bounded it below 2^31.
  const unsigned int total = P * n;
  Sgl::Block::SetNoOfInputs(total, false);
  // Parallel input k feeds group q(k); group 0 is emitted first.
  auto group_of = [P, reversed_order](unsigned k) { return reversed_order ? P - k : k - 1; };
  // "in" lists the lines in input order, which runs backwards over the groups when reversed,
  // so it is not one range of lines.
  std::vector<unsigned> all;
  // With P = 3, n = 2 and reversed order, the list is 4, 5, 2, 3, 0, 1: the samples are swapped,
  // but the lines within each sample keep their order.
  for (unsigned k = 1; k <= P; ++k)
    for (unsigned l = 0; l < n; ++l) all.push_back(group_of(k) * n + l);
  DefineInput("in", all);
  kit::PortList in_ports;
  for (unsigned k = 1; k <= P; ++k) AddParallelPorts(in_ports, "in", k, group_of(k) * n, n);
  kit::DefineInputs(*this, in_ports);

  IsMultiClock = false;
  // The output clock runs P times as fast as the input clock, to send P samples in each input
  // cycle.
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
  // Emission starts at group 0, the group whose arrival raises `ready`.
  current_out = 0;
  Execute_ptr = InputExecute;
  OutputExecute_ptr = OutputExecute;
}

Parallel2Serial::~Parallel2Serial() {}

void Parallel2Serial::InputExecute(INPUT_EXECUTE_ARGS) {
  Parallel2Serial* self = static_cast<Parallel2Serial*>(block);
  // One output sample has as many lines as one group of inputs, so the output count serves as the
  // group size.
  const uint32_t n = self->NoOfOutputs;
  self->inputs[InputNo] = value;
  ++self->NoOfInputsProcessed;
  // Lines below n form group 0. Once they are in, output may begin without waiting for the rest of
  // the set, which spares a delay of a whole input cycle. The flag speaks for group 0 alone; later
  // groups are read as they stand when their turn comes.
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
  // False emits nothing and leaves current_out where it is, so the same group is tried at the next
  // call.
  if (!self->ready) return false;
  const uint32_t n = self->NoOfOutputs;
  // Groups lie one after another in the storage: with n = 2, group 2 starts at 4.
  const uint32_t first = static_cast<uint32_t>(self->current_out) * n;
  for (uint32_t l = 0; l < n; ++l) self->EmitSample(l, self->inputs[first + l]);
  // Moves on only after the group has been sent, and wraps after the last: for P = 3 it runs 0, 1,
  // 2, 0.
  self->current_out = (self->current_out + 1) % self->no_of_parallel_inputs;
  // The wrap marks the end of a set. Lowering the flag here makes the next round wait for a new
  // group 0 instead of repeating the old values.
  if (self->current_out == 0) self->ready = false;
  return true;
}

}  // namespace u
}  // namespace Sgl
