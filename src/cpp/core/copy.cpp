// Copy blocks: the boundaries of macros. They record who feeds each of their lines and whom each
// line feeds; the connection code resolves chains of them to the real producer and receiver.
//
// Line k of a copy's input face corresponds to line k of its output face. Every walk along the
// records is bounded by the number of registered components, so an inconsistent record can
// never make a walk run for ever.
#include "Sgl_logstream.h"
#include "core/macro.h"

#include <algorithm>

namespace Sgl {
namespace u {

namespace {
constexpr uint32_t NoLine = 0xFFFFFFFF;
}  // namespace

uint32_t Copy::NoOfLiveCopies = 0;

Copy::Copy(unsigned NoOfInputs_in) {
  SetName("Copy");
  Type = e::ComponentType::copy;
  SetNoOfOutputs(NoOfInputs_in, true);
  SetNoOfInputs(NoOfInputs_in, false);
  InputBlocks.assign(NoOfInputs_in, nullptr);
  InputBlocks_OutputNo.assign(NoOfInputs_in, NoLine);
  std::vector<unsigned> lines(NoOfInputs_in);
  for (unsigned k = 0; k < NoOfInputs_in; ++k) lines[k] = k;
  DefineInput("in", lines);
  DefineOutput("out", lines);
  ++NoOfLiveCopies;
}

Copy::~Copy() {
  --NoOfLiveCopies;
  // An automatic splitter made for a line of this copy before anything fed the line is fed
  // by nobody: no producer's teardown will delete it, so it goes with the copy.
  std::vector<Component_ptr> unfed_splitters;
  for (uint32_t k = 0; k < NoOfOutputs; ++k) {
    Block_ptr receiver = OutputBlocks[k];
    if (receiver == nullptr || receiver == &DummyBlock) continue;
    Component_ptr as_component = receiver;
    if (as_component->IsAutoSplit && receiver->NoOfInputsConnected == 0 &&
        std::find(unfed_splitters.begin(), unfed_splitters.end(), as_component) == unfed_splitters.end())
      unfed_splitters.push_back(as_component);
  }
  // The output lines are records, not connections: dropping them first keeps the component
  // teardown from taking a connection off a receiver that never counted it.
  SetNoOfOutputs(0, true);
  SetNoOfInputs(0, false);
  InputBlocks.clear();
  InputBlocks_OutputNo.clear();
  for (Component_ptr splitter : unfed_splitters) delete splitter;
}

bool Copy::GetOutput(unsigned OutputNo, Component_ptr& block, unsigned& block_InputNo) {
  block = nullptr;
  block_InputNo = NoLine;
  if (OutputNo >= NoOfOutputs) return false;
  block = OutputBlocks[OutputNo];
  block_InputNo = OutputBlocks_InputNo[OutputNo];
  return true;
}

bool Copy::GetCopyOutput(unsigned OutputNo, Block_ptr& block, unsigned& block_InputNo) {
  block = nullptr;
  block_InputNo = NoLine;
  Copy_ptr c = this;
  unsigned line = OutputNo;
  for (int64_t steps = 0; steps <= NoOfComponentsInTable; ++steps) {
    if (line >= c->NoOfOutputs) break;
    Block_ptr receiver = c->OutputBlocks[line];
    if (receiver == nullptr || receiver == &DummyBlock) break;
    Copy_ptr next = receiver->Convert2Copy();
    if (next == nullptr) {
      block = receiver;
      block_InputNo = c->OutputBlocks_InputNo[line];
      return true;
    }
    line = c->OutputBlocks_InputNo[line];
    c = next;
  }
  return false;
}

bool Copy::GetCopyInput(unsigned InputNo, Component_ptr& block, unsigned& block_OutputNo) {
  block = nullptr;
  block_OutputNo = NoLine;
  Copy_ptr c = this;
  unsigned line = InputNo;
  for (int64_t steps = 0; steps <= NoOfComponentsInTable; ++steps) {
    if (line >= c->NoOfInputs || line >= c->InputBlocks.size()) break;
    Component_ptr producer = c->InputBlocks[line];
    if (producer == nullptr) break;
    Copy_ptr next = producer->Convert2Copy();
    if (next == nullptr) {
      block = producer;
      block_OutputNo = c->InputBlocks_OutputNo[line];
      return true;
    }
    line = c->InputBlocks_OutputNo[line];
    c = next;
  }
  return false;
}

void Copy::RecordProducer(unsigned InputNo, Component_ptr block, unsigned block_OutputNo) {
  if (InputBlocks[InputNo] == nullptr) ++NoOfInputsConnected;
  InputBlocks[InputNo] = block;
  InputBlocks_OutputNo[InputNo] = block_OutputNo;
  if (NoOfInputsConnected > NoOfInputs)
    LogError("Sgl::u::Copy::SetCopyInput") << "NoOfInputsConnected > NoOfInputs" << std::endl;
}

bool Copy::SetCopyInput(unsigned InputNo, Component_ptr block, unsigned block_OutputNo) {
  if (InputNo >= NoOfInputs || InputNo >= InputBlocks.size()) return false;
  RecordProducer(InputNo, block, block_OutputNo);
  Block_ptr receiver;
  unsigned receiver_line;
  return GetCopyOutput(InputNo, receiver, receiver_line);
}

bool Copy::SetCopyOutput(unsigned OutputNo, Block_ptr block, unsigned block_InputNo) {
  if (OutputNo >= NoOfOutputs || block == nullptr) return false;
  // The last copy of the chain behind this line, and the receiver of its line.
  Copy_ptr end = this;
  unsigned end_line = OutputNo;
  for (int64_t steps = 0; steps <= NoOfComponentsInTable; ++steps) {
    Block_ptr receiver = end->OutputBlocks[end_line];
    Copy_ptr next = receiver != nullptr ? receiver->Convert2Copy() : nullptr;
    const unsigned next_line = end->OutputBlocks_InputNo[end_line];
    if (next == nullptr || next_line >= next->NoOfOutputs) break;
    end = next;
    end_line = next_line;
  }
  Block_ptr R = end->OutputBlocks[end_line];
  Copy_ptr block_copy = block->Convert2Copy();
  if (block_copy != nullptr && R != nullptr && R != &DummyBlock) {
    // The chain already ends at a real receiver: the new copy is fed from its end instead.
    if (block_InputNo < block_copy->NoOfInputs) block_copy->RecordProducer(block_InputNo, end, end_line);
  } else {
    end->OutputBlocks[end_line] = block;
    end->OutputBlocks_InputNo[end_line] = block_InputNo;
    end->RefreshHop(end_line);
  }
  return InputBlocks[OutputNo] != nullptr;
}

bool Copy::WouldFormLoop(Copy_ptr from, unsigned from_line, Copy_ptr to, unsigned to_line) {
  // Downstream of the receiving line, then upstream of the producing line.
  Copy_ptr c = to;
  unsigned line = to_line;
  int64_t steps = 0;
  for (; steps <= NoOfComponentsInTable; ++steps) {
    if (c == from && line == from_line) return true;
    if (line >= c->NoOfOutputs) break;
    Block_ptr receiver = c->OutputBlocks[line];
    Copy_ptr next = receiver != nullptr ? receiver->Convert2Copy() : nullptr;
    if (next == nullptr) break;
    line = c->OutputBlocks_InputNo[line];
    c = next;
  }
  if (steps > NoOfComponentsInTable) return true;
  c = from;
  line = from_line;
  for (steps = 0; steps <= NoOfComponentsInTable; ++steps) {
    if (c == to && line == to_line) return true;
    if (line >= c->InputBlocks.size()) break;
    Component_ptr producer = c->InputBlocks[line];
    Copy_ptr next = producer != nullptr ? producer->Convert2Copy() : nullptr;
    if (next == nullptr) break;
    line = c->InputBlocks_OutputNo[line];
    c = next;
  }
  return steps > NoOfComponentsInTable;
}

void Copy::ForgetProducer(Component_ptr gone) {
  if (NoOfLiveCopies == 0) return;
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i) {
    Component_ptr entry = ComponentsTable[i];
    if (entry == gone || entry->Type != e::ComponentType::copy) continue;
    Copy_ptr copy = entry->Convert2Copy();
    if (copy == nullptr) continue;
    for (size_t k = 0; k < copy->InputBlocks.size(); ++k) {
      if (copy->InputBlocks[k] != gone) continue;
      copy->InputBlocks[k] = nullptr;
      copy->InputBlocks_OutputNo[k] = NoLine;
      if (copy->NoOfInputsConnected > 0) --copy->NoOfInputsConnected;
    }
  }
}

bool Copy::RecordsReceiver(Block_ptr receiver) {
  if (NoOfLiveCopies == 0) return false;
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i) {
    Component_ptr entry = ComponentsTable[i];
    if (entry->Type != e::ComponentType::copy) continue;
    for (uint32_t k = 0; k < entry->NoOfOutputs; ++k)
      if (entry->OutputBlocks[k] == receiver) return true;
  }
  return false;
}

}  // namespace u
}  // namespace Sgl
