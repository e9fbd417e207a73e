// How Execute steps from instant to instant. The instants of multirate domains are checked
// against a model of the stepping rule: at time T the clocks with T mod cycle_length = 0 are due,
// and the next instant is the first base tick after T at which some clock is due, counted modulo
// the common period. Domains are built, rescaled and shrunk at random between runs, so the time a
// run starts from may lie beyond a period that shrank meanwhile.
#include "core_test_util.h"

#include <map>
#include <random>

using Sgl::Clock;
using Sgl::ClockTestAccess;
using namespace sgltest;

namespace {

// Registered with one clock as source and for notification; records both in one sequence.
struct Event {
  bool notify;
  Sgl::Clock_ptr clock;
};
std::vector<Event> g_events;

class Probe : public Sgl::Source {
 public:
  explicit Probe(Sgl::Clock_ptr clock) {
    SetName("probe");
    SetNoOfOutputs(1);
    RegisterOutputClock(clock, 0);
    RegisterForNotification(clock);
    OutputExecute_ptr = &Probe::Emit;
  }
  void Notify(Sgl::Clock_ptr clock) override { g_events.push_back({true, clock}); }

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    g_events.push_back({false, clock});
    return true;
  }
};

// The due clocks of each instant: the runs of notifications (every instant polls after them).
std::vector<std::vector<Sgl::Clock_ptr>> InstantsSeen() {
  std::vector<std::vector<Sgl::Clock_ptr>> instants;
  bool in_group = false;
  for (const Event& e : g_events) {
    if (e.notify && !in_group) instants.emplace_back();
    if (e.notify) instants.back().push_back(e.clock);
    in_group = e.notify;
  }
  return instants;
}

// The stepping rule with plain modulo arithmetic, on the domain's own clock list and lengths.
class DomainModel {
 public:
  void Restart() {
    time_ = 0;
    running_ = false;
  }
  // A new clock made every length k times as long: so do the times, each clock keeping its phase.
  void Rescale(uint64_t k) {
    time_ *= k;
    to_next_ *= k;
  }
  // Expected instants of Execute(reference, cycles) when every source is always ready. A step
  // that finds no clock due (from a time left over by a rescale) leaves no trace to compare.
  std::vector<std::vector<Sgl::Clock_ptr>> Execute(Sgl::Clock_ptr reference, uint64_t cycles) {
    std::vector<std::vector<Sgl::Clock_ptr>> instants;
    auto step = [&] {
      std::vector<Sgl::Clock_ptr> due = Step(reference);
      if (!due.empty())
        instants.push_back(due);
      else
        ++empty_steps;
    };
    uint64_t ticks = cycles;
    if (!running_) {
      running_ = true;
      step();
      ticks = reference->cycle_length * cycles;
    }
    while (ticks > to_next_) {
      ticks -= to_next_;
      step();
    }
    running_ = false;
    return instants;
  }
  int stale_starts = 0;  // steps taken from a time at or beyond the period
  int empty_steps = 0;   // steps that found no clock due

 private:
  static uint64_t TimeToNextCycle(uint64_t t, uint64_t cycle) {
    return (cycle - t % cycle) % cycle;
  }
  std::vector<Sgl::Clock_ptr> Step(Sgl::Clock_ptr any) {
    std::vector<Sgl::Clock_ptr> clocks;
    Clock::GetAlgorithmClocks(any, clocks, false);
    const uint64_t period = ClockTestAccess::CommonPeriod(any->GetMasterClockIndex());
    if (time_ >= period) ++stale_starts;
    std::vector<Sgl::Clock_ptr> due;
    for (Sgl::Clock_ptr c : clocks)
      if (TimeToNextCycle(time_, c->cycle_length) == 0) due.push_back(c);
    const uint64_t after = (time_ + 1) % period;
    uint64_t dn = period;
    for (Sgl::Clock_ptr c : clocks) dn = std::min(dn, TimeToNextCycle(after, c->cycle_length));
    to_next_ = 1 + dn;
    time_ = (after + dn) % period;
    return due;
  }
  uint64_t time_ = 0;
  uint64_t to_next_ = 0;
  bool running_ = false;
};

class ScheduleModel : public CoreTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ScheduleModel, InstantsFollowTheModuloRule) {
  std::mt19937 rng(GetParam());
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  std::vector<Sgl::Clock_ptr> clocks{Clock::CreateMasterClock()};
  std::map<Sgl::Clock_ptr, std::unique_ptr<Probe>> probes;
  std::map<Sgl::Clock_ptr, uint32_t> cycles_done;
  probes[clocks[0]] = std::make_unique<Probe>(clocks[0]);
  DomainModel model;

  for (int op = 0; op < 60; ++op) {
    const unsigned kind = static_cast<unsigned>(rng() % 10);
    if (kind < 3 && clocks.size() < 6) {
      // A derived clock; GetClock may hand back an existing one, the constructor never does.
      Sgl::Clock_ptr parent = clocks[pick(clocks.size())];
      const int64_t L = 1 + static_cast<int64_t>(pick(3)), M = 1 + static_cast<int64_t>(pick(3));
      const uint64_t master_before = ClockTestAccess::Master(0)->cycle_length;
      Sgl::Clock_ptr c = (kind == 0) ? new Clock(parent, static_cast<long>(L), static_cast<long>(M))
                                     : Clock::GetClock(parent, L, M);
      ASSERT_NE(c, nullptr);
      const uint64_t master_after = ClockTestAccess::Master(0)->cycle_length;
      if (master_after > master_before) model.Rescale(master_after / master_before);
      if (probes.count(c) == 0) {
        clocks.push_back(c);
        probes[c] = std::make_unique<Probe>(c);
      }
    } else if (kind < 5 && clocks.size() > 1) {
      // Removing a clock rescales the domain; removing the master hands it on and restarts time.
      const size_t k = pick(clocks.size());
      Sgl::Clock_ptr victim = clocks[k];
      const bool was_master = ClockTestAccess::Master(0) == victim;
      probes.erase(victim);
      cycles_done.erase(victim);
      clocks.erase(clocks.begin() + static_cast<long>(k));
      delete victim;
      if (was_master) model.Restart();
    } else {
      Sgl::Clock_ptr reference = clocks[pick(clocks.size())];
      const uint64_t cycles = 1 + pick(5);
      const auto expected = model.Execute(reference, cycles);
      g_events.clear();
      ASSERT_EQ(Clock::Execute(reference, cycles), 0u);
      ASSERT_EQ(InstantsSeen(), expected) << "operation " << op;
      for (const auto& instant : expected)
        for (Sgl::Clock_ptr c : instant) ++cycles_done[c];
      for (Sgl::Clock_ptr c : clocks) ASSERT_EQ(c->n, cycles_done[c]);
    }
  }
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
  probes.clear();
}

INSTANTIATE_TEST_SUITE_P(Core, ScheduleModel, ::testing::Range(1u, 41u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return "seed_" + std::to_string(info.param);
                         });

// A run that starts from a time beyond a period that shrank, at which no clock is due; then a
// period of 1 with two clocks, both due at every tick.
TEST_F(CoreTest, ScheduleAfterThePeriodShrinks) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr a = Clock::GetClock(m, 3, 2);
  Sgl::Clock_ptr b = Clock::GetClock(m, 6, 1);  // lengths 6, 4, 1; period 12
  ASSERT_EQ(ClockTestAccess::CommonPeriod(0), 12u);
  Probe pm(m), pa(a), pb(b);
  DomainModel model;
  auto run = [&](Sgl::Clock_ptr reference, uint64_t cycles) {
    const auto expected = model.Execute(reference, cycles);
    g_events.clear();
    EXPECT_EQ(Clock::Execute(reference, cycles), 0u);
    EXPECT_EQ(InstantsSeen(), expected);
  };
  run(b, 7);  // the next instant is at 7
  delete b;   // lengths 3, 2; period 6
  ASSERT_EQ(ClockTestAccess::CommonPeriod(0), 6u);
  run(m, 1);
  run(a, 4);
  run(m, 3);
  EXPECT_EQ(model.stale_starts, 1);
  EXPECT_EQ(model.empty_steps, 1);

  delete a;
  Clock* again = new Clock(m);
  Probe pg(again);
  g_events.clear();
  EXPECT_EQ(Clock::Execute(m, 3), 0u);
  const std::vector<std::vector<Sgl::Clock_ptr>> both(3, {m, again});
  EXPECT_EQ(InstantsSeen(), both);
}

// Opens new domains from inside a run (the table of domains grows under the running Execute).
class DomainOpener : public Sgl::Source {
 public:
  explicit DomainOpener(Sgl::Clock_ptr clock) {
    SetName("opener");
    SetNoOfOutputs(1);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &DomainOpener::Emit;
  }
  std::vector<Sgl::Clock_ptr> opened;
  unsigned polls = 0;

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<DomainOpener*>(source);
    ++self->polls;
    for (int k = 0; k < 5; ++k) self->opened.push_back(Clock::CreateMasterClock());
    return true;
  }
};

TEST_F(CoreTest, DomainsOpenedDuringARun) {
  for (bool lone : {true, false}) {
    Sgl::Clock_ptr m = Clock::CreateMasterClock();
    if (!lone) Clock::GetClock(m, 1, 3);
    DomainOpener opener(m);
    EXPECT_EQ(Clock::Execute(m, 12), 0u);
    EXPECT_EQ(opener.polls, 12u);
    EXPECT_EQ(m->n, 12u);
    ASSERT_EQ(opener.opened.size(), 60u);
    // The new domains run as well.
    Probe probe(opener.opened.back());
    g_events.clear();
    EXPECT_EQ(Clock::Execute(opener.opened.back(), 2), 0u);
    EXPECT_EQ(g_events.size(), 4u);
    Clock::FreeClocks();
  }
}

}  // namespace
