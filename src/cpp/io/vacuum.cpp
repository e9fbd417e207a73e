// The discarding sink.
#include "io/Sgl_vacuum.h"

#include "kit/block_kit.h"

namespace Sgl {
namespace u {

// Takes samples on its input lines and drops them, which gives a signal path an end. Both
// constructors let Init define the lines, ports and clock group, then install the empty
// InputExecute.
Vacuum::Vacuum(unsigned int NoOfInputs_in) {
  Init(false, NoOfInputs_in);
  Execute_ptr = InputExecute;
}

Vacuum::Vacuum(bool AreInputsComplex, unsigned int NoOfInputs_in) {
  Init(AreInputsComplex, NoOfInputs_in);
  Execute_ptr = InputExecute;
}

Vacuum::~Vacuum() {}

void Vacuum::Init(bool AreInputsComplex, unsigned int NoOfInputs_in) {
  SetName("Vacuum", false);
  const unsigned width = AreInputsComplex ? 2 : 1;
  // The product is formed in 64 bits so that a huge count cannot wrap and pass the check; a
  // refused count becomes one input.
  if (!kit::LinesFit("Sgl::u::Vacuum::Vacuum", uint64_t{width} * NoOfInputs_in, width))
    NoOfInputs_in = 1;
  const unsigned lines = width * NoOfInputs_in;
  Sgl::Block::SetNoOfInputs(lines, false);
  kit::PortList ports;
  if (NoOfInputs_in == 1) {
    ports.push_back({"in.re", 0, 1});
    if (AreInputsComplex) ports.push_back({"in.im", 1, 1});
  }
  // Port order counts: a single complex input lists in.re and in.im, then in1 with its parts, then
  // "in" over both lines.
  kit::AddNumbered(ports, "in", NoOfInputs_in, AreInputsComplex, true);
  kit::AddAll(ports, "in", lines);
  kit::DefineInputs(*this, ports);
  ClockGroups.AddInputs2Group("all", 0, static_cast<int>(lines) - 1);
}

void Vacuum::InputExecute(INPUT_EXECUTE_ARGS) {}

}  // namespace u
}  // namespace Sgl
