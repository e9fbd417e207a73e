// Joining output lines to input lines: operator>>, connect, splitconnect with the automatic
// splitter, SetOutput and the feeder searches.
//
// A connection is stored only at the producer (OutputBlocks / OutputBlocks_InputNo); the
// receiver keeps a count and the clock of each input line, and a record of every line that names
// it (Feeders, kept by SetOutputEntry), so finding who feeds an input reads only that block's
// records.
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
  LogError(where) << "Can't connect output (" << NameOf(C) << ":" << o << ") to input ("
                  << NameOf(K) << ":" << j << "). Copy blocks would form a loop." << std::endl;
}

// A copy line takes one producer; a second one is refused the way an already fed input is.
void ReportSecondProducer(Component_ptr C, unsigned o, Component_ptr K, unsigned j,
                          Component_ptr producer, unsigned producer_line) {
  LogError("IsInputAvailable") << "There is output (" << NameOf(producer) << ":" << producer_line
                               << ") already connected to this input (" << NameOf(K) << ":" << j
                               << ")" << std::endl;
  // [sic]
  LogError(SetOutputSource) << "Cant't connect output (" << NameOf(C) << ":" << o << ") to input ("
                            << NameOf(K) << ":" << j
                            << "). Something is already connected to input (" << NameOf(K) << ":"
                            << j << ")." << std::endl;
}
}  // namespace

bool _connect_class::connect(const output& out, const input& in, bool AllowSplit) {
  if (out.is_null() || in.is_null()) {
    LogInfo("Sgl::_connect_class::connect") << NullPairText(out, in) << std::endl;
    LogError("Sgl::_connect_class::connect")
        << "At least one of the input parameters is NULL" << std::endl;
    return false;
  }
  if (out.Outputs.size() != in.Inputs.size()) {
    LogError("Sgl::_connect_class::connect")
        << "block <" << NameOf(out.component) << "> has output <" << out.get_name()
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

// --- splitconnect ------------------------------------------------------------------------------

// One pair of lines being connected: output line o of C to input line j of K, with the producer
// P, its current receiver R and the destination D. Copy blocks stand for the real producer behind
// them and the real receiver beyond them.
struct _connect_class::LinePair {
  Component_ptr C;
  unsigned o;
  u::Copy_ptr
      C_copy;  // C as a copy block; null also for a copy line out of range (SetOutput reports it)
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
    if (RefusedByCopies("Sgl::_connect_class::splitconnect", pair.C, pair.o, pair.C_copy, pair.K,
                        pair.j, pair.K_copy)) {
      ok = false;
      continue;
    }
    if (pair.C_copy != nullptr || pair.K_copy != nullptr) {
      ok = ConnectCopyLine(pair.C, pair.o, pair.C_copy, pair.K, pair.j, pair.K_copy, true) && ok;
      continue;
    }
    FindPairEnds(pair);
    // A second receiver: the line is rerouted through a new automatic splitter, unless the
    // producer is an automatic splitter itself, which gains a line instead.
    if (!pair.line_free && !IsAuto(pair.P) && !IsOwnAuto(pair.R))
      ok = RouteThroughNewSplitter(pair) && ok;
    ok = JoinPair(pair) && ok;
  }
  return ok;
}

bool _connect_class::IsAuto(Component_ptr component) {
  return component != nullptr && component->IsAutoSplit;
}

bool _connect_class::IsOwnAuto(Component_ptr component) {
  // A splitter that stands for the receivers of a macro boundary belongs to the boundary: an
  // outside producer's other receivers get a splitter of their own in front of it.
  return IsAuto(component) && !u::Copy::RecordsReceiver(component->Convert2Block());
}

_connect_class::LinePair _connect_class::StartPair(Component_ptr C, unsigned o, Component_ptr K,
                                                   unsigned j) {
  u::Copy_ptr C_copy = C->Convert2Copy();
  if (C_copy != nullptr && o >= C_copy->NoOfOutputs) C_copy = nullptr;
  u::Copy_ptr K_copy = K->Convert2Copy();
  if (K_copy != nullptr && j >= K_copy->NoOfInputs) K_copy = nullptr;
  return LinePair{C, o, C_copy, K, j, K_copy};
}

bool _connect_class::RefusedByCopies(const char* where, Component_ptr C, unsigned o,
                                     u::Copy_ptr C_copy, Component_ptr K, unsigned j,
                                     u::Copy_ptr K_copy) {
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
  if (pair.p < pair.P->NoOfOutputs) {
    pair.R = pair.P->OutputBlocks[pair.p];
    pair.r = pair.P->OutputBlocks_InputNo[pair.p];
  }
  pair.D = pair.K;
  pair.d = pair.j;
  pair.line_free = (pair.R == nullptr || pair.R == &Component::DummyBlock);
}

bool _connect_class::RouteThroughNewSplitter(LinePair& pair) {
  DetachReceiver(pair.P, pair.p, pair.R, pair.r);
  bool ok = true;
  pair.D = NewAutoSplitter(pair.R, pair.r, pair.D, pair.d, ok);
  pair.d = 0;
  pair.line_free = true;
  return ok;
}

void _connect_class::DetachReceiver(Component_ptr P, unsigned p, Block_ptr R, unsigned r) {
  R->ClearInput(r);
  P->ClearOutput(p);
}

Component_ptr _connect_class::NewAutoSplitter(Block_ptr R, unsigned r, Component_ptr D, unsigned d,
                                              bool& ok) {
  Component_ptr s = new u::Splitter(2);
  s->AutoFree = true;
  s->IsAutoSplit = true;
  ok = s->SetOutput(1, R, r) && ok;
  ok = s->SetOutput(0, D, d) && ok;
  return s;
}

bool _connect_class::JoinPair(const LinePair& pair) {
  Component_ptr P = pair.P;
  Component_ptr D = pair.D;
  if (pair.line_free) return P->SetOutput(pair.p, D, pair.d);
  if (IsAuto(P)) {
    const int n = P->AddOutputLine();
    return P->SetOutput(static_cast<unsigned>(n), D, pair.d);
  }
  Component_ptr splitter = pair.R;
  const int n = splitter->AddOutputLine();
  return splitter->SetOutput(static_cast<unsigned>(n), D, pair.d);
}

// --- copy blocks -------------------------------------------------------------------------------
//
// Every copy line records its producer (InputBlocks: a real component, the copy line above it,
// or none) and, in its output table, one receiver standing for all real receivers below it: the
// receiver itself while there is one, else an automatic splitter feeding them all (splitters of
// lines further down may hang off it). A line above holds the same receiver or a splitter that
// feeds it, up to the top line of the chain, whose real producer (once there is one) feeds that
// receiver. So a line with many receivers, inner blocks, outside receivers and other macros'
// boundaries alike, is served by one tree of splitters whatever the order of the connections.

bool _connect_class::ConnectCopyLine(Component_ptr C, unsigned o, u::Copy_ptr C_copy,
                                     Component_ptr K, unsigned j, u::Copy_ptr K_copy, bool split) {
  const char* const where = SetOutputSource;
  if (C_copy == nullptr) {
    // A real producer takes over the boundary line and feeds what the line stands for.
    Block_ptr X = K_copy->OutputBlocks[j];
    const unsigned x = K_copy->OutputBlocks_InputNo[j];
    const bool has_receiver = X != &Component::DummyBlock && X != nullptr;
    if (has_receiver && !ReceiverUnfed(C, o, X, x)) return false;
    K_copy->RecordProducer(j, C, o);
    if (!has_receiver) return true;
    return FeedFromRealLine(C, o, X, x);
  }
  if (K_copy == nullptr) {
    Block_ptr X = K->Convert2Block();
    if (X == nullptr || j >= X->NoOfInputs) return C->SetOutput(o, K, j);  // reports the fault
    if (!ReceiverFree(C, o, X, j)) return false;
    if (!split && WouldNeedSplitter(where, C, o, C_copy, X->GetName(), j)) return false;
    return AttachToCopyLine(C_copy, o, X, j);
  }
  // One boundary line feeds another: what the lower line stands for joins the upper line.
  Block_ptr X = K_copy->OutputBlocks[j];
  const unsigned x = K_copy->OutputBlocks_InputNo[j];
  const bool lower_has_receiver = X != nullptr && X != &Component::DummyBlock;
  if (lower_has_receiver && !ReceiverUnfed(C, o, X, x)) return false;
  if (!split && lower_has_receiver && WouldNeedSplitter(where, C, o, C_copy, X->GetName(), x))
    return false;
  K_copy->RecordProducer(j, C_copy, o);
  if (!lower_has_receiver) return true;
  return AttachToCopyLine(C_copy, o, X, x);
}

bool _connect_class::ReceiverFree(Component_ptr C, unsigned o, Block_ptr X, unsigned x) {
  Component_ptr feeder = nullptr;
  unsigned feeder_line = 0;
  bool taken = !X->IsInputAvailable(x);
  if (!taken && Component::IsOutputConnectedToThisInput(X, x, feeder, feeder_line) &&
      feeder != nullptr) {
    // Recorded by another copy line already: it would get two producers once both are fed.
    LogError("IsInputAvailable") << "There is output (" << feeder->GetName() << ":" << feeder_line
                                 << ") already connected to this input (" << X->GetName() << ":"
                                 << x << ")" << std::endl;
    taken = true;
  }
  if (!taken) return true;
  // [sic]
  LogError(SetOutputSource) << "Cant't connect output (" << NameOf(C) << ":" << o << ") to input ("
                            << X->GetName() << ":" << x
                            << "). Something is already connected to input (" << X->GetName() << ":"
                            << x << ")." << std::endl;
  return false;
}

bool _connect_class::ReceiverUnfed(Component_ptr C, unsigned o, Block_ptr X, unsigned x) {
  // What a boundary line stands for may have been fed from outside meanwhile; the line then
  // cannot take a producer of its own.
  if (X->IsInputAvailable(x)) return true;
  // [sic]
  LogError(SetOutputSource) << "Cant't connect output (" << NameOf(C) << ":" << o << ") to input ("
                            << X->GetName() << ":" << x
                            << "). Something is already connected to input (" << X->GetName() << ":"
                            << x << ")." << std::endl;
  return false;
}

bool _connect_class::WouldNeedSplitter(const char* where, Component_ptr C, unsigned o,
                                       u::Copy_ptr c, const std::string& X_name, unsigned x) {
  // Without splitting, a new receiver is accepted only where no line up the chain (nor the real
  // producer's line) feeds anything yet.
  unsigned line = o;
  for (int64_t steps = 0; steps <= Component::NoOfComponentsInTable; ++steps) {
    Block_ptr current = c->OutputBlocks[line];
    Component_ptr holder = c;
    unsigned holder_line = line;
    unsigned current_line = c->OutputBlocks_InputNo[line];
    Component_ptr up = line < c->InputBlocks.size() ? c->InputBlocks[line] : nullptr;
    const unsigned up_line = line < c->InputBlocks.size() ? c->InputBlocks_OutputNo[line] : 0;
    if (current == nullptr || current == &Component::DummyBlock) {
      u::Copy_ptr up_copy = up != nullptr ? up->Convert2Copy() : nullptr;
      if (up_copy != nullptr && up_line < up_copy->NoOfOutputs) {
        c = up_copy;
        line = up_line;
        continue;
      }
      if (up == nullptr || up_line >= up->NoOfOutputs) return false;
      current = up->OutputBlocks[up_line];
      if (current == nullptr || current == &Component::DummyBlock ||
          current->Convert2Copy() != nullptr)
        return false;
      holder = up;
      holder_line = up_line;
      current_line = up->OutputBlocks_InputNo[up_line];
    }
    LogError(where) << "Can't connect output (" << NameOf(C) << ":" << o << ") to input (" << X_name
                    << ":" << x << "). Output (" << holder->GetName() << ":" << holder_line
                    << ") is already connected to (" << current->GetName() << ":" << current_line
                    << ")." << std::endl;
    return true;
  }
  return true;
}

bool _connect_class::AttachToCopyLine(u::Copy_ptr c, unsigned line, Block_ptr X, unsigned x) {
  for (int64_t steps = 0; steps <= Component::NoOfComponentsInTable; ++steps) {
    Block_ptr current = c->OutputBlocks[line];
    if (current == nullptr || current == &Component::DummyBlock) {
      // The first receiver of this line; the line above gains it as well.
      c->SetOutputEntry(line, X, x);
      Component_ptr up = c->InputBlocks[line];
      const unsigned up_line = c->InputBlocks_OutputNo[line];
      if (up == nullptr) return true;
      u::Copy_ptr up_copy = up->Convert2Copy();
      if (up_copy == nullptr) return FeedFromRealLine(up, up_line, X, x);
      if (up_line >= up_copy->NoOfOutputs) return true;
      c = up_copy;
      line = up_line;
      continue;
    }
    if (IsAuto(current) && !StandsForLowerLine(c, line, current)) {
      const int n = current->AddOutputLine();
      return current->SetOutput(static_cast<unsigned>(n), X, x);
    }
    // A single receiver, or the splitter of a line further down, which must keep standing for
    // that line's receivers alone.
    return SplitCopyReceiver(c, line, current, c->OutputBlocks_InputNo[line], X, x);
  }
  return false;
}

bool _connect_class::StandsForLowerLine(u::Copy_ptr c, unsigned line, Block_ptr hub) {
  for (const Block::FeedRecord& r : hub->Feeders) {
    u::Copy_ptr d = r.feeder->Convert2Copy();
    if (d == nullptr || (d == c && r.feeder_line == line)) continue;
    // Is that copy line below this one?
    u::Copy_ptr up = d;
    unsigned up_line = r.feeder_line;
    for (int64_t steps = 0; steps <= Component::NoOfComponentsInTable; ++steps) {
      if (up_line >= up->InputBlocks.size() || up->InputBlocks[up_line] == nullptr) break;
      const unsigned next_line = up->InputBlocks_OutputNo[up_line];
      up = up->InputBlocks[up_line]->Convert2Copy();
      up_line = next_line;
      if (up == nullptr) break;
      if (up == c && up_line == line) return true;
    }
  }
  return false;
}

bool _connect_class::SplitCopyReceiver(u::Copy_ptr c, unsigned line, Block_ptr Y, unsigned y,
                                       Block_ptr X, unsigned x) {
  // Y was the line's only receiver: a splitter now stands for Y and X, and takes over whatever
  // fed Y (a real producer's line or a splitter further up).
  Component_ptr feeder = nullptr;
  unsigned feeder_line = 0;
  // The line that feeds Y now, even if Y's line was made constant meanwhile.
  const bool fed = Component::FindRawFeeder(Y, y, feeder, feeder_line);
  if (fed) DetachReceiver(feeder, feeder_line, Y, y);
  bool ok = true;
  Component_ptr S = NewAutoSplitter(Y, y, X, x, ok);
  Block_ptr S_block = S->Convert2Block();
  // Every line up the chain that stood for Y alone now stands for the splitter.
  for (int64_t steps = 0; steps <= Component::NoOfComponentsInTable; ++steps) {
    c->SetOutputEntry(line, S_block, 0);
    Component_ptr up = c->InputBlocks[line];
    const unsigned up_line = c->InputBlocks_OutputNo[line];
    u::Copy_ptr up_copy = up != nullptr ? up->Convert2Copy() : nullptr;
    if (up_copy == nullptr || up_line >= up_copy->NoOfOutputs ||
        up_copy->OutputBlocks[up_line] != Y || up_copy->OutputBlocks_InputNo[up_line] != y)
      break;
    c = up_copy;
    line = up_line;
  }
  if (fed) ok = feeder->SetOutput(feeder_line, S, 0) && ok;
  return ok;
}

bool _connect_class::FeedFromRealLine(Component_ptr P, unsigned p, Block_ptr X, unsigned x) {
  if (p >= P->NoOfOutputs) return P->SetOutput(p, X, x);  // reports the fault
  Block_ptr R = P->OutputBlocks[p];
  const unsigned r = P->OutputBlocks_InputNo[p];
  if (R == nullptr || R == &Component::DummyBlock || R->Convert2Copy() != nullptr)
    return P->SetOutput(p, X, x);
  if (IsAuto(P)) {
    const int n = P->AddOutputLine();
    return P->SetOutput(static_cast<unsigned>(n), X, x);
  }
  if (IsOwnAuto(R)) {
    const int n = R->AddOutputLine();
    return R->SetOutput(static_cast<unsigned>(n), X, x);
  }
  DetachReceiver(P, p, R, r);
  bool ok = true;
  Component_ptr S = NewAutoSplitter(R, r, X, x, ok);
  return P->SetOutput(p, S, 0) && ok;
}

// --- one line ----------------------------------------------------------------------------------

bool Component::SetOutput(Component_ptr Block, unsigned InputNo) {
  return SetOutput(0, Block, InputNo);
}

bool Component::SetOutput(unsigned OutputNo, Component_ptr component, unsigned InputNo) {
  Block_ptr block = CheckedReceiver(OutputNo, component, InputNo);
  if (block == nullptr) return false;
  if (ReportIfSplitterFeedsItself(block, OutputNo, InputNo)) return false;
  if (ReportIfLineTaken(this, OutputNo, block->GetName(), InputNo)) return false;
  if (ReportIfInputTaken(OutputNo, block, InputNo)) return false;
  return ConnectThroughCopies(OutputNo, block, InputNo);
}

Block_ptr Component::CheckedReceiver(unsigned OutputNo, Component_ptr component, unsigned InputNo) {
  if (OutputNo >= NoOfOutputs) {
    LogError(SetOutputSource) << "Can't connect output (" << GetName() << ":" << OutputNo
                              << ") to input (" << NameOf(component) << ":" << InputNo
                              << "). Such an output doesn't exist - too large output number."
                              << std::endl;
    return nullptr;
  }
  if (component == nullptr) {
    LogError(SetOutputSource) << "Can't connect to input. Output block not specified (NULL)."
                              << std::endl;
    return nullptr;
  }
  Block_ptr block = component->Convert2Block();
  if (block == nullptr) {
    LogError(SetOutputSource)
        << "Can't connect to input. Output component is the source (no inputs)." << std::endl;
    return nullptr;
  }
  if (InputNo >= block->NoOfInputs) {
    const std::string in_name = component->GetName();
    LogError(SetOutputSource) << "Can't connect output (" << GetName() << ":" << OutputNo
                              << ") to input (" << in_name << ":" << InputNo << "). Input ("
                              << in_name << ":" << InputNo
                              << ") does not exist - too large input number." << std::endl;
    return nullptr;
  }
  return block;
}

bool Component::ReportIfSplitterFeedsItself(Block_ptr E, unsigned q, unsigned e_line) {
  // An automatic splitter goes when its input loses its producer; fed by itself, it never would.
  if (!IsAutoSplit || static_cast<Component_ptr>(E) != this) return false;
  LogError(SetOutputSource) << "Can't connect output (" << GetName() << ":" << q << ") to input ("
                            << GetName() << ":" << e_line
                            << "). An automatic splitter can't feed itself." << std::endl;
  return true;
}

bool Component::ReportIfLineTaken(Component_ptr Q, unsigned q, const std::string& E_name,
                                  unsigned e_line) {
  // A line that feeds a copy block holds no connection.
  Block_ptr current = Q->OutputBlocks[q];
  if (current == nullptr || current == &DummyBlock || current->Convert2Copy() != nullptr)
    return false;
  LogError(SetOutputSource) << "Can't connect output (" << Q->GetName() << ":" << q
                            << ") to input (" << E_name << ":" << e_line << "). Output ("
                            << Q->GetName() << ":" << q << ") is already connected to ("
                            << current->GetName() << ":" << Q->OutputBlocks_InputNo[q] << ")."
                            << std::endl;
  return true;
}

bool Component::ReportIfInputTaken(unsigned OutputNo, Block_ptr E, unsigned e_line) {
  if (E->IsInputAvailable(e_line)) return false;
  // [sic]
  LogError(SetOutputSource) << "Cant't connect output (" << GetName() << ":" << OutputNo
                            << ") to input (" << E->GetName() << ":" << e_line
                            << "). Something is already connected to input (" << E->GetName() << ":"
                            << e_line << ")." << std::endl;
  return true;
}

bool Component::ConnectThroughCopies(unsigned OutputNo, Block_ptr block, unsigned InputNo) {
  u::Copy_ptr this_copy = Convert2Copy();
  u::Copy_ptr block_copy = block->Convert2Copy();
  if (RefusedByCopies(SetOutputSource, this, OutputNo, this_copy, block, InputNo, block_copy))
    return false;
  if (this_copy == nullptr && block_copy == nullptr) {
    JoinLine(OutputNo, block, InputNo);
    return true;
  }
  return ConnectCopyLine(this, OutputNo, this_copy, block, InputNo, block_copy, false);
}

void Component::JoinLine(unsigned q, Block_ptr E, unsigned e_line) {
  SetOutputEntry(q, E, e_line);
  E->SetBlockInputClock(e_line, GetOutputClock(q));
  ++E->NoOfInputsConnected;
}

void Component::SetOutputEntry(unsigned k, Block_ptr receiver, unsigned receiver_line) {
  // Every write of a line's receiver passes here, so each receiver's feeder records stay exact.
  // The dummy block, receiver of every unconnected line, keeps none.
  Block_ptr old = OutputBlocks[k];
  if (old == receiver && OutputBlocks_InputNo[k] == receiver_line) return;
  if (old != nullptr && old != &DummyBlock) {
    auto& records = old->Feeders;
    for (size_t i = 0; i < records.size(); ++i) {
      if (records[i].feeder != this || records[i].feeder_line != k) continue;
      records[i] = records.back();
      records.pop_back();
      break;
    }
  }
  OutputBlocks[k] = receiver;
  OutputBlocks_InputNo[k] = receiver_line;
  RefreshHop(k);  // the emitter's copy of its first receivers follows the tables
  if (receiver != nullptr && receiver != &DummyBlock)
    receiver->Feeders.push_back(Block::FeedRecord{this, k, receiver_line});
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
  if (u::Copy_ptr copy = target->Convert2Copy())
    return copy->GetCopyInput(InputNo, tempBlock, tempNo);
  return FindRawFeeder(target, InputNo, tempBlock, tempNo);
}

Block_ptr Component::FeederSearchTarget(Component_ptr OutputBlock, unsigned InputNo,
                                        Component_ptr& tempBlock, unsigned& tempNo, bool& answer) {
  tempBlock = nullptr;
  tempNo = 0;
  Block_ptr target = OutputBlock != nullptr ? OutputBlock->Convert2Block() : nullptr;
  // Not a block: nothing feeds it. A constant line: fed, by no component.
  answer = target != nullptr;
  if (target == nullptr || target->IsConstantLine(InputNo)) return nullptr;
  return target;
}

bool Component::FindRawFeeder(Block_ptr target, unsigned InputNo, Component_ptr& tempBlock,
                              unsigned& tempNo) {
  // As a scan of the registry in order would answer: the first line that is not a copy block's,
  // else the last copy-block line.
  const Block::FeedRecord* first_real = nullptr;
  const Block::FeedRecord* last_copy = nullptr;
  for (const Block::FeedRecord& r : target->Feeders) {
    if (r.input_line != InputNo) continue;
    if (r.feeder->Convert2Copy() == nullptr) {
      if (first_real == nullptr ||
          ComesFirst(r.feeder, r.feeder_line, first_real->feeder, first_real->feeder_line))
        first_real = &r;
    } else if (last_copy == nullptr ||
               ComesFirst(last_copy->feeder, last_copy->feeder_line, r.feeder, r.feeder_line)) {
      last_copy = &r;
    }
  }
  const Block::FeedRecord* found = first_real != nullptr ? first_real : last_copy;
  if (found == nullptr) return false;
  tempBlock = found->feeder;
  tempNo = found->feeder_line;
  return first_real != nullptr;
}

}  // namespace Sgl
