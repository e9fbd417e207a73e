// Small components and a fixture for the core's tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "core/clock_domain.h"
#include "diagram_test.h"

namespace Sgl {
// White-box view of the per-domain tables.
class ClockTestAccess {
 public:
  // Every Execute takes the general loop only (true) or the fast path where it may run.
  static void ForceGeneralLoop(bool on) { Clock::Domain::GeneralLoopOnly = on; }
  static bool GeneralLoopForced() { return Clock::Domain::GeneralLoopOnly; }
  static uint64_t CommonPeriod(uint32_t d) { return Clock::Domains[d]->global_cycle_length; }
  static bool Terminated(uint32_t d) { return Clock::Domains[d]->Terminated; }
  static uint32_t NoOfMasterClocks() { return Clock::NoOfMasterClocks; }
  static Clock_ptr Master(uint32_t d) { return Clock::Domains[d]->MasterClock; }
  static int32_t QueueLength(uint32_t d) {
    return Clock::Domains[d]->SignalActivatedClocksListLength;
  }
};
}  // namespace Sgl

namespace sgltest {

// Every test event in order: "poll:<name>", "notify:<name>", "in:<name>:<line>=<value>".
inline std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

inline std::string Fmt(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Read access to protected fields of any component (the member-pointer idiom).
struct Peek : Sgl::Component {
  static const std::vector<Sgl::Block_ptr>& Outs(Sgl::Component_ptr c) {
    return c->*(&Peek::OutputBlocks);
  }
  static const std::vector<uint32_t>& OutInputs(Sgl::Component_ptr c) {
    return c->*(&Peek::OutputBlocks_InputNo);
  }
  static const std::vector<Sgl::Clock_ptr>& OutClocks(Sgl::Component_ptr c) {
    return c->*(&Peek::OutputClocks);
  }
  static Sgl::Block_ptr Dummy() { return &DummyBlock; }
};
struct BlockPeek : Sgl::Block {
  static uint32_t Connected(Sgl::Block_ptr b) { return b->*(&BlockPeek::NoOfInputsConnected); }
  static uint32_t Initial(Sgl::Block_ptr b) { return b->*(&BlockPeek::InitialNoOfInputsProcessed); }
  static Sgl::clock_groups& Groups(Sgl::Block_ptr b) { return b->*(&BlockPeek::ClockGroups); }
};

// A source on `clock` emitting 1, 2, 3 ... on each of its lines. It can be told to refuse
// (return false) for a number of polls of every instant, or always, and to ask for more time.
class TestSource : public Sgl::Source {
 public:
  TestSource(const std::string& n, Sgl::Clock_ptr clock, unsigned lines = 1) {
    SetName(n);
    SetNoOfOutputs(lines);
    DefineOutput("out", 0);
    for (unsigned k = 0; k < lines; ++k) DefineOutput("out" + std::to_string(k + 1), k);
    if (clock) RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &TestSource::Emit;
  }
  unsigned polls = 0;
  unsigned emitted = 0;
  int refuse_per_instant = 0;  // polls refused at the start of every instant
  int refusals_total = 0;      // polls refused once, over the whole life (-1: always)
  bool ask_for_time = false;   // set the domain's InputNeedsMoreTime when refusing
  unsigned block_at = ~0u;     // refuse while exactly this many samples were emitted
  unsigned last_n = ~0u;       // clock cycle counter seen at the last poll
  int refused_this_instant = 0;
  Sgl::Clock_ptr last_clock = nullptr;
  std::vector<Sgl::Clock_ptr> seen_clocks;

  using Sgl::Source::RegisterOutputClock;

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<TestSource*>(source);
    ++self->polls;
    Events().push_back("poll:" + self->GetName());
    if (clock->n != self->last_n || clock != self->last_clock) self->refused_this_instant = 0;
    self->last_n = clock->n;
    self->last_clock = clock;
    bool refuse = false;
    if (self->refusals_total != 0) {
      refuse = true;
      if (self->refusals_total > 0) --self->refusals_total;
    } else if (self->emitted == self->block_at) {
      refuse = true;
    } else if (self->refused_this_instant < self->refuse_per_instant) {
      ++self->refused_this_instant;
      refuse = true;
    }
    if (refuse) {
      if (self->ask_for_time) Sgl::Clock::SetInputNeedsMoreTime(clock->GetMasterClockIndex());
      return false;
    }
    ++self->emitted;
    self->seen_clocks.push_back(clock);
    for (uint32_t k = 0; k < self->NoOfOutputs; ++k)
      EXECUTE_PTR(self->OutputBlocks[k], self->OutputBlocks_InputNo[k],
                  static_cast<Sgl::Float>(self->emitted), self);
    return true;
  }
};

// A block with `inputs` lines: collects a complete set (constant lines count as delivered),
// records it and emits the sum on each of its `outputs` lines.
class TestBlock : public Sgl::Block {
 public:
  TestBlock(const std::string& n, unsigned inputs = 1, unsigned outputs = 0,
            bool allow_constants = true) {
    SetName(n);
    SetNoOfInputs(inputs, allow_constants);
    SetNoOfOutputs(outputs, true);
    values.assign(inputs, 0);
    if (inputs > 0) DefineInput("in", 0);
    for (unsigned k = 0; k < inputs; ++k) DefineInput("in" + std::to_string(k + 1), k);
    if (outputs > 0) DefineOutput("out", 0);
    for (unsigned k = 0; k < outputs; ++k) DefineOutput("out" + std::to_string(k + 1), k);
    Execute_ptr = &TestBlock::InputRoutine;
  }
  std::vector<Sgl::Float> values;
  std::vector<std::vector<Sgl::Float>> sets;  // completed sets
  unsigned recalculations = 0;

  Sgl::Clock_ptr InClock(unsigned k) { return GetBlockInputClock(k); }
  uint32_t Connected() const { return NoOfInputsConnected; }
  void RecalculateInitials() override { ++recalculations; }
  using Sgl::Block::ClockGroups;
  using Sgl::Block::FindOutputIndex_by_InputIndex;
  using Sgl::Block::GetMultirateFactorsFromClocks;
  using Sgl::Block::SetBlockInputClock;

 private:
  static void InputRoutine(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<TestBlock*>(block);
    Events().push_back("in:" + self->GetName() + ":" + std::to_string(InputNo) + "=" + Fmt(value));
    self->values[InputNo] = value;
    if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
    std::vector<Sgl::Float> set = self->values;
    Sgl::Float sum = 0;
    for (uint32_t k = 0; k < self->NoOfInputs; ++k) {
      if (self->IsUsingConstants && self->IsConstantInput[k]) set[k] = self->ConstantInputValues[k];
      sum = sum + set[k];
    }
    self->sets.push_back(set);
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
    for (uint32_t k = 0; k < self->NoOfOutputs; ++k)
      EXECUTE_PTR(self->OutputBlocks[k], self->OutputBlocks_InputNo[k], sum, self);
  }
};

// A component that records every Notify it receives.
class Listener : public Sgl::Block {
 public:
  explicit Listener(const std::string& n) { SetName(n); }
  void Notify(Sgl::Clock_ptr) override { Events().push_back("notify:" + GetName()); }
};

// Captures the log, clears the events and leaves no clock behind.
class CoreTest : public sgltest::DiagramTest {
 protected:
  void SetUp() override { Events().clear(); }
  sgltest::LogCapture& capture = log_;  // the name the core's tests use
};

}  // namespace sgltest
