// White-box access to the core's registry, copy blocks and feeder records, for tests that check
// the connection tables against a scan of every line of every component.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Sgl_lib.h"

namespace Sgl {
class CopyTestAccess {
 public:
  static bool GetCopyOutput(u::Copy_ptr c, unsigned line, Block_ptr& block, unsigned& block_line) {
    return c->GetCopyOutput(line, block, block_line);
  }
  static bool GetCopyInput(u::Copy_ptr c, unsigned line, Component_ptr& block,
                           unsigned& block_line) {
    return c->GetCopyInput(line, block, block_line);
  }
  static uint32_t Connected(u::Copy_ptr c) { return c->NoOfInputsConnected; }
};

class MacroTestAccess {
 public:
  static u::Copy_ptr InputBlock(Macro_ptr m) { return m->MacroInput_block; }
  static u::Copy_ptr OutputBlock(Macro_ptr m) { return m->MacroOutput_block; }
  static void RemoveFromList(Macro_ptr m) { MacroStack::RemoveMacroFromList(m); }
  static uint32_t StackLength() {
    Macro_ptr* stack = nullptr;
    const uint32_t n = MacroStack::GetCurrentMacroStack(stack);
    delete[] stack;
    return n;
  }
};

// A block's feeder records and its line look-up, reached as a derived class may reach them.
class BlockFeedersAccess : public Block {
 public:
  using Record = Block::FeedRecord;
  static const auto& Of(Block_ptr b) { return b->*(&BlockFeedersAccess::Feeders); }
  static unsigned OutputIndex(Block_ptr b, unsigned line) {
    return (b->*(&BlockFeedersAccess::FindOutputIndex_by_InputIndex))(line);
  }
};

class ComponentTestAccess {
 public:
  static std::vector<Macro_ptr> Macros(Component_ptr c) {
    EXPECT_EQ(c->MacrosStack.size(), c->MacrosStackLength);
    return c->MacrosStack;
  }
  // The feeder records match the output tables and every feeder query answers as a scan of
  // every line of every component does (linear in the size of the diagram).
  static bool FeederIndexMatchesScan() {
    Component::CompactRegistry();
    size_t lines = 0;
    size_t records = 0;
    for (int64_t i = 0; i < Component::NoOfComponentsInTable; ++i) {
      Component_ptr c = Component::ComponentsTable[i];
      if (c->RegistrySlot != i) return false;
      for (uint32_t k = 0; k < c->NoOfOutputs; ++k) {
        Block_ptr r = c->OutputBlocks[k];
        if (r == nullptr || r == &Component::DummyBlock) continue;
        ++lines;
        bool held = false;
        for (const BlockFeedersAccess::Record& f : BlockFeedersAccess::Of(r))
          held = held || (f.feeder == c && f.feeder_line == k &&
                          f.input_line == c->OutputBlocks_InputNo[k]);
        if (!held) return false;
      }
      // The dummy block, receiver of every unconnected line, is asked nothing and keeps no
      // records.
      Block_ptr b = c->Convert2Block();
      if (b == nullptr || b == &Component::DummyBlock) continue;
      records += BlockFeedersAccess::Of(b).size();
      for (unsigned line = 0; line <= b->GetNoOfInputs(); ++line) {
        Component_ptr by_index = nullptr, by_scan = nullptr;
        unsigned index_line = 0, scan_line = 0;
        if (Component::FindRawFeeder(b, line, by_index, index_line) !=
            ScanForFeeder(b, line, by_scan, scan_line))
          return false;
        if (by_index != by_scan || index_line != scan_line) return false;
        if (BlockFeedersAccess::OutputIndex(b, line) != ScanForOutputIndex(b, line)) return false;
      }
    }
    return lines == records;
  }
  // Nothing feeds the line, not even a copy block's record.
  static bool Unfed(Block_ptr b, unsigned line) {
    Component_ptr feeder = nullptr;
    unsigned feeder_line = 0;
    return !Component::IsOutputConnectedToThisInput(b, line, feeder, feeder_line);
  }
  // Every copy line whose chain has a real producer at its top and a receiver at its bottom
  // has that receiver fed by a real component; the first line that breaks this, or "".
  static std::string UnfedCopyReceiver() {
    for (long i = 0; i < Component::GetNoOfComponentsInTable(); ++i) {
      u::Copy_ptr c = Component::GetComponent(i)->Convert2Copy();
      if (c == nullptr) continue;
      for (unsigned k = 0; k < c->GetNoOfInputs(); ++k) {
        Component_ptr producer = nullptr;
        unsigned producer_line = 0;
        Block_ptr receiver = nullptr;
        unsigned receiver_line = 0;
        if (!CopyTestAccess::GetCopyInput(c, k, producer, producer_line) ||
            !CopyTestAccess::GetCopyOutput(c, k, receiver, receiver_line))
          continue;
        Component_ptr feeder = nullptr;
        unsigned feeder_line = 0;
        // (a constant line counts as fed)
        if (!Component::IsOutputConnectedToThisInput2(receiver, receiver_line, feeder, feeder_line))
          return c->GetName() + ":" + std::to_string(k) + " -> " + receiver->GetName();
      }
    }
    return "";
  }

 private:
  // What FindRawFeeder answers, found by reading every line of every component in registry
  // order.
  static bool ScanForFeeder(Block_ptr target, unsigned InputNo, Component_ptr& tempBlock,
                            unsigned& tempNo) {
    Component::CompactRegistry();
    for (int64_t i = 0; i < Component::NoOfComponentsInTable; ++i) {
      Component_ptr feeder = Component::ComponentsTable[i];
      for (uint32_t k = 0; k < feeder->NoOfOutputs; ++k) {
        if (feeder->OutputBlocks[k] != target || feeder->OutputBlocks_InputNo[k] != InputNo)
          continue;
        tempBlock = feeder;
        tempNo = k;
        if (feeder->Convert2Copy() == nullptr) return true;
      }
    }
    return false;
  }
  // What FindOutputIndex_by_InputIndex answers, by the same scan.
  static unsigned ScanForOutputIndex(Block_ptr target, unsigned InputIndex) {
    Component::CompactRegistry();
    for (int64_t i = 0; i < Component::NoOfComponentsInTable; ++i) {
      Component_ptr feeder = Component::ComponentsTable[i];
      for (uint32_t k = 0; k < feeder->NoOfOutputs; ++k)
        if (feeder->OutputBlocks[k] == target && feeder->OutputBlocks_InputNo[k] == InputIndex)
          return feeder->NoOfOutputs == 1 ? FO_TheOnlyOutput : k;
    }
    return FO_NoOutput;
  }
};
}  // namespace Sgl
