// The scheduler: instants, passes, notifications, reordering, waits and stuck instants.
#include "core_test_util.h"

#include <functional>

#include <unistd.h>

using Sgl::Clock;
using Sgl::ClockTestAccess;
using namespace sgltest;

namespace {

std::vector<std::string> EventsOf(const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& e : Events())
    if (e.rfind(prefix, 0) == 0) out.push_back(e);
  return out;
}

TEST_F(CoreTest, OneSourceOneClock) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource s("s", m);
  EXPECT_EQ(Clock::Execute(m, 5), 0u);
  EXPECT_EQ(s.polls, 5u);
  EXPECT_EQ(m->n, 5u);
  EXPECT_TRUE(ClockTestAccess::Terminated(0));
}

// A domain: derived clocks (parent index, L, M; index 0 is the master), one source per clock,
// a sequence of Execute(reference index, cycles) calls and the emissions expected per clock.
struct MultirateCase {
  const char* name;
  std::vector<std::array<int64_t, 3>> derived;
  std::vector<std::pair<int, uint64_t>> calls;
  std::vector<unsigned> emissions;
};
void PrintTo(const MultirateCase& c, std::ostream* os) {
  for (unsigned e : c.emissions) *os << e << " ";
}

class Multirate : public CoreTest, public ::testing::WithParamInterface<MultirateCase> {};

TEST_P(Multirate, EmissionCounts) {
  const MultirateCase& c = GetParam();
  std::vector<Sgl::Clock_ptr> clocks{Clock::CreateMasterClock()};
  for (const auto& d : c.derived) clocks.push_back(Clock::GetClock(clocks[d[0]], d[1], d[2]));
  std::vector<std::unique_ptr<TestSource>> sources;
  for (size_t i = 0; i < clocks.size(); ++i)
    sources.push_back(std::make_unique<TestSource>("s" + std::to_string(i), clocks[i]));
  std::vector<std::unique_ptr<TestBlock>> sinks;
  for (size_t i = 0; i < clocks.size(); ++i) {
    sinks.push_back(std::make_unique<TestBlock>("k" + std::to_string(i)));
    sources[i]->Output("out") >> sinks[i]->Input("in");
  }
  for (const auto& call : c.calls) EXPECT_EQ(Clock::Execute(clocks[call.first], call.second), 0u);
  std::vector<unsigned> emitted;
  for (const auto& s : sources) emitted.push_back(s->emitted);
  EXPECT_EQ(emitted, c.emissions);
  for (size_t i = 0; i < clocks.size(); ++i) EXPECT_EQ(sinks[i]->sets.size(), c.emissions[i]);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
  for (size_t i = 0; i < clocks.size(); ++i) EXPECT_EQ(clocks[i]->n, c.emissions[i]);
  for (const auto& s : sources)
    for (size_t k = 0; k < s->seen_clocks.size(); ++k)
      ASSERT_EQ(s->seen_clocks[k], s->GetOutputClock(0));
}

INSTANTIATE_TEST_SUITE_P(
    Core, Multirate,
    ::testing::Values(
        // master at 2/1 and 1/3 of the master, two calls: master 2x3, fast 2x6, slow 2x1
        MultirateCase{"FastAndSlowTwoCalls", {{0, 2, 1}, {0, 1, 3}}, {{0, 3}, {0, 3}}, {6, 12, 2}},
        // master of cycle length 2 with a child of length 1: three cycles are six instants
        MultirateCase{"ThreeMasterCycles", {{0, 2, 1}}, {{0, 3}}, {3, 6}},
        MultirateCase{"OneMasterCycle", {{0, 2, 1}}, {{0, 1}}, {1, 2}},
        // the reference is the slow clock: one of its cycles is three master cycles
        MultirateCase{"SlowReference", {{0, 1, 3}}, {{1, 1}}, {3, 1}},
        MultirateCase{
            "MasterThenSlowReference", {{0, 1, 2}, {0, 1, 3}}, {{0, 6}, {2, 1}}, {9, 5, 3}}),
    [](const ::testing::TestParamInfo<MultirateCase>& info) { return info.param.name; });

TEST_F(CoreTest, StuckRunIsContinuedExactly) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr half = Clock::GetClock(m, 1, 2);
  TestSource gate("gate", m), slow("slow", half);
  TestBlock sink("sink", 1), sink2("sink2", 1);
  gate.Output("out") >> sink.Input("in");
  slow.Output("out") >> sink2.Input("in");
  gate.block_at = 2;  // stuck at the third instant
  EXPECT_EQ(Clock::Execute(m, 5), 3u);
  EXPECT_FALSE(ClockTestAccess::Terminated(0));
  EXPECT_TRUE(
      capture.Has("Sgl::Clock::Execute", "Not all sources processed but no source is ready"));
  EXPECT_EQ(Clock::Execute(m, 3), 3u);  // still stuck: the same instant, reported again
  EXPECT_EQ(slow.emitted, 2u);          // instants 0 and 2: the slow source is not polled twice
  gate.block_at = ~0u;
  EXPECT_EQ(Clock::Execute(m, 3), 0u);  // the remaining base ticks
  EXPECT_EQ(gate.emitted, 5u);
  EXPECT_EQ(slow.emitted, 3u);
  EXPECT_EQ(Clock::Execute(m, 1), 0u);
  EXPECT_EQ(gate.emitted, 6u);
  EXPECT_EQ(slow.emitted, 3u);
}

TEST_F(CoreTest, NotificationsPrecedePollsOfAnInstant) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr half = Clock::GetClock(m, 1, 2);
  Listener lm("Lm"), lc("Lc");
  lm.RegisterForNotification(m);
  lc.RegisterForNotification(half);
  TestSource sm("Sm", m), sc("Sc", half);
  TestBlock km("km"), kc("kc");
  sm.Output("out") >> km.Input("in");
  sc.Output("out") >> kc.Input("in");
  Events().clear();
  EXPECT_EQ(Clock::Execute(m, 2), 0u);
  const std::vector<std::string> expected = {"notify:Lm", "notify:Lc", "poll:Sc",
                                             "in:kc:0=1", "poll:Sm",   "in:km:0=1",
                                             "notify:Lm", "poll:Sm",   "in:km:0=2"};
  EXPECT_EQ(Events(), expected);
}

TEST_F(CoreTest, SourceNotReadyIsPolledAgainAndMovesBack) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource a("A", m), b("B", m), c("C", m);
  TestBlock sink("sink", 3);
  a.Output("out") >> sink.Input("in1");
  b.Output("out") >> sink.Input("in2");
  c.Output("out") >> sink.Input("in3");
  a.refusals_total = 1;
  EXPECT_EQ(Clock::Execute(m, 1), 0u);
  EXPECT_EQ(EventsOf("poll:"), (std::vector<std::string>{"poll:A", "poll:B", "poll:C", "poll:A"}));
  EXPECT_EQ(m->SourcesTable, (std::vector<Sgl::Source_ptr>{&b, &c, &a}));
  ASSERT_EQ(sink.sets.size(), 1u);

  // Refusing once in every instant costs one extra pass per instant.
  Events().clear();
  b.refuse_per_instant = 1;
  EXPECT_EQ(Clock::Execute(m, 3), 0u);
  EXPECT_EQ(b.emitted, 4u);
  EXPECT_EQ(EventsOf("poll:B").size(), 6u);
  EXPECT_EQ(sink.sets.size(), 4u);
}

TEST_F(CoreTest, StuckInstantReport) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Listener l("L");
  l.RegisterForNotification(m);
  TestSource stuck("stuck", m), ok("ok", m);
  TestBlock sink("sink", 2);
  stuck.Output("out") >> sink.Input("in1");
  ok.Output("out") >> sink.Input("in2");
  stuck.refusals_total = -1;
  capture.clear();
  EXPECT_EQ(Clock::Execute(m, 4), 4u);
  const std::string report =
      "I|Sgl::Clock::Execute|Not all sources processed but no source is ready\n"
      "I|Sgl::Clock::Execute|>> Check if there is the feedback loop without Sgl::u::LoopDelay.\n"
      "I|Sgl::Clock::Execute  >>|Number of signal activated clocks still on the list:0\n"
      "I|Sgl::Clock::Execute  >>|0:0) NOTIFY: L\n"
      "I|Sgl::Clock::Execute  >>|0:0) PROCESS: ok\n"
      "I|Sgl::Clock::Execute  >>|0:1) PROCESS: stuck\n";
  EXPECT_EQ(capture.Dump(), report);
  capture.clear();
  EXPECT_EQ(Clock::Execute(m, 4), 4u);  // continues the same instant, in base ticks
  EXPECT_EQ(capture.Dump(), report);
  EXPECT_EQ(ok.emitted, 1u);
}

int g_sleeps = 0;
void CountSleep(uint32_t ms) {
  EXPECT_EQ(ms, 1u);
  ++g_sleeps;
}

// After the sleep limit the call returns its ticks left with one error line; the next call
// continues the same instant (and may sleep again).
TEST_F(CoreTest, InputNeedingTimeSleepsAtMostTheLimit) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource in("audio", m);
  TestBlock sink("sink", 1);
  in.Output("out") >> sink.Input("in");
  in.refusals_total = 1500;
  in.ask_for_time = true;
  capture.clear();
  g_sleeps = 0;
  Sgl::f::SetSleepFunction(&CountSleep);
  EXPECT_EQ(Clock::Execute(m, 2), 2u);
  EXPECT_EQ(g_sleeps, static_cast<int>(Sgl::MAX_timeout_counter));
  EXPECT_EQ(in.polls, 1001u);
  EXPECT_EQ(in.emitted, 0u);
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Clock::Execute|Clock domain 0 waited too long for an input that needs more "
            "time (1000 waits of 1 ms)\n");
  capture.clear();
  EXPECT_EQ(Clock::Execute(m, 2), 0u);
  Sgl::f::SetSleepFunction(nullptr);
  EXPECT_EQ(g_sleeps, 1499);
  EXPECT_EQ(in.polls, 1502u);
  EXPECT_EQ(in.emitted, 2u);
  EXPECT_EQ(capture.lines().size(), 0u) << capture.Dump();
}

// An input that never delivers: every call returns (in a child, so that a call that spins for
// ever fails this test only).
TEST_F(CoreTest, InputThatNeverDeliversEndsTheCall) {
  EXPECT_EXIT(
      {
        Sgl::Clock_ptr m = Clock::CreateMasterClock();
        Sgl::Clock_ptr slow = Clock::GetClock(m, 1, 2);
        TestSource in("audio", slow);
        TestSource other("other", m);
        in.refusals_total = -1;
        in.ask_for_time = true;
        Sgl::f::SetSleepFunction([](uint32_t) {});
        alarm(20);
        bool ok = Clock::Execute(m, 3) == 3u && Clock::Execute(m, 6) == 6u;
        ok = ok && Clock::Execute(m, 6, true) == 6u && other.emitted == 1;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A block that queues `cycles` cycles of `target` for every sample it receives.
class Trigger : public Sgl::Block {
 public:
  Trigger(Sgl::Clock_ptr target, uint64_t cycles) : target_(target), cycles_(cycles) {
    SetName("trig");
    SetNoOfInputs(1, false);
    DefineInput("in", 0);
    Execute_ptr = &Trigger::InputRoutine;
  }

 private:
  static void InputRoutine(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<Trigger*>(block);
    Events().push_back("trigger");
    Clock::AddSignalActivatedClock(self->GetBlockInputClock(0)->GetMasterClockIndex(),
                                   self->target_, self->cycles_);
  }
  Sgl::Clock_ptr target_;
  uint64_t cycles_;
};

TEST_F(CoreTest, QueuedClockRunsInsideTheTriggeringInstant) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  TestSource sa("Sa", a), sb("Sb", b);
  Trigger trig(b, 2);
  TestBlock sink("sink", 1);
  sa.Output("out") >> trig.Input("in");
  sb.Output("out") >> sink.Input("in");
  Events().clear();
  EXPECT_EQ(Clock::Execute(a, 2), 0u);
  const std::vector<std::string> expected = {"poll:Sa", "trigger",     "poll:Sb", "in:sink:0=1",
                                             "poll:Sb", "in:sink:0=2", "poll:Sa", "trigger",
                                             "poll:Sb", "in:sink:0=3", "poll:Sb", "in:sink:0=4"};
  EXPECT_EQ(Events(), expected);
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 0);
  EXPECT_TRUE(ClockTestAccess::Terminated(1));
}

TEST_F(CoreTest, QueueHoldsAHundredEntries) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  for (int i = 0; i < MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS + 1; ++i)
    Clock::AddSignalActivatedClock(0, b, 1);
  EXPECT_EQ(ClockTestAccess::QueueLength(0), MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS);
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Clock::AddSignalActivatedClock|Trying too add more than "
            "MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS "
            "clocks.\n");
  TestSource sb("Sb", b);
  TestBlock sink("sink", 1);
  sb.Output("out") >> sink.Input("in");
  EXPECT_EQ(Clock::Execute(a, 1), 0u);
  EXPECT_EQ(sb.emitted, 100u);
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 0);
}

TEST_F(CoreTest, ExecuteRefusesBadArguments) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource s("s", m);
  EXPECT_EQ(Clock::Execute(m, 0), 0u);
  EXPECT_EQ(Clock::Execute(nullptr, 3), 0u);
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Clock::Execute|NoOfCyclesToProcess must be positive\n"
            "E|Sgl::Clock::Execute|NULL ReferenceClock\n");
  EXPECT_EQ(s.polls, 0u);
  EXPECT_TRUE(ClockTestAccess::Terminated(0));
}

// A source that tries to add clocks to its own domain while that domain runs.
class ClockMaker : public Sgl::Source {
 public:
  explicit ClockMaker(Sgl::Clock_ptr clock) {
    SetName("maker");
    SetNoOfOutputs(1);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &ClockMaker::Emit;
  }
  Sgl::Clock_ptr reused = nullptr, added = nullptr;
  Clock* direct = nullptr;

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<ClockMaker*>(source);
    if (self->direct != nullptr) return true;
    self->reused = Clock::GetClock(clock, 1, 1);
    self->added = Clock::GetClock(clock, 1, 5);
    self->direct = new Clock(clock, 1, 7);
    return true;
  }
};

TEST_F(CoreTest, NoClockJoinsADomainWhileItRuns) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource s("s", m);
  TestBlock sink("sink", 1);
  s.Output("out") >> sink.Input("in");
  EXPECT_EQ(Clock::Execute(m, 3), 0u);
  ClockMaker running(m);
  EXPECT_EQ(Clock::Execute(m, 3), 0u);
  EXPECT_EQ(running.reused, m);
  EXPECT_EQ(running.added, nullptr);
  ASSERT_NE(running.direct, nullptr);
  EXPECT_EQ(running.direct->GetMasterClockIndex(), Clock::NoDomain);
  EXPECT_EQ(Clock::GetNoOfClocks(), 1u);
  EXPECT_EQ(s.emitted, 6u);
  EXPECT_TRUE(capture.HasError("GetClock",
                               "Cannot add a clock to a domain while Sgl::Clock::Execute runs it"));
  EXPECT_TRUE(capture.HasError("Sgl::Clock::Clock",
                               "Cannot add a clock to a domain while Sgl::Clock::Execute runs it"));
  delete running.direct;
  // Outside a run the same requests succeed.
  EXPECT_NE(Clock::GetClock(m, 1, 5), nullptr);
}

}  // namespace

namespace {
// Calls `action` with the number of samples it has received so far, on every sample.
class Actor final : public Sgl::Block {
 public:
  explicit Actor(std::function<void(unsigned)> action) : action_(std::move(action)) {
    SetName("actor");
    SetNoOfInputs(1, false);
    DefineInput("in", 0);
    Execute_ptr = &Actor::Take;
  }

 private:
  static void Take(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<Actor*>(block);
    Events().push_back("in:actor=" + Fmt(value));
    self->action_(self->received_++);
  }
  std::function<void(unsigned)> action_;
  unsigned received_ = 0;
};

struct RunChange {
  const char* name;
  // Done by a routine during the run, at the given sample; may keep what it builds in `kept`.
  std::function<void(Sgl::Clock_ptr clock, unsigned sample,
                     std::vector<std::unique_ptr<Sgl::Component>>& kept)>
      change;
};

class ChangesDuringARun : public CoreTest, public ::testing::WithParamInterface<RunChange> {
 protected:
  // Polls, deliveries, what Execute returned and the cycle count, for a run of a lone clock with
  // one source; with `listener`, a notified component makes every instant take the general path.
  // With `two_clocks`, a second clock of the domain (3/2 of the first) runs a source of its own;
  // with `change_on_side` that source feeds the routine that makes the change, on its own clock
  // (in an instant due to both clocks it is polled before the first clock's source).
  std::vector<std::string> Run(bool listener, bool two_clocks, bool change_on_side = false) {
    Events().clear();
    Sgl::Clock_ptr m = Clock::CreateMasterClock();
    Sgl::Clock_ptr other = Clock::CreateMasterClock();
    std::unique_ptr<TestSource> side;
    std::unique_ptr<TestBlock> side_sink;
    if (two_clocks) {
      side = std::make_unique<TestSource>("side", Clock::GetClock(m, 3, 2));
      side_sink = std::make_unique<TestBlock>("side_sink");
      if (!change_on_side) side->Output("out") >> side_sink->Input("in");
    }
    std::vector<std::unique_ptr<Sgl::Component>> kept;
    TestSource src("src", m);
    TestSource far("far", other);
    TestBlock far_sink("far_sink");
    far.Output("out") >> far_sink.Input("in");
    Sgl::Clock_ptr changed = two_clocks && change_on_side ? Clock::GetClock(m, 3, 2) : m;
    Actor actor([&](unsigned sample) { GetParam().change(changed, sample, kept); });
    if (two_clocks && change_on_side) {
      side->Output("out") >> actor.Input("in");
      src.Output("out") >> side_sink->Input("in");
    } else {
      src.Output("out") >> actor.Input("in");
    }
    Listener l("l");
    if (listener) l.RegisterForNotification(m);
    std::vector<std::string> seen;
    for (uint64_t cycles : {5u, 3u}) {
      const uint64_t left = Clock::Execute(m, cycles, true);
      seen.push_back("left=" + std::to_string(left) + " n=" + std::to_string(m->n));
    }
    for (const std::string& e : Events())
      if (e.rfind("notify:", 0) != 0) seen.push_back(e);
    kept.clear();
    side.reset();
    side_sink.reset();
    Clock::FreeClocks();
    return seen;
  }
};

// The fast instants of a lone clock give up on any change a routine makes and the run goes on
// exactly as the general passes would run it.
TEST_P(ChangesDuringARun, SameAsTheGeneralPasses) {
  for (bool two_clocks : {false, true}) {
    const std::vector<std::string> general = Run(true, two_clocks);
    const std::vector<std::string> fast = Run(false, two_clocks);
    EXPECT_EQ(fast, general) << (two_clocks ? "two clocks" : "one clock");
    EXPECT_GT(general.size(), 8u);
  }
}

// The same when the change comes from the clock polled first in an instant due to both.
TEST_P(ChangesDuringARun, SameAsTheGeneralPassesWhenTheOtherClockChangesThem) {
  const std::vector<std::string> general = Run(true, true, true);
  const std::vector<std::string> fast = Run(false, true, true);
  EXPECT_EQ(fast, general);
  EXPECT_GT(general.size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Core, ChangesDuringARun,
    ::testing::Values(RunChange{"Nothing", [](Sgl::Clock_ptr, unsigned, auto&) {}},
                      RunChange{"SourceAdded",
                                [](Sgl::Clock_ptr m, unsigned sample, auto& kept) {
                                  if (sample != 2) return;
                                  auto extra = std::make_unique<TestSource>("extra", m);
                                  auto sink = std::make_unique<TestBlock>("extra_sink");
                                  extra->Output("out") >> sink->Input("in");
                                  kept.push_back(std::move(sink));
                                  kept.push_back(std::move(extra));
                                }},
                      // The fourth sample of the side clock comes in an instant due to both clocks.
                      RunChange{"SourceAddedAtTheFourthSample",
                                [](Sgl::Clock_ptr m, unsigned sample, auto& kept) {
                                  if (sample != 3) return;
                                  auto extra = std::make_unique<TestSource>("extra", m);
                                  auto sink = std::make_unique<TestBlock>("extra_sink");
                                  extra->Output("out") >> sink->Input("in");
                                  kept.push_back(std::move(sink));
                                  kept.push_back(std::move(extra));
                                }},
                      RunChange{"SourceRemoved",
                                [](Sgl::Clock_ptr m, unsigned sample, auto& kept) {
                                  if (sample == 1)
                                    kept.push_back(std::make_unique<TestSource>("extra", m));
                                  if (sample == 3) kept.clear();
                                }},
                      RunChange{"ListenerAdded",
                                [](Sgl::Clock_ptr m, unsigned sample, auto& kept) {
                                  if (sample != 1) return;
                                  auto l = std::make_unique<Listener>("late");
                                  l->RegisterForNotification(m);
                                  kept.push_back(std::move(l));
                                }},
                      RunChange{"ClockQueued",
                                [](Sgl::Clock_ptr m, unsigned sample, auto&) {
                                  if (sample == 2 || sample == 6)
                                    Clock::AddSignalActivatedClock(m->GetMasterClockIndex(),
                                                                   ClockTestAccess::Master(1), 2);
                                }}),
    [](const ::testing::TestParamInfo<RunChange>& info) { return std::string(info.param.name); });

// A source that is not ready ends the fast instants where the general pass would stand, on a
// lone clock and on a domain of two clocks whose instants are due to one or both.
TEST_F(CoreTest, RefusalInTheMiddleOfFastInstants) {
  for (bool two_clocks : {false, true}) {
    std::vector<std::vector<std::string>> runs;
    for (bool listener : {true, false}) {
      Events().clear();
      Sgl::Clock_ptr m = Clock::CreateMasterClock();
      TestSource src("src", m);
      TestBlock sink("sink");
      src.Output("out") >> sink.Input("in");
      std::unique_ptr<TestSource> side;
      std::unique_ptr<TestBlock> side_sink;
      if (two_clocks) {
        side = std::make_unique<TestSource>("side", Clock::GetClock(m, 3, 2));
        side_sink = std::make_unique<TestBlock>("side_sink");
        side->Output("out") >> side_sink->Input("in");
        side->block_at = 3;  // refuses at the start of the second period, with both clocks due
      }
      Listener l("l");
      if (listener) l.RegisterForNotification(m);
      src.block_at = 3;
      std::vector<std::string> seen;
      for (uint64_t cycles : {6u, 4u}) {
        const uint64_t left = Clock::Execute(m, cycles, true);
        seen.push_back("left=" + std::to_string(left) + " n=" + std::to_string(m->n));
        src.block_at = ~0u;
        if (side) side->block_at = ~0u;
      }
      for (const std::string& e : Events())
        if (e.rfind("notify:", 0) != 0) seen.push_back(e);
      runs.push_back(seen);
      side.reset();
      side_sink.reset();
      Clock::FreeClocks();
    }
    EXPECT_EQ(runs[1], runs[0]) << (two_clocks ? "two clocks" : "one clock");
    if (!two_clocks) {
      EXPECT_EQ(runs[0][0], "left=3 n=3");
    }
  }
}
}  // namespace

namespace {
// Domains whose clocks all have one source and nothing to notify run their scheduled instants in
// a loop of their own; with a listener on the master clock every instant takes the general
// passes. Both give the same polls, deliveries, cycle counts and ticks left, whether an instant
// has one, two or three due clocks and whichever source is not ready at the start of one.
struct PlainDomainCase {
  const char* name;
  std::vector<std::pair<int64_t, int64_t>> rates;  // the clocks beside the master, L/M of it
  int refusing;       // the source refusing once per instant (-1: none)
  unsigned block_at;  // its own blocked sample count (~0u: none)
};

class PlainDomains : public CoreTest, public ::testing::WithParamInterface<PlainDomainCase> {
 protected:
  std::vector<std::string> Run(bool listener) {
    Events().clear();
    const PlainDomainCase& c = GetParam();
    Sgl::Clock_ptr m = Clock::CreateMasterClock();
    std::vector<Sgl::Clock_ptr> clocks{m};
    for (const auto& r : c.rates) clocks.push_back(Clock::GetClock(m, r.first, r.second));
    std::vector<std::unique_ptr<TestSource>> sources;
    std::vector<std::unique_ptr<TestBlock>> sinks;
    for (size_t k = 0; k < clocks.size(); ++k) {
      sources.push_back(std::make_unique<TestSource>("s" + std::to_string(k), clocks[k]));
      sinks.push_back(std::make_unique<TestBlock>("b" + std::to_string(k)));
      sources.back()->Output("out") >> sinks.back()->Input("in");
    }
    if (c.refusing >= 0) {
      // Unless blocked (the run then stops at a stuck instant), it asks for time, so that an
      // instant whose only due source refused is waited for.
      sources[static_cast<size_t>(c.refusing)]->refuse_per_instant = 1;
      sources[static_cast<size_t>(c.refusing)]->ask_for_time = c.block_at == ~0u;
      sources[static_cast<size_t>(c.refusing)]->block_at = c.block_at;
    }
    Listener l("l");
    if (listener) l.RegisterForNotification(m);
    std::vector<std::string> seen;
    for (uint64_t cycles : {7u, 5u, 1u}) {
      const uint64_t left = Clock::Execute(m, cycles, true);
      std::string counts = "left=" + std::to_string(left);
      for (Sgl::Clock_ptr k : clocks) counts += " n=" + std::to_string(k->n);
      seen.push_back(counts);
      if (c.refusing >= 0) sources[static_cast<size_t>(c.refusing)]->block_at = ~0u;
    }
    for (const std::string& e : Events())
      if (e.rfind("notify:", 0) != 0) seen.push_back(e);
    sinks.clear();
    sources.clear();
    Clock::FreeClocks();
    return seen;
  }
};

TEST_P(PlainDomains, SameAsTheGeneralPasses) {
  const std::vector<std::string> general = Run(true);
  const std::vector<std::string> plain = Run(false);
  EXPECT_EQ(plain, general);
  EXPECT_GT(general.size(), 12u);
}

INSTANTIATE_TEST_SUITE_P(
    Core, PlainDomains,
    ::testing::Values(PlainDomainCase{"TwoClocks", {{3, 2}}, -1, ~0u},
                      PlainDomainCase{"TwoClocksSecondNotReadyFirst", {{3, 2}}, 1, ~0u},
                      PlainDomainCase{"TwoClocksMasterNotReadyFirst", {{3, 2}}, 0, ~0u},
                      PlainDomainCase{"TwoClocksSecondBlocked", {{3, 2}}, 1, 4},
                      PlainDomainCase{"ThreeClocks", {{3, 2}, {2, 1}}, -1, ~0u},
                      PlainDomainCase{"ThreeClocksLastNotReadyFirst", {{3, 2}, {2, 1}}, 2, ~0u},
                      PlainDomainCase{"ThreeClocksMiddleBlocked", {{3, 2}, {2, 1}}, 1, 5},
                      PlainDomainCase{"SlowerClock", {{2, 5}}, 1, ~0u}),
    [](const ::testing::TestParamInfo<PlainDomainCase>& info) { return info.param.name; });
}  // namespace
