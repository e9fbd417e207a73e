// Signal-activated clocks: how many cycles of a triggered domain run inside which instant, the
// queue limit, the refusals, and the clock lists and diagram colours that follow triggers.
#include "macro_test_util.h"

#include <cmath>

using Sgl::Clock;
using Sgl::ClockTestAccess;
using namespace sgltest;

namespace {

// Emits values[k] at its k-th cycle (0 after the end).
class ScriptSource : public Sgl::Source {
 public:
  ScriptSource(const std::string& n, Sgl::Clock_ptr clock, std::vector<Sgl::Float> v)
      : values(std::move(v)) {
    SetName(n);
    SetNoOfOutputs(1);
    DefineOutput("out", 0);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &ScriptSource::Emit;
  }
  std::vector<Sgl::Float> values;
  size_t next = 0;

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<ScriptSource*>(source);
    Events().push_back("poll:" + self->GetName());
    const Sgl::Float v = self->next < self->values.size() ? self->values[self->next] : 0;
    ++self->next;
    EXECUTE_PTR(self->OutputBlocks[0], self->OutputBlocks_InputNo[0], v, self);
    return true;
  }
};

// Per instant of the "act" source: how many samples the triggered domain's sink received.
std::vector<int> CyclesPerInstant(const std::string& act, const std::string& sink) {
  std::vector<int> counts;
  for (const auto& e : Events()) {
    if (e == "poll:" + act)
      counts.push_back(0);
    else if (e.rfind("in:" + sink + ":", 0) == 0 && !counts.empty())
      ++counts.back();
  }
  return counts;
}

struct CountCase {
  const char* name;
  int NoOfCycles;
  std::vector<Sgl::Float> act;
  std::vector<int> cycles;  // triggered cycles inside each instant
};
void PrintTo(const CountCase& c, std::ostream* os) {
  *os << "N=" << c.NoOfCycles << " samples=" << c.act.size();
}

class TriggerCounts : public CoreTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(TriggerCounts, CyclesRunInsideTheTriggeringInstant) {
  const CountCase& c = GetParam();
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  ScriptSource act("act", a, c.act);
  Sgl::u::ClockTrigger trigger(a, b, c.NoOfCycles);
  TestSource sb("sb", b);
  TestBlock sink("sink");
  act.Output("out") >> trigger.Input("act");
  sb.Output("out") >> sink.Input("in");
  EXPECT_EQ(trigger.Convert2ClockTrigger(), static_cast<Sgl::Clock_trigger_ptr>(&trigger));
  Events().clear();
  EXPECT_EQ(Clock::Execute(a, c.act.size()), 0u);
  EXPECT_EQ(CyclesPerInstant("act", "sink"), c.cycles);
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 0);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
  EXPECT_EQ(capture.Has(
                "Sgl::u::ClockTrigger::ClockTrigger",
                "NoOfCycles <= 0 - \"act\" signal determines number of cycles of activated clock"),
            c.NoOfCycles < 1);
}

INSTANTIATE_TEST_SUITE_P(
    Core, TriggerCounts,
    ::testing::Values(
        CountCase{"FixedCount", 3, {0.7f, 0, -1, 2}, {3, 0, 0, 3}},
        CountCase{"FromSignalRounded", -1, {2.5f, 2.49f}, {3, 2}},
        CountCase{"ZeroMeansFromSignal", 0, {4}, {4}},
        // below half a cycle rounds to nothing and is ignored; NaN does nothing
        CountCase{"BelowHalfAndNaNIgnored", -1, {0.3f, 0.5f, std::nanf(""), 1.49f}, {0, 1, 0, 1}}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return info.param.name; });

TEST_F(CoreTest, NestedTriggersRunInsideEachOther) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  Sgl::Clock_ptr c = Clock::CreateMasterClock();
  TestSource sa("sa", a), sb("sb", b), sc("sc", c);
  Sgl::u::ClockTrigger ta(a, b, 2);   // two cycles of b per instant of a
  Sgl::u::ClockTrigger tb(b, c, -1);  // the sample of b (1, 2, 3 ...) gives the cycles of c
  TestBlock kc("kc");
  sa.Output("out") >> ta.Input("act");
  sb.Output("out") >> tb.Input("act");
  sc.Output("out") >> kc.Input("in");
  Events().clear();
  EXPECT_EQ(Clock::Execute(a, 2), 0u);
  std::vector<std::string> polls;
  for (const auto& e : Events())
    if (e.rfind("poll:", 0) == 0) polls.push_back(e.substr(5));
  // First instant of a: one cycle of c, then two; second instant: three, then four.
  const std::vector<std::string> expected = {"sa", "sb", "sc", "sb", "sc", "sc", "sa", "sb",
                                             "sc", "sc", "sc", "sb", "sc", "sc", "sc", "sc"};
  EXPECT_EQ(polls, expected);
  EXPECT_EQ(kc.sets.size(), 10u);
  EXPECT_EQ(b->n, 4u);
  EXPECT_EQ(c->n, 10u);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

TEST_F(CoreTest, TriggersBeyondTheQueueLimitAreRefused) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  const unsigned n = MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS + 1;
  TestSource act("act", a, n);
  std::vector<std::unique_ptr<Sgl::u::ClockTrigger>> triggers;
  for (unsigned k = 0; k < n; ++k) {
    triggers.push_back(std::make_unique<Sgl::u::ClockTrigger>(a, b, 1));
    act.Output("out" + std::to_string(k + 1)) >> triggers.back()->Input("act");
  }
  TestSource sb("sb", b);
  TestBlock sink("sink");
  sb.Output("out") >> sink.Input("in");
  capture.clear();
  EXPECT_EQ(Clock::Execute(a, 2), 0u);
  // One instant's requests: 100 queued, the 101st refused; all of them run in that instant.
  EXPECT_EQ(sink.sets.size(), 2u * MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS);
  EXPECT_EQ(capture.ErrorCount(), 2u);
  EXPECT_TRUE(
      capture.HasError("Sgl::Clock::AddSignalActivatedClock",
                       "Trying too add more than MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS clocks."));
}

TEST_F(CoreTest, TriggerAndQueueRefusals) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr a2 = Clock::GetClock(a, 1, 2);
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  capture.clear();
  Sgl::u::ClockTrigger no_parent(nullptr, b, 1), no_clock(a, nullptr, 1), own_domain(a, a2, 1);
  for (Sgl::u::ClockTrigger* t : {&no_parent, &no_clock, &own_domain}) {
    EXPECT_EQ(t->Convert2ClockTrigger(), nullptr);
    EXPECT_EQ(t->GetName(), "ClockTrigger");
    EXPECT_FALSE(t->Input("act").is_null());
  }
  Clock::AddSignalActivatedClock(0, b, 0);
  Clock::AddSignalActivatedClock(0, a2, 1);
  Clock::AddSignalActivatedClock(0, nullptr, 1);
  Clock::AddSignalActivatedClock(7, b, 1);
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::u::ClockTrigger::ClockTrigger|ParentClock is NULL\n"
            "E|Sgl::u::ClockTrigger::ClockTrigger|SignalActivatedClock is NULL\n"
            "E|Sgl::u::ClockTrigger::ClockTrigger|SignalActivatedClock belongs to the clock domain "
            "of ParentClock\n"
            "E|Sgl::Clock::AddSignalActivatedClock|Number of cycles must be positive\n"
            "E|Sgl::Clock::AddSignalActivatedClock|Signal activated clock belongs to the "
            "triggering or a running "
            "clock domain (0)\n"
            "E|Sgl::Clock::AddSignalActivatedClock|NULL clock\n"
            "E|Sgl::Clock::AddSignalActivatedClock|Given master clock index does not exist (7)\n");
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 0);
  // A refused trigger keeps the default input routine.
  capture.clear();
  EXECUTE_PTR(&own_domain, 0, 1.0f, nullptr);
  EXPECT_TRUE(capture.HasError("Sgl::Block::Execute", "WARNING: Block uses DummyExecute"));
}

TEST_F(CoreTest, TriggerChecksTheClockOfItsSamples) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  Sgl::Clock_ptr c = Clock::CreateMasterClock();
  Sgl::u::ClockTrigger trigger(a, b, 2);
  capture.clear();
  // A sample on an "act" line without a clock: reported, and the request is still made.
  EXECUTE_PTR(&trigger, 0, 1.0f, nullptr);
  EXPECT_EQ(capture.Dump(), "E|Sgl::u::ClockTrigger::Execute|Input \"act\" has no clock\n");
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 1);
  // Samples from a third domain: reported per sample and queued for the declared domain.
  TestSource sc("sc", c);
  sc.Output("out") >> trigger.Input("act");
  capture.clear();
  EXPECT_EQ(Clock::Execute(c, 2), 0u);
  EXPECT_EQ(capture.ErrorCount(), 2u);
  EXPECT_TRUE(capture.HasError("Sgl::u::ClockTrigger::Execute",
                               "Declared MasterClock and actual MasterClock are different"));
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 3);
  TestSource sb("sb", b);
  TestBlock sink("sink");
  sb.Output("out") >> sink.Input("in");
  EXPECT_EQ(Clock::Execute(a, 1), 0u);
  EXPECT_EQ(sink.sets.size(), 6u);
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 0);
}

// A triggered domain may not re-enter a domain that is running: not when the request is made,
// and not when an entry queued beforehand comes up.
TEST_F(CoreTest, NoNestedRunOfARunningDomain) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  TestSource sa("sa", a), sb("sb", b);
  Sgl::u::ClockTrigger ta(a, b, 1), back(b, a, 1);
  sa.Output("out") >> ta.Input("act");
  sb.Output("out") >> back.Input("act");
  Clock::AddSignalActivatedClock(1, a, 1);  // allowed now: nothing runs
  capture.clear();
  EXPECT_EQ(Clock::Execute(a, 1), 0u);
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Clock::AddSignalActivatedClock|Signal activated clock belongs to the "
            "triggering or a running "
            "clock domain (0)\n"
            "E|Sgl::Clock::Execute|Signal activated clock belongs to a running clock domain (0)\n");
  EXPECT_EQ(sa.emitted, 1u);
  EXPECT_EQ(sb.emitted, 1u);
  EXPECT_EQ(ClockTestAccess::QueueLength(1), 0);
}

// A queued domain that is stuck keeps the instant open only for a bounded number of passes.
TEST_F(CoreTest, StuckQueuedDomainIsReported) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  TestSource sa("sa", a), sb("sb", b);
  Sgl::u::ClockTrigger trigger(a, b, 1);
  TestBlock sink("sink");
  sa.Output("out") >> trigger.Input("act");
  sb.Output("out") >> sink.Input("in");
  sb.refusals_total = -1;
  capture.clear();
  EXPECT_EQ(Clock::Execute(a, 1), 1u);
  const std::string report =
      "I|Sgl::Clock::Execute|Not all sources processed but no source is ready\n"
      "I|Sgl::Clock::Execute|>> Check if there is the feedback loop without Sgl::u::LoopDelay.\n"
      "I|Sgl::Clock::Execute  >>|Number of signal activated clocks still on the list:1\n";
  EXPECT_EQ(capture.Dump(), report);
  const unsigned polls = sb.polls;
  EXPECT_GT(polls, 1u);
  EXPECT_LE(polls, 1000u);
  // The next call continues the same instant and is bounded the same way.
  capture.clear();
  EXPECT_EQ(Clock::Execute(a, 1), 1u);
  EXPECT_EQ(capture.Dump(), report);
  EXPECT_EQ(sa.emitted, 1u);
  sb.refusals_total = 0;
  EXPECT_EQ(Clock::Execute(a, 1), 0u);
  EXPECT_EQ(sink.sets.size(), 1u);
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 0);
}

TEST_F(CoreTest, ClockListsAndColoursFollowTriggers) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr a2 = Clock::GetClock(a, 1, 2);
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  Sgl::Clock_ptr c = Clock::CreateMasterClock();
  Sgl::Clock_ptr d = Clock::CreateMasterClock();
  Sgl::u::ClockTrigger ab(a, b, 1), bc(b, c, 1), ca(c, a, 1), none(a, nullptr, 1);
  Sgl::u::ClockTrigger db(d, b, 1);  // started from elsewhere: not part of a's drawing
  std::vector<Sgl::Clock_ptr> list;
  EXPECT_EQ(Clock::GetAlgorithmClocks(a, list, true), 4);
  EXPECT_EQ(list, (std::vector<Sgl::Clock_ptr>{a, a2, b, c}));
  list.clear();
  EXPECT_EQ(Clock::GetAlgorithmClocks(a, list, false), 2);
  const std::string colour = ",penwidth=3.0,color=" + Sgl::DOT_colors[1] + "]";
  const std::string params = ab.GetComponentNodeParams_DOTfile();
  EXPECT_EQ(params.substr(params.size() - colour.size()), colour);
  EXPECT_EQ(none.GetComponentNodeParams_DOTfile().find("penwidth"), std::string::npos);
  // Triggers outlive the clocks they start: nothing of a released clock is read.
  Clock::FreeClocks(b);
  list.clear();
  EXPECT_EQ(Clock::GetAlgorithmClocks(a, list, true), 2);
  EXPECT_EQ(ab.GetComponentNodeParams_DOTfile().find("penwidth"), std::string::npos);
  Clock::FreeClocks();
  list.clear();
  EXPECT_EQ(Clock::GetAlgorithmClocks(a, list, true), 0);
}

}  // namespace
