// Copy blocks: the boundaries of macros. They record who feeds each of their lines and whom each
// line feeds; the connection code resolves chains of them to the real producer and receiver.
//
// Line k of a copy's input face corresponds to line k of its output face. Every walk along the
// records is bounded by the number of registered components, so an inconsistent record can
// never make a walk run for ever.
#include "Sgl_logstream.h"
#include "core/macro.h"

#include <algorithm>
#include <unordered_map>

namespace Sgl {
namespace u {

namespace {
constexpr uint32_t NoLine = 0xFFFFFFFF;

// Which copy lines record each component as their producer, so that a producer's teardown
// finds them without reading the registry.
std::unordered_multimap<Component_ptr, std::pair<Copy_ptr, unsigned>>& ProducerRecords() {
  static std::unordered_multimap<Component_ptr, std::pair<Copy_ptr, unsigned>> records;
  return records;
}
}  // namespace

void Copy::SetProducerEntry(unsigned InputNo, Component_ptr block, unsigned block_OutputNo) {
  Component_ptr old = InputBlocks[InputNo];
  if (old != nullptr) {
    auto range = ProducerRecords().equal_range(old);
    for (auto it = range.first; it != range.second; ++it) {
      if (it->second.first != this || it->second.second != InputNo) continue;
      ProducerRecords().erase(it);
      break;
    }
  }
  InputBlocks[InputNo] = block;
  InputBlocks_OutputNo[InputNo] = block != nullptr ? block_OutputNo : NoLine;
  if (block != nullptr) ProducerRecords().emplace(block, std::make_pair(this, InputNo));
}

uint32_t Copy::NoOfLiveCopies = 0;

Copy::Copy(unsigned NoOfInputs_in) {
  SetName("Copy");
  Type = e::ComponentType::copy;
  SetNoOfOutputs(NoOfInputs_in, true);
  SetNoOfInputs(NoOfInputs_in, false);
  // The lines made (none for a count past the bound).
  const unsigned n = NoOfInputs;
  InputBlocks.assign(n, nullptr);
  InputBlocks_OutputNo.assign(n, NoLine);
  std::vector<unsigned> lines(n);
  for (unsigned k = 0; k < n; ++k) lines[k] = k;
  DefineInput("in", lines);
  DefineOutput("out", lines);
  ++NoOfLiveCopies;
}

Copy::~Copy() {
  --NoOfLiveCopies;
  // The output lines are records, not connections: dropping them first keeps the component
  // teardown from taking a connection off a receiver that never counted it.
  std::vector<Block_ptr> receivers(OutputBlocks.begin(), OutputBlocks.end());
  SetNoOfOutputs(0, true);
  SetNoOfInputs(0, false);
  for (unsigned k = 0; k < InputBlocks.size(); ++k) SetProducerEntry(k, nullptr, NoLine);
  InputBlocks.clear();
  InputBlocks_OutputNo.clear();
  // An automatic splitter made for a line of this copy while nothing fed the line is fed by
  // nobody: no producer's teardown will delete it, so it goes with the last copy recording it.
  std::vector<Component_ptr> unfed_splitters;
  for (Block_ptr receiver : receivers) {
    if (receiver == nullptr || receiver == &DummyBlock) continue;
    Component_ptr as_component = receiver;
    if (as_component->IsAutoSplit && receiver->NoOfInputsConnected == 0 &&
        !RecordsReceiver(receiver) &&
        std::find(unfed_splitters.begin(), unfed_splitters.end(), as_component) ==
            unfed_splitters.end())
      unfed_splitters.push_back(as_component);
  }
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
  SetProducerEntry(InputNo, block, block_OutputNo);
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
  auto range = ProducerRecords().equal_range(gone);
  std::vector<std::pair<Copy_ptr, unsigned>> lines;
  for (auto it = range.first; it != range.second; ++it) lines.push_back(it->second);
  for (const auto& line : lines) {
    Copy_ptr copy = line.first;
    if (copy == gone) continue;
    copy->SetProducerEntry(line.second, nullptr, NoLine);
    if (copy->NoOfInputsConnected > 0) --copy->NoOfInputsConnected;
  }
}

bool Copy::RecordsReceiver(Block_ptr receiver) {
  if (NoOfLiveCopies == 0 || receiver == nullptr) return false;
  for (const FeedRecord& r : receiver->Feeders)
    if (r.feeder->Type == e::ComponentType::copy) return true;
  return false;
}

}  // namespace u
}  // namespace Sgl
