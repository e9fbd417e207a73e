// Joining output lines to input lines: operator>>, connect, splitconnect with the automatic
// splitter, SetOutput and the feeder searches.
//
// A connection is stored only at the producer (OutputBlocks / OutputBlocks_InputNo); the
// receiver keeps a count and the clock of each input line. Who feeds an input is found by
// scanning the registry (FindRawFeeder), which happens only while a diagram is built or torn down.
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
const char* const SetOutputSource = "Sgl::Component::SetOutput";

std::string NameOf(const Component* component) { return component ? component->GetName() : "NULL"; }

// The pair of ports of a connection at least one of which is null.
std::string NullPairText(const output& out, const input& in) {
  if (out.is_null() && in.is_null()) return "NULL output -> NULL input";
  if (out.is_null())
    return "NULL output -> Block:" + NameOf(in.component) + ", input:" + in.get_name() + "(" +
           std::to_string(in.Inputs.size()) + ")";
  return "Block:" + NameOf(out.component) + ", output:" + out.get_name() + "(" +
         std::to_string(out.Outputs.size()) + ") -> NULL input";
}

// Copy blocks that would feed each other in a circle are refused.
void ReportCopyLoop(const char* where, Component_ptr C, unsigned o, Component_ptr K, unsigned j) {
  LogError(where) << "Can't connect output (" << NameOf(C) << ":" << o << ") to input (" << NameOf(K) << ":"
      << j << "). Copy blocks would form a loop." << std::endl;
}

// A copy line takes one producer; a second one is refused the way an already fed input is.
void ReportSecondProducer(Component_ptr C, unsigned o, Component_ptr K, unsigned j, Component_ptr producer,
                          unsigned producer_line) {
  LogError("IsInputAvailable") << "There is output (" << NameOf(producer) << ":" << producer_line
      << ") already connected to this input (" << NameOf(K) << ":" << j << ")" << std::endl;
  // [sic]
  LogError(SetOutputSource) << "Cant't connect output (" << NameOf(C) << ":" << o
      << ") to input (" << NameOf(K) << ":" << j << "). Something is already connected to input ("
      << NameOf(K) << ":" << j << ")." << std::endl;
}
}  // namespace

bool _connect_class::connect(const output& out, const input& in, bool AllowSplit) {
  if (out.is_null() || in.is_null()) {
    LogInfo("Sgl::_connect_class::connect") << NullPairText(out, in) << std::endl;
    LogError("Sgl::_connect_class::connect") << "At least one of the input parameters is NULL" << std::endl;
    return false;
  }
  if (out.Outputs.size() != in.Inputs.size()) {
    LogError("Sgl::_connect_class::connect") << "block <" << NameOf(out.component) << "> has output <"
        << out.get_name() << "> with different number of output lines (=" << out.Outputs.size()
        << ") from block <" << NameOf(in.component) << "> input <" << in.get_name() << "> (="
        << in.Inputs.size() << ")" << std::endl;
    return false;
  }
  if (out.component == nullptr || in.component == nullptr) return false;
  if (AllowSplit) return splitconnect(out, in);
  bool ok = true;
  for (size_t i = 0; i < out.Outputs.size(); ++i)
    ok = out.component->SetOutput(out.Outputs[i], in.component, in.Inputs[i]) && ok;
  return ok;
}

// --- splitconnect ------------------------------------------------------------------------------

// One pair of lines being connected: output line o of C to input line j of K, with the producer
// P, its current receiver R and the destination D. Copy blocks stand for the real producer behind
// them and the real receiver beyond them.
struct _connect_class::LinePair {
  Component_ptr C;
  unsigned o;
  u::Copy_ptr C_copy;  // C as a copy block; null also for a copy line out of range (SetOutput reports it)
  Component_ptr K;
  unsigned j;
  u::Copy_ptr K_copy;
  Component_ptr P = nullptr;
  unsigned p = 0;
  Block_ptr R = nullptr;
  unsigned r = 0;
  Component_ptr D = nullptr;
  unsigned d = 0;
  bool line_free = false;
};

bool _connect_class::splitconnect(const output& out, const input& in) {
  bool ok = true;
  for (size_t i = 0; i < out.Outputs.size(); ++i) {
    LinePair pair = StartPair(out.component, out.Outputs[i], in.component, in.Inputs[i]);
    if (RefusedByCopies("Sgl::_connect_class::splitconnect", pair.C, pair.o, pair.C_copy, pair.K, pair.j,
                        pair.K_copy)) {
      ok = false;
      continue;
    }
    FindPairEnds(pair);
    // A second receiver: the line is rerouted through a new automatic splitter.
    if (!IsAuto(pair.P) && !pair.line_free && !IsAuto(pair.R) && pair.K_copy == nullptr)
      ok = RouteThroughNewSplitter(pair) && ok;
    RecordCopyHalves(pair);
    ok = JoinPair(pair) && ok;
  }
  return ok;
}

bool _connect_class::IsAuto(Component_ptr component) { return component != nullptr && component->IsAutoSplit; }

_connect_class::LinePair _connect_class::StartPair(Component_ptr C, unsigned o, Component_ptr K, unsigned j) {
  u::Copy_ptr C_copy = C->Convert2Copy();
  if (C_copy != nullptr && o >= C_copy->NoOfOutputs) C_copy = nullptr;
  u::Copy_ptr K_copy = K->Convert2Copy();
  if (K_copy != nullptr && j >= K_copy->NoOfInputs) K_copy = nullptr;
  return LinePair{C, o, C_copy, K, j, K_copy};
}

bool _connect_class::RefusedByCopies(const char* where, Component_ptr C, unsigned o, u::Copy_ptr C_copy,
                                     Component_ptr K, unsigned j, u::Copy_ptr K_copy) {
  if (C_copy != nullptr && K_copy != nullptr && u::Copy::WouldFormLoop(C_copy, o, K_copy, j)) {
    ReportCopyLoop(where, C, o, K, j);
    return true;
  }
  if (K_copy != nullptr && K_copy->InputBlocks[j] != nullptr) {
    ReportSecondProducer(C, o, K, j, K_copy->InputBlocks[j], K_copy->InputBlocks_OutputNo[j]);
    return true;
  }
  return false;
}

void _connect_class::FindPairEnds(LinePair& pair) {
  pair.P = pair.C;
  pair.p = pair.o;
  if (pair.C_copy != nullptr && !pair.C_copy->GetCopyInput(pair.o, pair.P, pair.p)) pair.P = nullptr;
  if (pair.P != nullptr) {
    if (pair.p < pair.P->NoOfOutputs) {
      pair.R = pair.P->OutputBlocks[pair.p];
      pair.r = pair.P->OutputBlocks_InputNo[pair.p];
    }
  } else if (pair.C_copy != nullptr) {
    // No producer yet: the receiver the copy chain has recorded so far.
    Block_ptr recorded;
    unsigned recorded_line;
    if (pair.C_copy->GetCopyOutput(pair.o, recorded, recorded_line)) {
      pair.R = recorded;
      pair.r = recorded_line;
    }
  }
  pair.D = pair.K;
  pair.d = pair.j;
  if (pair.K_copy != nullptr) {
    Block_ptr onward;
    unsigned onward_line;
    if (pair.K_copy->GetCopyOutput(pair.j, onward, onward_line)) {
      pair.D = onward;
      pair.d = onward_line;
    } else {
      pair.D = nullptr;
    }
  }
  pair.line_free = (pair.R == nullptr || pair.R == &Component::DummyBlock);
}

bool _connect_class::RouteThroughNewSplitter(LinePair& pair) {
  // Without a producer, R is only recorded by the copy chain and counts no connection.
  if (pair.P != nullptr) DetachReceiver(pair);
  bool ok = true;
  pair.D = NewAutoSplitter(pair.R, pair.r, pair.D, pair.d, ok);
  pair.d = 0;
  pair.line_free = true;
  return ok;
}

void _connect_class::DetachReceiver(const LinePair& pair) {
  pair.R->ClearInput(pair.r);
  pair.P->OutputBlocks[pair.p] = &Component::DummyBlock;
  pair.P->RefreshHop(pair.p);
}

Component_ptr _connect_class::NewAutoSplitter(Block_ptr R, unsigned r, Component_ptr D, unsigned d, bool& ok) {
  Component_ptr s = new u::Splitter(2);
  s->AutoFree = true;
  s->IsAutoSplit = true;
  ok = s->SetOutput(1, R, r) && ok;
  ok = s->SetOutput(0, D, d) && ok;
  return s;
}

void _connect_class::RecordCopyHalves(const LinePair& pair) {
  if (pair.C_copy == nullptr && pair.K_copy != nullptr) {
    pair.K_copy->SetCopyInput(pair.j, pair.C, pair.o);
  } else if (pair.C_copy != nullptr && pair.K_copy == nullptr) {
    // A line that already feeds an automatic splitter keeps it as the recorded receiver.
    if (!(IsAuto(pair.R) && !IsAuto(pair.D))) pair.C_copy->SetCopyOutput(pair.o, pair.D->Convert2Block(), pair.d);
  } else if (pair.C_copy != nullptr && pair.K_copy != nullptr) {
    pair.K_copy->SetCopyInput(pair.j, pair.C, pair.o);
    pair.C_copy->SetCopyOutput(pair.o, pair.K_copy, pair.j);
  }
}

bool _connect_class::JoinPair(const LinePair& pair) {
  Component_ptr P = pair.P;
  Component_ptr D = pair.D;
  if (P != nullptr && pair.line_free && D != nullptr) return P->SetOutput(pair.p, D, pair.d);
  if (P != nullptr && IsAuto(P) && D != nullptr) {
    const int n = P->AddOutputLine();
    return P->SetOutput(static_cast<unsigned>(n), D, pair.d);
  }
  if (!IsAuto(P) && IsAuto(pair.R) && D != nullptr) {
    Component_ptr splitter = pair.R;
    const int n = splitter->AddOutputLine();
    return splitter->SetOutput(static_cast<unsigned>(n), D, pair.d);
  }
  if (P != nullptr && !IsAuto(P) && !IsAuto(pair.R) && !pair.line_free && D != nullptr) {
    // Only when the destination is a copy block whose line is already connected onward.
    DetachReceiver(pair);
    bool ok = true;
    Component_ptr S = NewAutoSplitter(pair.R, pair.r, D, pair.d, ok);
    return P->SetOutput(pair.p, S, 0) && ok;
  }
  // Otherwise (no producer or no destination yet) the copy records hold the half connection
  // until the other side of the chain is connected.
  return true;
}

// --- one line ----------------------------------------------------------------------------------

bool Component::SetOutput(Component_ptr Block, unsigned InputNo) { return SetOutput(0, Block, InputNo); }

bool Component::SetOutput(unsigned OutputNo, Component_ptr component, unsigned InputNo) {
  Block_ptr block = CheckedReceiver(OutputNo, component, InputNo);
  if (block == nullptr) return false;
  if (ReportIfLineTaken(this, OutputNo, block->GetName(), InputNo)) return false;
  if (ReportIfInputTaken(OutputNo, block, InputNo)) return false;
  return ConnectThroughCopies(OutputNo, block, InputNo);
}

Block_ptr Component::CheckedReceiver(unsigned OutputNo, Component_ptr component, unsigned InputNo) {
  if (OutputNo >= NoOfOutputs) {
    LogError(SetOutputSource) << "Can't connect output (" << GetName() << ":" << OutputNo << ") to input ("
        << NameOf(component) << ":" << InputNo << "). Such an output doesn't exist - too large output number."
        << std::endl;
    return nullptr;
  }
  if (component == nullptr) {
    LogError(SetOutputSource) << "Can't connect to input. Output block not specified (NULL)." << std::endl;
    return nullptr;
  }
  Block_ptr block = component->Convert2Block();
  if (block == nullptr) {
    LogError(SetOutputSource) << "Can't connect to input. Output component is the source (no inputs)."
        << std::endl;
    return nullptr;
  }
  if (InputNo >= block->NoOfInputs) {
    const std::string in_name = component->GetName();
    LogError(SetOutputSource) << "Can't connect output (" << GetName() << ":" << OutputNo << ") to input ("
        << in_name << ":" << InputNo << "). Input (" << in_name << ":" << InputNo
        << ") does not exist - too large input number." << std::endl;
    return nullptr;
  }
  return block;
}

bool Component::ReportIfLineTaken(Component_ptr Q, unsigned q, const std::string& E_name, unsigned e_line) {
  // A line that feeds a copy block holds no connection.
  Block_ptr current = Q->OutputBlocks[q];
  if (current == nullptr || current == &DummyBlock || current->Convert2Copy() != nullptr) return false;
  LogError(SetOutputSource) << "Can't connect output (" << Q->GetName() << ":" << q << ") to input (" << E_name
      << ":" << e_line << "). Output (" << Q->GetName() << ":" << q << ") is already connected to ("
      << current->GetName() << ":" << Q->OutputBlocks_InputNo[q] << ")." << std::endl;
  return true;
}

bool Component::ReportIfInputTaken(unsigned OutputNo, Block_ptr E, unsigned e_line) {
  if (E->IsInputAvailable(e_line)) return false;
  // [sic]
  LogError(SetOutputSource) << "Cant't connect output (" << GetName() << ":" << OutputNo << ") to input ("
      << E->GetName() << ":" << e_line << "). Something is already connected to input (" << E->GetName()
      << ":" << e_line << ")." << std::endl;
  return true;
}

bool Component::ConnectThroughCopies(unsigned OutputNo, Block_ptr block, unsigned InputNo) {
  // Copy blocks on either side are resolved to the real producer behind them and the real
  // receiver beyond them; while either end of the chain is open, only the copy records change.
  u::Copy_ptr this_copy = Convert2Copy();
  u::Copy_ptr block_copy = block->Convert2Copy();
  if (RefusedByCopies(SetOutputSource, this, OutputNo, this_copy, block, InputNo, block_copy)) return false;
  Component_ptr Q = this;
  unsigned q = OutputNo;
  Block_ptr E = block;
  unsigned e_line = InputNo;
  const bool have_Q = this_copy == nullptr || this_copy->GetCopyInput(OutputNo, Q, q);
  const bool have_E = block_copy == nullptr || block_copy->GetCopyOutput(InputNo, E, e_line);
  if (have_Q && have_E) {
    if (Q != this && ReportIfLineTaken(Q, q, E->GetName(), e_line)) return false;
    if (E != block && ReportIfInputTaken(OutputNo, E, e_line)) return false;
  }
  if (this_copy != nullptr) this_copy->SetCopyOutput(OutputNo, block, InputNo);
  if (block_copy != nullptr) block_copy->SetCopyInput(InputNo, this, OutputNo);
  if (have_Q && have_E) Q->JoinLine(q, E, e_line);
  return true;
}

void Component::JoinLine(unsigned q, Block_ptr E, unsigned e_line) {
  OutputBlocks[q] = E;
  OutputBlocks_InputNo[q] = e_line;
  RefreshHop(q);
  E->SetBlockInputClock(e_line, GetOutputClock(q));
  ++E->NoOfInputsConnected;
}

// --- feeder searches ---------------------------------------------------------------------------

bool Component::IsOutputConnectedToThisInput(Component_ptr OutputBlock, unsigned InputNo,
                                             Component_ptr& tempBlock, unsigned& tempNo) {
  bool answer;
  Block_ptr target = FeederSearchTarget(OutputBlock, InputNo, tempBlock, tempNo, answer);
  if (target == nullptr) return answer;
  // A copy block's line: its recorded producer, one step up the chain.
  if (u::Copy_ptr copy = target->Convert2Copy()) {
    if (InputNo >= copy->InputBlocks.size() || copy->InputBlocks[InputNo] == nullptr) return false;
    tempBlock = copy->InputBlocks[InputNo];
    tempNo = copy->InputBlocks_OutputNo[InputNo];
    return true;
  }
  // A feed that ends at a copy block counts.
  return FindRawFeeder(target, InputNo, tempBlock, tempNo) || tempBlock != nullptr;
}

bool Component::IsOutputConnectedToThisInput2(Component_ptr OutputBlock, unsigned InputNo,
                                              Component_ptr& tempBlock, unsigned& tempNo) {
  bool answer;
  Block_ptr target = FeederSearchTarget(OutputBlock, InputNo, tempBlock, tempNo, answer);
  if (target == nullptr) return answer;
  // A copy block's line is fed by whatever feeds the start of its chain.
  if (u::Copy_ptr copy = target->Convert2Copy()) return copy->GetCopyInput(InputNo, tempBlock, tempNo);
  return FindRawFeeder(target, InputNo, tempBlock, tempNo);
}

Block_ptr Component::FeederSearchTarget(Component_ptr OutputBlock, unsigned InputNo, Component_ptr& tempBlock,
                                        unsigned& tempNo, bool& answer) {
  tempBlock = nullptr;
  tempNo = 0;
  Block_ptr target = OutputBlock != nullptr ? OutputBlock->Convert2Block() : nullptr;
  // Not a block: nothing feeds it. A constant line: fed, by no component.
  answer = target != nullptr;
  if (target == nullptr || target->IsConstantLine(InputNo)) return nullptr;
  return target;
}

bool Component::FindRawFeeder(Block_ptr target, unsigned InputNo, Component_ptr& tempBlock, unsigned& tempNo) {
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
