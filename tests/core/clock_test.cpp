// Clock domains: creation, reuse, cycle lengths, rates, registration and release.
#include "core_test_util.h"

using Sgl::Clock;
using Sgl::ClockTestAccess;
using namespace sgltest;

namespace {

// A master starts as its own time base: no parent, a ratio of 0/0, and length and period 1. Asking
// for 1/1 of it hands the master back, so the count stays at one.
TEST_F(CoreTest, FreshMasterClock) {
  EXPECT_EQ(Clock::GetNoOfClocks(), 0u);
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  EXPECT_EQ(m->GetMasterClockIndex(), 0u);
  EXPECT_EQ(m->cycle_length, 1u);
  EXPECT_EQ(m->ParentClock, nullptr);
  EXPECT_EQ(m->L, 0);
  EXPECT_EQ(m->M, 0);
  EXPECT_EQ(ClockTestAccess::CommonPeriod(0), 1u);
  EXPECT_TRUE(ClockTestAccess::Terminated(0));
  EXPECT_EQ(ClockTestAccess::QueueLength(0), 0);
  EXPECT_EQ(Clock::GetClock(m, 1, 1), m);
  EXPECT_EQ(Clock::GetNoOfClocks(), 1u);
}

// One step of building a domain: GetClock(parent, L, M), parent given by its step index
// (0 = master); the expected cycle lengths of all steps' clocks afterwards and the period.
struct Step {
  int parent;
  int64_t L, M;
  int same_as;  // step whose clock must be returned again (-1: a new clock)
  // One length per distinct clock, the master first. A step that gets an existing clock back adds
  // a second pointer to it at the end of the test's list, and this vector may stop short of that
  // entry.
  std::vector<uint64_t> cycles;
  uint64_t period;
};
void PrintTo(const Step& s, std::ostream* os) { *os << s.L << "/" << s.M; }

struct CycleCase {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const CycleCase& c, std::ostream* os) {
  *os << c.name;
  for (const Step& s : c.steps) {
    *os << " ";
    PrintTo(s, os);
  }
}

class CycleLengths : public CoreTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(CycleLengths, RescaleAndReuse) {
  std::vector<Sgl::Clock_ptr> clocks{Clock::CreateMasterClock()};
  for (const Step& step : GetParam().steps) {
    Sgl::Clock_ptr c = Clock::GetClock(clocks[step.parent], step.L, step.M);
    ASSERT_NE(c, nullptr);
    if (step.same_as >= 0) {
      EXPECT_EQ(c, clocks[step.same_as]);
    }
    clocks.push_back(c);
    std::vector<uint64_t> cycles;
    for (size_t i = 0; i < step.cycles.size(); ++i) cycles.push_back(clocks[i]->cycle_length);
    EXPECT_EQ(cycles, step.cycles);
    EXPECT_EQ(ClockTestAccess::CommonPeriod(0), step.period);
  }
}

// A clock's length is its parent's length times M / L, in ticks of the domain. With lengths 1 and
// 3, a 2/1 clock would need half a tick, so all are doubled to 2, 6 and 1. In the last case 3/2 of
// the master needs 2/3 of a tick: 1, 2, 6 are tripled to 3, 6, 18 and the new clock gets 2. The
// period is the least common multiple, here 18.
INSTANTIATE_TEST_SUITE_P(Core, CycleLengths,
                         ::testing::Values(CycleCase{"FastClockRescalesThenReused",
                                                     {{0, 1, 3, -1, {1, 3}, 3},
                                                      {0, 2, 1, -1, {2, 6, 1}, 6},
                                                      {0, 2, 1, 2, {2, 6, 1}, 6},
                                                      {1, 3, 1, 0, {2, 6, 1}, 6}}},
                                           CycleCase{"UnreducedRatio", {{0, 4, 2, -1, {2, 1}, 2}}},
                                           CycleCase{"NestedSlowThenThreeHalves",
                                                     {{0, 1, 2, -1, {1, 2}, 2},
                                                      {1, 1, 3, -1, {1, 2, 6}, 6},
                                                      {0, 3, 2, -1, {3, 6, 18, 2}, 18}}}),
                         [](const ::testing::TestParamInfo<CycleCase>& info) {
                           return info.param.name;
                         });

TEST_F(CoreTest, RemovingClocksShrinksAndRederives) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr third = Clock::GetClock(m, 1, 3);
  Sgl::Clock_ptr twice = Clock::GetClock(m, 2, 1);
  // The 2/1 clock had forced the lengths 2, 6 and 1; once it is gone, 2 and 6 share the factor 2
  // and shrink to 1 and 3.
  delete twice;
  EXPECT_EQ(m->cycle_length, 1u);
  EXPECT_EQ(third->cycle_length, 3u);
  EXPECT_EQ(ClockTestAccess::CommonPeriod(0), 3u);

  Sgl::Clock_ptr half = Clock::GetClock(m, 1, 2);
  Sgl::Clock_ptr sixth = Clock::GetClock(half, 1, 3);
  // sixth was derived through half, so it moves to the master with the product of both ratios, 1/2
  // times 1/3; its length of 6 does not change.
  delete half;
  EXPECT_EQ(sixth->ParentClock, m);
  EXPECT_EQ(sixth->L, 1);
  EXPECT_EQ(sixth->M, 6);
  EXPECT_EQ(sixth->cycle_length, 6u);
  EXPECT_EQ(Clock::GetNoOfClocks(), 3u);
}

TEST_F(CoreTest, DestroyingTheMasterHandsTheDomainOn) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr half = Clock::GetClock(m, 1, 2);
  Sgl::Clock_ptr third = Clock::GetClock(m, 1, 3);
  TestSource s("s", third);
  delete m;
  // The half-rate clock takes over slot 0 as master. The remaining lengths 2 and 3 share no
  // factor, so they stay as they were.
  EXPECT_EQ(ClockTestAccess::Master(0), half);
  EXPECT_EQ(half->ParentClock, nullptr);
  EXPECT_EQ(third->ParentClock, half);
  EXPECT_EQ(third->L, 2);  // 1/3 of the old master is 2/3 of its half-rate clock
  EXPECT_EQ(third->M, 3);
  EXPECT_EQ(half->cycle_length, 2u);
  EXPECT_EQ(third->cycle_length, 3u);
  EXPECT_EQ(Clock::Execute(half, 2), 0u);  // 4 base ticks: instants 0, 2, 3
  // The source runs on the clock of length 3, due at ticks 0 and 3; tick 6 lies past the end of
  // the run.
  EXPECT_EQ(s.emitted, 2u);
}

TEST_F(CoreTest, DomainSlotsAreReused) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  EXPECT_EQ(b->GetMasterClockIndex(), 1u);
  delete a;
  // The slot of a is empty but still counted, since b keeps index 1 behind it; the next master
  // fills the gap instead of opening a third slot.
  EXPECT_EQ(ClockTestAccess::NoOfMasterClocks(), 2u);
  Sgl::Clock_ptr c = Clock::CreateMasterClock();
  EXPECT_EQ(c->GetMasterClockIndex(), 0u);
  // Without an argument the call frees every domain and drops the slot count to zero, so numbering
  // restarts at 0.
  Clock::FreeClocks();
  EXPECT_EQ(Clock::GetNoOfClocks(), 0u);
  EXPECT_EQ(ClockTestAccess::NoOfMasterClocks(), 0u);
  EXPECT_EQ(Clock::CreateMasterClock()->GetMasterClockIndex(), 0u);
  EXPECT_EQ(ClockTestAccess::NoOfMasterClocks(), 1u);
}

TEST_F(CoreTest, FreeClocksOfOneDomain) {
  Sgl::Clock_ptr a = Clock::CreateMasterClock();
  Clock::GetClock(a, 1, 2);
  Sgl::Clock_ptr b = Clock::CreateMasterClock();
  Clock::FreeClocks(nullptr);
  EXPECT_EQ(capture.Dump(), "I|Sgl::Clock::FreeClocks|Reference clock is NULL\n");
  Clock::FreeClocks(a);
  EXPECT_EQ(Clock::GetNoOfClocks(), 1u);
  capture.clear();
  Clock::FreeClocks(a);  // already gone: found on no list, nothing of it is read
  EXPECT_TRUE(capture.HasError(
      "Sgl::Clock::FreeClocks",
      "Reference clock refers to Master Clock which it is not related to (it's possible "
      "that Reference clock is invalid or was deleted before)"));
  EXPECT_EQ(Clock::GetNoOfClocks(), 1u);
  EXPECT_EQ(ClockTestAccess::Master(1), b);
}

TEST_F(CoreTest, SamplingRatesFollowTheCycleLengths) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr third = Clock::GetClock(m, 1, 3);
  EXPECT_EQ(m->GetSamplingRate(), -1);
  // A rate given to one clock fixes the whole domain: the tick rate is 8000 times length 3 =
  // 24000, and a clock's rate is that divided by its length. Until then the rate reads -1.
  third->SetSamplingRate(8000);
  EXPECT_EQ(m->GetSamplingRate(), 24000);
  EXPECT_EQ(m->GlobalSamplingRate, 24000);
  Sgl::Clock_ptr twice = Clock::GetClock(m, 2, 1);  // rescales: the rates stay
  EXPECT_EQ(twice->GetSamplingRate(), 48000);
  EXPECT_EQ(third->GetSamplingRate(), 8000);
  // The tick rate doubles along with the lengths, now 2, 6 and 1: 48000 / 6 still gives 8000, and
  // 48000 / 1 is the new clock's rate.
  EXPECT_EQ(m->GlobalSamplingRate, 48000);
}

TEST_F(CoreTest, RegistrationTablesOutliveNoClock) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  // Held by pointer so that the destructors of source and listener run inside the test, after
  // FreeClocks and before the error count is read.
  auto src = std::make_unique<TestSource>("s", m);
  src->RegisterOutputClock(m, 0);
  EXPECT_EQ(m->NoOfSources, 1u);
  auto listener = std::make_unique<Listener>("l");
  listener->RegisterForNotification(m);
  Clock::FreeClocks();
  // Withdrawal after the clocks are gone must not touch them (the sanitizer build checks this).
  src.reset();
  listener.reset();
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

struct BadClockCase {
  const char* name;
  bool null_parent;
  int64_t L, M;
};
void PrintTo(const BadClockCase& c, std::ostream* os) {
  *os << (c.null_parent ? "null " : "") << c.L << "/" << c.M;
}

class BadClockArguments : public CoreTest, public ::testing::WithParamInterface<BadClockCase> {};

// GetClock can refuse by returning null, but the constructor still leaves an object. That clock is
// marked NoDomain, stays out of the count and can be neither run nor derived from, even at 1/1.
TEST_P(BadClockArguments, RefusedAndNeverExecuted) {
  const BadClockCase& c = GetParam();
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr parent = c.null_parent ? nullptr : m;
  EXPECT_EQ(Clock::GetClock(parent, c.L, c.M), nullptr);
  EXPECT_TRUE(capture.HasError(
      "GetClock", c.null_parent ? "ParrentClock undefined" : "L and M must be at least 1"));
  capture.clear();
  auto* direct = new Clock(parent, c.L, c.M);
  EXPECT_EQ(capture.ErrorCount(), 1u) << capture.Dump();
  EXPECT_EQ(direct->GetMasterClockIndex(), Clock::NoDomain);
  EXPECT_EQ(Clock::GetNoOfClocks(), 1u);
  EXPECT_EQ(m->cycle_length, 1u);
  TestSource s("s", direct);
  EXPECT_EQ(Clock::Execute(direct, 3), 0u);
  EXPECT_EQ(s.polls, 0u);
  EXPECT_TRUE(capture.HasError("Sgl::Clock::Execute", "ReferenceClock belongs to no clock domain"));
  EXPECT_EQ(Clock::GetClock(direct, 1, 1), nullptr);
  delete direct;
}

INSTANTIATE_TEST_SUITE_P(
    Core, BadClockArguments,
    ::testing::Values(BadClockCase{"NullParent", true, 1, 1}, BadClockCase{"ZeroL", false, 0, 1},
                      BadClockCase{"ZeroM", false, 1, 0}, BadClockCase{"NegativeL", false, -2, 1}),
    [](const ::testing::TestParamInfo<BadClockCase>& info) { return info.param.name; });

}  // namespace

namespace {

// A clock added between two runs makes every length twice as long; the clocks that were there
// keep their phase: the 1/3 clock stays due at every third master cycle.
TEST_F(CoreTest, ClockAddedBetweenRunsKeepsThePhase) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr third = Clock::GetClock(m, 1, 3);
  TestSource s("s", m);
  TestBlock sink("sink");
  s.Output("out") >> sink.Input("in");
  Listener l("l");
  l.RegisterForNotification(third);
  EXPECT_EQ(Clock::Execute(m, 2), 0u);
  Sgl::Clock_ptr twice = Clock::GetClock(m, 2, 1);
  ASSERT_NE(twice, nullptr);
  ASSERT_EQ(m->cycle_length, 2u);
  Events().clear();
  // Lengths are now 2, 6 and 1, and this run covers ticks 4 to 13. The 1/3 clock is due at ticks 6
  // and 12, master cycles 3 and 6, where its listener is told before the source is polled.
  EXPECT_EQ(Clock::Execute(m, 5), 0u);  // master cycles 2 to 6
  const std::vector<std::string> expected{"poll:s", "notify:l", "poll:s", "poll:s",
                                          "poll:s", "notify:l", "poll:s"};
  std::vector<std::string> seen;
  for (const std::string& e : Events())
    if (e.rfind("in:", 0) != 0) seen.push_back(e);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(sink.sets.size(), 7u);
  // Due at ticks 0, 6 and 12 over both runs; the 2/1 clock counts just the 10 ticks since it was
  // added.
  EXPECT_EQ(third->n, 3u);
  EXPECT_EQ(twice->n, 10u);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

// Derivations whose cycle lengths or common period would pass 64 bits are refused, by GetClock
// and by the constructor, and the domain stays as it was.
TEST_F(CoreTest, DerivationsPast64BitsAreRefused) {
  struct Case {
    int64_t L1, M1, L2, M2;
  };
  // The large factors straddle 2^32: (2^32 + 15) * (2^32 - 5) is just above 2^64, while each
  // factor alone fits. INT64_MAX fits as well, but three times it does not.
  const Case cases[] = {
      {1, 4294967311, 4294967291, 1},  // the first clock's length
      {1, 4294967311, 1, 4294967291},  // the common period
      {1, 1, 1, INT64_MAX},            // the parent's length (3) times M
  };
  for (const Case& c : cases) {
    for (bool by_constructor : {false, true}) {
      Sgl::Clock_ptr m = Clock::CreateMasterClock();
      Sgl::Clock_ptr first = Clock::GetClock(m, c.L1, c.M1);
      ASSERT_NE(first, nullptr);
      // A 1/1 first step only returns the master, of length 1, so the last case derives from a 1/3
      // clock to get its factor 3.
      Sgl::Clock_ptr seed = c.L1 == 1 && c.M1 == 1 ? Clock::GetClock(m, 1, 3) : first;
      const std::vector<uint64_t> lengths{m->cycle_length, first->cycle_length, seed->cycle_length};
      const uint64_t period = ClockTestAccess::CommonPeriod(0);
      const uint64_t clocks = Clock::GetNoOfClocks();
      capture.clear();
      std::string where = "GetClock";
      if (by_constructor) {
        auto* refused = new Clock(seed, static_cast<long>(c.L2), static_cast<long>(c.M2));
        EXPECT_EQ(refused->GetMasterClockIndex(), Clock::NoDomain);
        delete refused;
        where = "Sgl::Clock::Clock";
      } else {
        EXPECT_EQ(Clock::GetClock(seed, c.L2, c.M2), nullptr);
      }
      // Comparing the whole dump shows that a refusal writes exactly one line; the two ways differ
      // only in the function it names.
      EXPECT_EQ(capture.Dump(),
                "E|" + where + "|Cycle lengths of the clock domain would not fit in 64 bits (L = " +
                    std::to_string(c.L2) + ", M = " + std::to_string(c.M2) + ")\n");
      EXPECT_EQ((std::vector<uint64_t>{m->cycle_length, first->cycle_length, seed->cycle_length}),
                lengths);
      EXPECT_EQ(ClockTestAccess::CommonPeriod(0), period);
      EXPECT_EQ(Clock::GetNoOfClocks(), clocks);
      // The next round must find its domain in slot 0 again, the one CommonPeriod(0) reads.
      Clock::FreeClocks();
    }
  }
}

}  // namespace
