// Macros, copy blocks and clock triggers in the core's tests: white-box access and a small macro.
#pragma once

#include "component_access.h"
#include "core_test_util.h"

namespace sgltest {

// connect() without automatic splitting: one SetOutput per line.
struct DirectConnect : Sgl::_connect_class {
  static bool Connect(const Sgl::output& out, const Sgl::input& in) {
    return connect(out, in, false);
  }
};

// A macro around one TestBlock "<name>.inner" (one line in, one out). The inside connections
// are made in the constructor, or later by ConnectIn / ConnectOut.
class TestMacro : public Sgl::Macro {
 public:
  TestMacro(const std::string& n, bool connect_inside = true, unsigned ins = 1, unsigned outs = 1)
      : Sgl::Macro(n, ins, outs) {
    MacroInitStarted();
    inner = std::make_unique<TestBlock>(n + ".inner", 1, 1);
    if (connect_inside) {
      ConnectIn();
      ConnectOut();
    }
    MacroInitFinished();
  }
  bool ConnectIn(bool split = true) {
    return split ? MacroInput("in1") >> inner->Input("in")
                 : DirectConnect::Connect(MacroInput("in1"), inner->Input("in"));
  }
  bool ConnectOut(bool split = true) {
    return split ? inner->Output("out") >> MacroOutput("ou1")
                 : DirectConnect::Connect(inner->Output("out"), MacroOutput("ou1"));
  }
  Sgl::u::Copy_ptr In() { return MacroInput_block; }
  Sgl::u::Copy_ptr Out() { return MacroOutput_block; }

  using Sgl::Macro::MacroInitFinished;
  using Sgl::Macro::MacroInitStarted;
  using Sgl::Macro::MacroInput;
  using Sgl::Macro::MacroOutput;

  std::unique_ptr<TestBlock> inner;
};

}  // namespace sgltest
