// Joining output lines to input lines: operator>>, connect, splitconnect with the automatic
// splitter, SetOutput and the feeder searches.
//
// A connection is stored only at the producer (OutputBlocks / OutputBlocks_InputNo); the
// receiver keeps a count and the clock of each input line. Who feeds an input is found by
// scanning the registry, which happens only while a diagram is built or torn down.
#include "Sgl_modules.h"

bool operator>>(const Sgl::output& out, const Sgl::input& in) {
  return Sgl::_connect_class::connect(out, in, true);
}

bool operator<<(const Sgl::input& in, const Sgl::output& out) {
  return Sgl::_connect_class::connect(out, in, true);
}

namespace Sgl {

namespace {
std::string NameOf(const Component* component) { return component ? component->GetName() : "NULL"; }
}  // namespace

bool _connect_class::connect(const output& out, const input& in, bool AllowSplit) {
  if (out.is_null() || in.is_null()) {
    log << "Sgl::_connect_class::connect" << e::LogMode::second;
    if (out.is_null() && in.is_null())
      log << "NULL output -> NULL input";
    else if (out.is_null())
      log << "NULL output -> Block:" << NameOf(in.component) << ", input:" << in.get_name() << "("
          << in.Inputs.size() << ")";
    else
      log << "Block:" << NameOf(out.component) << ", output:" << out.get_name() << "("
          << out.Outputs.size() << ") -> NULL input";
    log << std::endl;
    log << e::LogMode::Error << "Sgl::_connect_class::connect" << e::LogMode::second
        << "At least one of the input parameters is NULL" << std::endl;
    return false;
  }
  if (out.Outputs.size() != in.Inputs.size()) {
    log << e::LogMode::Error << "Sgl::_connect_class::connect" << e::LogMode::second << "block <"
        << NameOf(out.component) << "> has output <" << out.get_name()
        << "> with different number of output lines (=" << out.Outputs.size() << ") from block <"
        << NameOf(in.component) << "> input <" << in.get_name() << "> (=" << in.Inputs.size() << ")"
        << std::endl;
    return false;
  }
  if (out.component == nullptr || in.component == nullptr) return false;
  if (AllowSplit) return splitconnect(out, in);
  bool ok = true;
  for (size_t i = 0; i < out.Outputs.size(); ++i)
    ok = out.component->SetOutput(out.Outputs[i], in.component, in.Inputs[i]) && ok;
  return ok;
}

bool _connect_class::splitconnect(const output& out, const input& in) {
  bool ok = true;
  auto is_auto = [](Component_ptr component) { return component != nullptr && component->IsAutoSplit; };
  // A fresh automatic splitter taking over receiver (R, r) on its line 1 and feeding (D, d) on
  // line 0; its input is connected by the caller.
  auto make_splitter = [&ok](Block_ptr R, unsigned r, Component_ptr D, unsigned d) {
    u::Splitter* S = new u::Splitter(2);
    Component_ptr s = S;
    s->AutoFree = true;
    s->IsAutoSplit = true;
    ok = s->SetOutput(1, R, r) && ok;
    ok = s->SetOutput(0, D, d) && ok;
    return s;
  };

  for (size_t i = 0; i < out.Outputs.size(); ++i) {
    Component_ptr C = out.component;
    const unsigned o = out.Outputs[i];
    Component_ptr K = in.component;
    const unsigned j = in.Inputs[i];
    const bool K_is_copy = K->Convert2Copy() != nullptr;

    // Producer, current receiver and destination of this pair of lines. Copy blocks (macro
    // boundaries) stand for the real producer behind them and the real receiver beyond them;
    // they record the half connections and resolve P, R and D here.
    Component_ptr P = C;
    unsigned p = o;
    Block_ptr R = nullptr;
    unsigned r = 0;
    if (P != nullptr && p < P->NoOfOutputs) {
      R = P->OutputBlocks[p];
      r = P->OutputBlocks_InputNo[p];
    }
    Component_ptr D = K;
    unsigned d = j;
    bool line_free = (R == nullptr || R == &Component::DummyBlock);

    // A second receiver: the line is rerouted through a new automatic splitter.
    if (!is_auto(P) && !line_free && !is_auto(R) && !K_is_copy) {
      R->ClearInput(r);
      if (P != nullptr) P->OutputBlocks[p] = &Component::DummyBlock;
      D = make_splitter(R, r, D, d);
      d = 0;
      line_free = true;
    }

    if (P != nullptr && line_free && D != nullptr) {
      ok = P->SetOutput(p, D, d) && ok;
    } else if (P != nullptr && is_auto(P) && D != nullptr) {
      const int n = P->AddOutputLine();
      ok = P->SetOutput(static_cast<unsigned>(n), D, d) && ok;
    } else if (!is_auto(P) && is_auto(R) && D != nullptr) {
      Component_ptr splitter = R;
      const int n = splitter->AddOutputLine();
      ok = splitter->SetOutput(static_cast<unsigned>(n), D, d) && ok;
    } else if (P != nullptr && !is_auto(P) && !is_auto(R) && !line_free && D != nullptr) {
      // Only when the destination is a copy block whose line is already connected onward.
      R->ClearInput(r);
      P->OutputBlocks[p] = &Component::DummyBlock;
      Component_ptr S = make_splitter(R, r, D, d);
      ok = P->SetOutput(p, S, 0) && ok;
    }
    // Otherwise a copy block holds the half connection until its other side is connected.
  }
  return ok;
}

// --- one line ----------------------------------------------------------------------------------

bool Component::SetOutput(Component_ptr Block, unsigned InputNo) { return SetOutput(0, Block, InputNo); }

bool Component::SetOutput(unsigned OutputNo, Component_ptr component, unsigned InputNo) {
  const std::string out_name = GetName();
  const char* const where = "Sgl::Component::SetOutput";
  if (OutputNo >= NoOfOutputs) {
    log << e::LogMode::Error << where << e::LogMode::second << "Can't connect output (" << out_name << ":"
        << OutputNo << ") to input (" << NameOf(component) << ":" << InputNo
        << "). Such an output doesn't exist - too large output number." << std::endl;
    return false;
  }
  if (component == nullptr) {
    log << e::LogMode::Error << where << e::LogMode::second
        << "Can't connect to input. Output block not specified (NULL)." << std::endl;
    return false;
  }
  Block_ptr block = component->Convert2Block();
  if (block == nullptr) {
    log << e::LogMode::Error << where << e::LogMode::second
        << "Can't connect to input. Output component is the source (no inputs)." << std::endl;
    return false;
  }
  const std::string in_name = component->GetName();
  if (InputNo >= block->NoOfInputs) {
    log << e::LogMode::Error << where << e::LogMode::second << "Can't connect output (" << out_name << ":"
        << OutputNo << ") to input (" << in_name << ":" << InputNo << "). Input (" << in_name << ":"
        << InputNo << ") does not exist - too large input number." << std::endl;
    return false;
  }
  Block_ptr current = OutputBlocks[OutputNo];
  if (current != nullptr && current != &DummyBlock && current->Convert2Copy() == nullptr) {
    log << e::LogMode::Error << where << e::LogMode::second << "Can't connect output (" << out_name << ":"
        << OutputNo << ") to input (" << in_name << ":" << InputNo << "). Output (" << out_name << ":"
        << OutputNo << ") is already connected to (" << current->GetName() << ":"
        << OutputBlocks_InputNo[OutputNo] << ")." << std::endl;
    return false;
  }
  if (!block->IsInputAvailable(InputNo)) {
    log << e::LogMode::Error << where << e::LogMode::second << "Cant't connect output (" << out_name
        << ":" << OutputNo << ") to input (" << in_name << ":" << InputNo
        << "). Something is already connected to input (" << in_name << ":" << InputNo << ")."
        << std::endl;
    return false;
  }
  // Copy blocks on either side are resolved here to the real producer and receiver.
  Component_ptr Q = this;
  const unsigned q = OutputNo;
  Block_ptr E = block;
  const unsigned e_line = InputNo;

  Q->OutputBlocks[q] = E;
  Q->OutputBlocks_InputNo[q] = e_line;
  E->SetBlockInputClock(e_line, Q->GetOutputClock(q));
  ++E->NoOfInputsConnected;
  return true;
}

// --- feeder searches ---------------------------------------------------------------------------

bool Component::IsOutputConnectedToThisInput(Component_ptr OutputBlock, unsigned InputNo,
                                             Component_ptr& tempBlock, unsigned& tempNo) {
  tempBlock = nullptr;
  tempNo = 0;
  if (OutputBlock == nullptr) return false;
  Block_ptr target = OutputBlock->Convert2Block();
  if (target != nullptr && target->IsUsingConstants && InputNo < target->IsConstantInput.size() &&
      target->IsConstantInput[InputNo])
    return true;
  if (target == nullptr) return false;
  bool last_was_copy = false;
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i) {
    Component_ptr feeder = ComponentsTable[i];
    for (uint32_t k = 0; k < feeder->NoOfOutputs; ++k) {
      if (feeder->OutputBlocks[k] != target || feeder->OutputBlocks_InputNo[k] != InputNo) continue;
      tempBlock = feeder;
      tempNo = k;
      if (feeder->Convert2Copy() == nullptr) return true;
      last_was_copy = true;
    }
  }
  return last_was_copy;
}

bool Component::IsOutputConnectedToThisInput2(Component_ptr OutputBlock, unsigned InputNo,
                                              Component_ptr& tempBlock, unsigned& tempNo) {
  tempBlock = nullptr;
  tempNo = 0;
  if (OutputBlock == nullptr) return false;
  Block_ptr target = OutputBlock->Convert2Block();
  if (target != nullptr && target->IsUsingConstants && InputNo < target->IsConstantInput.size() &&
      target->IsConstantInput[InputNo])
    return true;
  // A copy block's line is fed by whatever feeds the copy chain: resolved through the copy block.
  if (target == nullptr) return false;
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i) {
    Component_ptr feeder = ComponentsTable[i];
    for (uint32_t k = 0; k < feeder->NoOfOutputs; ++k) {
      if (feeder->OutputBlocks[k] != target || feeder->OutputBlocks_InputNo[k] != InputNo) continue;
      tempBlock = feeder;
      tempNo = k;
      if (feeder->Convert2Copy() == nullptr) return true;
    }
  }
  return false;
}

}  // namespace Sgl
