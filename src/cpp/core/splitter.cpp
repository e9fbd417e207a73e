// The splitter block: each arriving sample is forwarded at once to every copy, in line order.
#include "core/splitter.h"

#include <string>

namespace Sgl {
namespace u {

Splitter::Splitter(unsigned No) {
  SetName("Splitter");
  SetUpRealCopies(No);
  DefineInput("in", 0);
  DefineInput("in.re", 0);
  Finish();
}

Splitter::Splitter(bool IsInputComplex, unsigned No) {
  SetName("Splitter");
  if (IsInputComplex) {
    SetNoOfOutputs(2 * No, true);
    SetNoOfInputs(2, false);
    for (unsigned k = 1; k <= No; ++k) {
      const std::string stem = "out" + std::to_string(k);
      DefineOutput(stem, 2 * k - 2, 2 * k - 1);
      DefineOutput(stem + ".re", 2 * k - 2);
      DefineOutput(stem + ".im", 2 * k - 1);
    }
    DefineInput("in.re", 0);
    DefineInput("in.im", 1);
    DefineInput("in", 0, 1);
  } else {
    // The real splitter of Splitter(No), with its input ports in the other order.
    SetUpRealCopies(No);
    DefineInput("in.re", 0);
    DefineInput("in", 0);
  }
  Finish();
}

void Splitter::SetUpRealCopies(unsigned No) {
  SetNoOfOutputs(No, true);
  SetNoOfInputs(1, false);
  for (unsigned k = 1; k <= No; ++k) {
    DefineOutput("out" + std::to_string(k), k - 1);
    DefineOutput("out" + std::to_string(k) + ".re", k - 1);
  }
}

void Splitter::Finish() {
  ClockGroups.AddInputs2Group("all", 0, static_cast<int32_t>(NoOfInputs) - 1);
  ClockGroups.AddOutputs2Group("all", 0, static_cast<int32_t>(NoOfOutputs) - 1);
  Execute_ptr = &Splitter::InputExecute;
}

Splitter::~Splitter() = default;

void Splitter::InputExecute(INPUT_EXECUTE_ARGS) {
  Splitter* self = static_cast<Splitter*>(block);
  // Output line n carries input line n mod NoOfInputs; each receiver's chain runs to its end
  // before the next copy is served.
  for (uint32_t n = InputNo; n < self->NoOfOutputs; n += self->NoOfInputs)
    self->EmitSample(n, value);
}

bool Splitter::UsePorts_DOTfile() { return false; }

std::string Splitter::GetComponentNodeParams_DOTfile(const std::string& /*leading_space*/) {
  return "[shape=point]";
}

std::string Splitter::GetComponentNodeParams_DOTfile() { return "[shape=point]"; }

std::string Splitter::GetComponentEdgeParams_DOTfile(const unsigned& output_index) {
  const unsigned n = (NoOfInputs <= 1) ? output_index : output_index % NoOfInputs;
  if (n > MaxOutputIndex) return "[color=black]";
  return "[color=" + DOT_edge_colors[n % DOT_edge_colors.size()] + "]";
}

}  // namespace u
}  // namespace Sgl
