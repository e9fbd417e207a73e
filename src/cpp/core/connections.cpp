// Joining output lines to input lines: operator>>, connect, splitconnect with the automatic
// splitter, SetOutput and the feeder searches.
//
// A connection is stored only at the producer (OutputBlocks / OutputBlocks_InputNo); the
// receiver keeps a count and the clock of each input line. Who feeds an input is found by
// scanning the registry, which happens only while a diagram is built or torn down.
#include "Sgl_logstream.h"
#include "core/component.h"
#include "core/macro.h"
#include "core/splitter.h"

bool operator>>(const Sgl::output& out, const Sgl::input& in) {
  return Sgl::_connect_class::connect(out, in, true);
}

bool operator<<(const Sgl::input& in, const Sgl::output& out) {
  return Sgl::_connect_class::connect(out, in, true);
}

namespace Sgl {

namespace {
std::string NameOf(const Component* component) { return component ? component->GetName() : "NULL"; }

// Copy blocks that would feed each other in a circle are refused.
void ReportCopyLoop(const char* where, Component_ptr C, unsigned o, Component_ptr K, unsigned j) {
  log << e::LogMode::Error << where << e::LogMode::second << "Can't connect output (" << NameOf(C) << ":" << o
      << ") to input (" << NameOf(K) << ":" << j << "). Copy blocks would form a loop." << std::endl;
}

// A copy line takes one producer; a second one is refused the way an already fed input is.
void ReportSecondProducer(Component_ptr C, unsigned o, Component_ptr K, unsigned j, Component_ptr producer,
                          unsigned producer_line) {
  log << e::LogMode::Error << "IsInputAvailable" << e::LogMode::second << "There is output (" << NameOf(producer)
      << ":" << producer_line << ") already connected to this input (" << NameOf(K) << ":" << j << ")"
      << std::endl;
  log << e::LogMode::Error << "Sgl::Component::SetOutput" << e::LogMode::second << "Cant't connect output ("
      << NameOf(C) << ":" << o << ") to input (" << NameOf(K) << ":" << j
      << "). Something is already connected to input (" << NameOf(K) << ":" << j << ")." << std::endl;
}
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
    // A copy line out of range is left to SetOutput, which reports it.
    u::Copy_ptr C_copy = C->Convert2Copy();
    if (C_copy != nullptr && o >= C_copy->NoOfOutputs) C_copy = nullptr;
    u::Copy_ptr K_copy = K->Convert2Copy();
    if (K_copy != nullptr && j >= K_copy->NoOfInputs) K_copy = nullptr;

    if (C_copy != nullptr && K_copy != nullptr && u::Copy::WouldFormLoop(C_copy, o, K_copy, j)) {
      ReportCopyLoop("Sgl::_connect_class::splitconnect", C, o, K, j);
      ok = false;
      continue;
    }
    if (K_copy != nullptr && K_copy->InputBlocks[j] != nullptr) {
      ReportSecondProducer(C, o, K, j, K_copy->InputBlocks[j], K_copy->InputBlocks_OutputNo[j]);
      ok = false;
      continue;
    }

    // Producer P, its current receiver R and the destination D of this pair of lines. Copy
    // blocks stand for the real producer behind them and the real receiver beyond them.
    Component_ptr P = C;
    unsigned p = o;
    if (C_copy != nullptr && !C_copy->GetCopyInput(o, P, p)) P = nullptr;
    Block_ptr R = nullptr;
    unsigned r = 0;
    if (P != nullptr) {
      if (p < P->NoOfOutputs) {
        R = P->OutputBlocks[p];
        r = P->OutputBlocks_InputNo[p];
      }
    } else if (C_copy != nullptr) {
      // No producer yet: the receiver the copy chain has recorded so far.
      Block_ptr recorded;
      unsigned recorded_line;
      if (C_copy->GetCopyOutput(o, recorded, recorded_line)) {
        R = recorded;
        r = recorded_line;
      }
    }
    Component_ptr D = K;
    unsigned d = j;
    if (K_copy != nullptr) {
      Block_ptr onward;
      unsigned onward_line;
      if (K_copy->GetCopyOutput(j, onward, onward_line)) {
        D = onward;
        d = onward_line;
      } else {
        D = nullptr;
      }
    }
    bool line_free = (R == nullptr || R == &Component::DummyBlock);

    // A second receiver: the line is rerouted through a new automatic splitter.
    if (!is_auto(P) && !line_free && !is_auto(R) && K_copy == nullptr) {
      // Without a producer, R is only recorded by the copy chain and counts no connection.
      if (P != nullptr) {
        R->ClearInput(r);
        P->OutputBlocks[p] = &Component::DummyBlock;
      }
      D = make_splitter(R, r, D, d);
      d = 0;
      line_free = true;
    }

    // The copy blocks record the half connections.
    if (C_copy == nullptr && K_copy != nullptr) {
      K_copy->SetCopyInput(j, C, o);
    } else if (C_copy != nullptr && K_copy == nullptr) {
      // A line that already feeds an automatic splitter keeps it as the recorded receiver.
      if (!(is_auto(R) && !is_auto(D))) C_copy->SetCopyOutput(o, D->Convert2Block(), d);
    } else if (C_copy != nullptr && K_copy != nullptr) {
      K_copy->SetCopyInput(j, C, o);
      C_copy->SetCopyOutput(o, K_copy, j);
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
    // Otherwise (no producer or no destination yet) the copy records hold the half connection
    // until the other side of the chain is connected.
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
  // Message 5 for line q of Q; a line that feeds a copy block holds no connection.
  auto line_taken = [&](Component_ptr Q, unsigned q, const std::string& E_name, unsigned e_line) {
    Block_ptr current = Q->OutputBlocks[q];
    if (current == nullptr || current == &DummyBlock || current->Convert2Copy() != nullptr) return false;
    log << e::LogMode::Error << where << e::LogMode::second << "Can't connect output (" << Q->GetName() << ":" << q
        << ") to input (" << E_name << ":" << e_line << "). Output (" << Q->GetName() << ":" << q
        << ") is already connected to (" << current->GetName() << ":" << Q->OutputBlocks_InputNo[q] << ")."
        << std::endl;
    return true;
  };
  auto input_taken = [&](Block_ptr E, unsigned e_line) {
    if (E->IsInputAvailable(e_line)) return false;
    log << e::LogMode::Error << where << e::LogMode::second << "Cant't connect output (" << out_name << ":"
        << OutputNo << ") to input (" << E->GetName() << ":" << e_line
        << "). Something is already connected to input (" << E->GetName() << ":" << e_line << ")." << std::endl;
    return true;
  };
  if (line_taken(this, OutputNo, in_name, InputNo)) return false;
  if (input_taken(block, InputNo)) return false;

  // Copy blocks on either side are resolved to the real producer behind them and the real
  // receiver beyond them; while either end of the chain is open, only the copy records change.
  u::Copy_ptr this_copy = Convert2Copy();
  u::Copy_ptr block_copy = block->Convert2Copy();
  if (this_copy != nullptr && block_copy != nullptr &&
      u::Copy::WouldFormLoop(this_copy, OutputNo, block_copy, InputNo)) {
    ReportCopyLoop(where, this, OutputNo, component, InputNo);
    return false;
  }
  if (block_copy != nullptr && block_copy->InputBlocks[InputNo] != nullptr) {
    ReportSecondProducer(this, OutputNo, component, InputNo, block_copy->InputBlocks[InputNo],
                         block_copy->InputBlocks_OutputNo[InputNo]);
    return false;
  }
  Component_ptr Q = this;
  unsigned q = OutputNo;
  Block_ptr E = block;
  unsigned e_line = InputNo;
  const bool have_Q = this_copy == nullptr || this_copy->GetCopyInput(OutputNo, Q, q);
  const bool have_E = block_copy == nullptr || block_copy->GetCopyOutput(InputNo, E, e_line);
  if (have_Q && have_E) {
    if (Q != this && line_taken(Q, q, E->GetName(), e_line)) return false;
    if (E != block && input_taken(E, e_line)) return false;
  }
  if (this_copy != nullptr) this_copy->SetCopyOutput(OutputNo, block, InputNo);
  if (block_copy != nullptr) block_copy->SetCopyInput(InputNo, this, OutputNo);
  if (!have_Q || !have_E) return true;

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
  if (target == nullptr) return false;
  if (target->IsUsingConstants && InputNo < target->IsConstantInput.size() && target->IsConstantInput[InputNo])
    return true;
  // A copy block's line: its recorded producer, one step up the chain.
  if (u::Copy_ptr copy = target->Convert2Copy()) {
    if (InputNo >= copy->InputBlocks.size() || copy->InputBlocks[InputNo] == nullptr) return false;
    tempBlock = copy->InputBlocks[InputNo];
    tempNo = copy->InputBlocks_OutputNo[InputNo];
    return true;
  }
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
  if (target == nullptr) return false;
  if (target->IsUsingConstants && InputNo < target->IsConstantInput.size() && target->IsConstantInput[InputNo])
    return true;
  // A copy block's line is fed by whatever feeds the start of its chain.
  if (u::Copy_ptr copy = target->Convert2Copy()) return copy->GetCopyInput(InputNo, tempBlock, tempNo);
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
