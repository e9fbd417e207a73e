// Copies each sample of an input line to several output lines. Connections insert one
// automatically when a second receiver is connected to an output line.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

class Splitter : public Sgl::Block {
 public:
  // One real input copied No times: output line k carries copy k+1.
  explicit Splitter(unsigned No);
  // A real or a complex input (lines 0 re, 1 im) copied No times: copy k+1 on lines 2k, 2k+1.
  Splitter(bool IsInputComplex, unsigned No);
  ~Splitter() override;

 private:
  bool UsePorts_DOTfile() override;
  std::string GetComponentNodeParams_DOTfile(const std::string& leading_space) override;
  std::string GetComponentNodeParams_DOTfile() override;
  std::string GetComponentEdgeParams_DOTfile(const unsigned& output_index) override;

  // Lines and output ports of No copies of one real input line.
  void SetUpRealCopies(unsigned No);
  // Every line into the clock group "all"; the input routine.
  void Finish();

  static void InputExecute(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
