// Serial-to-parallel and parallel-to-serial converters between a sample clock and a vector clock.
#pragma once

#include <vector>

#include "Sgl_clocks.h"
#include "core/component.h"

namespace Sgl {
namespace u {

// Gathers N successive samples (n lines each) of InputClock and emits them side by side on a
// clock N times slower: "out<k>" (lines "out<k>[<l>]", "out<k>.re", "out<k>.im") carries the
// k-th sample of the group. For N > 1 the first output cycle emits first_output_vector (or
// zeros) while the first group is gathered, so the output lags by one output cycle.
class Serial2Parallel final : public Sgl::Block, public Sgl::Source {
 public:
  Serial2Parallel(const Sgl::Clock_ptr& InputClock, const unsigned int& NoOfParallelOutputs,
                  const unsigned int& NoOfLinesPerInput = 1,
                  const Sgl::Float_vector& first_output_vector = Sgl::Float_vector());
  ~Serial2Parallel() override;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);

 private:
  int32_t no_of_parallel_outputs;
  Sgl::Float_vector inputs;
  Sgl::Float_vector outputs;
  bool output_ready;
  int32_t current_cycle_no;

  // A refused configuration keeps its input lines and drops what arrives.
  static void InputExecute_refused(INPUT_EXECUTE_ARGS);
};

// Takes P parallel samples (n lines each) arriving together on InputClock and emits them one
// after another on a clock P times faster, "in1" first (or "in<P>" first with reversed_order),
// starting in the instant of the input.
class Parallel2Serial final : public Sgl::Block, public Sgl::Source {
 public:
  Parallel2Serial(const Sgl::Clock_ptr& InputClock, const unsigned int& NoOfParallelInputs,
                  const unsigned int& NoOfLinesPerInput = 1, const bool& reversed_order = false);
  ~Parallel2Serial() override;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);

 private:
  int32_t no_of_parallel_inputs;
  Sgl::Float_vector inputs;
  bool ready;
  uint32_t no_of_first_output_sample_lines_ready;
  int32_t current_out;

  static void InputExecute_refused(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
