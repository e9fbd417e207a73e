// Discarding sink: gives outputs whose results nobody needs a receiver.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

// Takes N real or N complex inputs and drops every sample without counting it.
class Vacuum final : public Sgl::Block {
 public:
  explicit Vacuum(unsigned int NoOfInputs_in);
  Vacuum(bool AreInputsComplex, unsigned int NoOfInputs_in);
  ~Vacuum() override;

 private:
  void Init(bool AreInputsComplex, unsigned int NoOfInputs_in);
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
