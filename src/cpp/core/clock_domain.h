// The scheduler's record of one clock domain and the steps of Sgl::Clock::Execute. Private to
// the core (never installed): the public header only names the record.
#pragma once

#include "Sgl_clocks.h"

#include <cstdint>
#include <vector>

namespace Sgl {

// The state of one domain slot. Each slot lives in its own allocation, so a reference to it
// stays valid while a routine called from Execute opens a new domain (which grows Domains).
struct Clock::Domain {
  Clock_ptr MasterClock = nullptr;  // null: free slot
  Clock_ptr First = nullptr;        // head of the domain's clock list
  uint32_t NoOfClocks = 0;
  uint64_t global_cycle_length = 1;    // common period in base ticks
  uint64_t current_discrete_time = 0;  // time of the next instant, modulo the period
  uint64_t global_discrete_time_to_next_step = 0;
  // Base tick (in the frame of current_discrete_time) at which each clock's next cycle starts,
  // in clock list order, while next_cycle_starts_valid holds; one entry per clock at least.
  std::vector<uint64_t> NextCycleStarts;
  // NextCycleStarts agrees with the time, the cycle lengths and the clock list. Whatever
  // changes one of these clears it; the next step then recomputes with divisions.
  bool next_cycle_starts_valid = false;
  // The instants of one period in order, while next_cycle_starts_valid holds and the period
  // has few instants: the due clocks of each (Due[first] on) and the step to the next, so a
  // step reads one entry instead of walking the clocks. Built at the first step after the
  // divisions; NextCycleStarts is not kept up meanwhile.
  struct Instant {
    // In the order of current_discrete_time and global_discrete_time_to_next_step, which a step
    // copies them to.
    uint64_t next_time;  // time of the following instant
    uint64_t step;
    Clock_ptr clock;  // the first due clock
    uint32_t first;
    uint32_t count;
    uint32_t next;  // entry of the following instant
  };
  enum class ScheduleState : uint8_t { unknown, built, unavailable };
  ScheduleState schedule = ScheduleState::unknown;
  uint32_t NextInstant = 0;  // entry of current_discrete_time
  uint32_t NoOfInstants = 0;
  std::vector<Instant> Instants;
  std::vector<Clock_ptr> Due;
  std::vector<Clock_ptr> ActiveClocksList;  // clocks due now, one entry per clock
  int32_t ActiveClocksListLength = 0;
  std::vector<Clock_ptr> SignalActivatedClocksList;
  std::vector<uint64_t> SignalActivatedClocks_cycles_List;
  int32_t SignalActivatedClocksListLength = 0;
  bool Terminated = true;  // no run in progress
  bool InputNeedsMoreTime = false;
  // How many Execute calls are running the domain right now (a clock must not join a domain
  // under a running Execute: that would replace the active list it walks).
  uint32_t ExecuteDepth = 0;
  // TablesVersion at which `plain` was last found, and whether every clock then had one source
  // and nothing to notify.
  uint64_t plain_version = 0;
  bool plain = false;

  // Back to a domain with no run, no queue and no schedule: the state of a new slot (master and
  // first clock null) or of a slot taken over by a new master clock. ExecuteDepth stays: an
  // Execute still running the slot decrements it itself.
  void Reset(Clock_ptr master, Clock_ptr first, uint32_t no_of_clocks);

  // Grows with every emission and every step of any Execute: a pass of the queue of
  // signal-activated clocks that leaves it unchanged made no progress anywhere.
  static uint64_t ExecuteProgress;
  // Grows with every change of the clock and domain tables (sources, notifications, queue,
  // cycle lengths, clocks) and every Execute: the fast path leaves its loop when a routine
  // changed anything it relies on.
  static uint64_t TablesVersion;
  // Every Execute takes the general loop only (the build's SGL_SCHEDULER_REFERENCE sets the
  // default; the tests compare both).
  static bool GeneralLoopOnly;

  // --- the steps of Execute (scheduler.cpp) ---

  // How the passes of an instant ended: another pass is due, the instant is done, the passes
  // stop at the sleep limit, the instant is stuck.
  enum class PassEnd { again, instant_done, sleep_limit, stuck };
  // Where the fast path hands over to the general loop: after a pass (EndPass follows, `emitted`
  // telling whether a source emitted in it), or with the run complete.
  enum class Stand { after_pass, run_done };
  struct FastEnd {
    uint64_t ticks;
    Stand stand;
    bool emitted;
  };
  // The counters of one Execute call.
  struct Waits {
    uint64_t idle_counter = 0;
    uint32_t idle_queue_passes = 0;
  };

  // Fills the active list with the clocks due now and steps the time to the next instant.
  void Step();
  void StepWithNextCycleStarts();
  void BuildSchedule();
  void StepBySchedule();
  void AdvanceSchedule(const Instant& e);
  void StepWithDivisions();
  bool IsLone() const;
  // Resets the counts of the clocks due now and notifies their components.
  void StartInstant();
  // The step of Execute: counts the ticks down and starts the next instant; false when the run
  // is complete (the ticks are 0 then).
  bool TicksRemain(uint64_t& ticks);
  bool StepOrFinish(uint64_t& ticks);
  static bool ProcessSources(Clock_ptr c, int32_t& processed);
  static bool ProcessSourcesFrom(Clock_ptr c, uint32_t i, int32_t count, int32_t& processed);
  static bool ProcessSourcesAfterFirst(Clock_ptr c, bool ok, int32_t& processed);
  // One pass over the clocks of the instant that have not finished; true when a source emitted.
  template <typename Poll>
  bool Pass(Poll poll);
  bool PollActiveClocks();
  PassEnd EndPass(bool emitted, Waits& waits);
  PassEnd EndEmittingPass();
  bool RunSignalActivatedClocks();
  void RemoveQueueEntry(int32_t k);
  // True when the fast path may take the run on from where the general loop stands.
  bool FastPathMayRun();
  [[gnu::noinline]] FastEnd RunFast(uint64_t ticks);
  [[gnu::noinline]] FastEnd RunLone(uint64_t ticks);
  FastEnd EndPassOfOne(Clock_ptr c, bool ok, uint64_t ticks);
  static bool PollOneSource(Clock_ptr c, uint64_t seen, int32_t& processed);
  void StartPlainInstant(const Instant& e, const Clock_ptr* due, Clock_ptr* active);
  void WriteStuckInstant() const;
  class ExecuteScope;
};

// Marks a domain as being run by Execute for the lifetime of one call.
class Clock::Domain::ExecuteScope {
 public:
  explicit ExecuteScope(uint32_t d) : d_(d) { ++Domains[d_]->ExecuteDepth; }
  // The tables may have been released by a routine meanwhile.
  ~ExecuteScope() {
    if (d_ < Domains.size() && Domains[d_]->ExecuteDepth > 0) --Domains[d_]->ExecuteDepth;
  }
  ExecuteScope(const ExecuteScope&) = delete;
  ExecuteScope& operator=(const ExecuteScope&) = delete;

 private:
  uint32_t d_;
};

}  // namespace Sgl
