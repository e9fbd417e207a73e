// The scheduler: Sgl::Clock::Execute and its helpers.
//
// The per-instant loop allocates nothing, calls nothing virtual but Notify and divides only when
// the domain's cycle lengths, clock list or time were changed from outside since the last step.
// It works on the domain's state object, whose address stays put when a routine opens another
// domain (the table of domains grows); it keeps no other reference across a call into a component.
#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "core/component.h"
#include "io/Sgl_sleep.h"

#include <utility>

namespace Sgl {

uint64_t Clock::GetTimeToNextCycle(Clock_ptr /*master*/) {
  if (cycle_length == 1) return 0;  // due at every base tick; spares a division
  const uint64_t r = Domains[MasterClockIndex]->current_discrete_time % cycle_length;
  return r == 0 ? 0 : cycle_length - r;
}

Clock_ptr* Clock::FindNextActiveClocks(Clock_ptr master, uint64_t& time_to_next_step) {
  if (Domains.empty()) {
    LogError("Sgl::Clock::FindNextActiveClocks")
        << "Error or there are no Clocks at all" << std::endl;
    return nullptr;
  }
  Domain& dom = *Domains[master->MasterClockIndex];
  if (dom.ActiveClocksList.empty()) {
    LogError("Sgl::Clock::FindNextActiveClocks")
        << "Error or there are no Clocks at all (2)" << std::endl;
    return nullptr;
  }
  StepDomain(dom);
  time_to_next_step = dom.global_discrete_time_to_next_step;
  return dom.ActiveClocksList.data();
}

// FindNextActiveClocks without its checks, which a live domain always passes. Afterwards the
// active list holds the clocks due at the domain's current time T, the current time is the next
// instant T' and the time to the next step is T' - T.
inline void Clock::StepDomain(Domain& dom) {
  if (dom.global_cycle_length == 1) {
    // Every clock runs at the base rate, so every clock is due at every base tick.
    Clock_ptr* active = dom.ActiveClocksList.data();
    int32_t length = 0;
    for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) active[length++] = c;
    dom.ActiveClocksListLength = length;
    dom.global_discrete_time_to_next_step = 1;
    dom.current_discrete_time = 0;
  } else if (dom.next_cycle_starts_valid) {
    StepWithNextCycleStarts(dom);
  } else {
    StepWithDivisions(dom);
  }
}

// The common case: each clock's next cycle start is known, so one walk over the clocks finds the
// due ones, moves their next start on by a cycle and takes the earliest start as the next instant.
// All starts lie in (T, period], so reaching the period means every clock starts at 0 again.
void Clock::StepWithNextCycleStarts(Domain& dom) {
  if (dom.schedule == Domain::ScheduleState::unknown) BuildSchedule(dom);
  if (dom.schedule == Domain::ScheduleState::built) {
    StepBySchedule(dom);
    return;
  }
  Clock_ptr* active = dom.ActiveClocksList.data();
  const uint64_t now = dom.current_discrete_time;
  uint64_t next = UINT64_MAX;
  int32_t length = 0;
  for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) {
    if (c->next_cycle_start == now) {
      active[length++] = c;
      c->next_cycle_start = now + c->cycle_length;
    }
    if (c->next_cycle_start < next) next = c->next_cycle_start;
  }
  dom.ActiveClocksListLength = length;
  dom.global_discrete_time_to_next_step = next - now;
  const uint64_t period = dom.global_cycle_length;
  if (next == period) {
    for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) c->next_cycle_start -= period;
    next = 0;
  }
  dom.current_discrete_time = next;
}

namespace {
// Periods with more instants than this step by walking the clocks.
constexpr size_t MaxScheduledInstants = 64;
}  // namespace

// Every clock starts a cycle at 0 and then every cycle_length ticks; the instants of a period
// are the union of those starts, found as StepWithNextCycleStarts finds them.
void Clock::BuildSchedule(Domain& dom) {
  dom.schedule = Domain::ScheduleState::unavailable;
  dom.Instants.clear();
  dom.Due.clear();
  const uint64_t period = dom.global_cycle_length;
  std::vector<uint64_t> starts;
  for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) starts.push_back(0);
  uint64_t now = 0;
  bool found = false;
  for (;;) {
    if (dom.Instants.size() == MaxScheduledInstants) return;
    Domain::Instant e{0,
                      0,
                      nullptr,
                      nullptr,
                      static_cast<uint32_t>(dom.Due.size()),
                      0,
                      static_cast<uint32_t>(dom.Instants.size() + 1)};
    uint64_t next = UINT64_MAX;
    size_t k = 0;
    for (Clock_ptr c = dom.First; c != nullptr; c = c->Next, ++k) {
      if (starts[k] == now) {
        if (e.count == 0) e.clock = c;
        if (e.count == 1) e.second = c;
        dom.Due.push_back(c);
        ++e.count;
        starts[k] = now + c->cycle_length;
      }
      if (starts[k] < next) next = starts[k];
    }
    e.step = next - now;
    e.next_time = next >= period ? 0 : next;
    if (now == dom.current_discrete_time) {
      dom.NextInstant = static_cast<uint32_t>(dom.Instants.size());
      found = true;
    }
    dom.Instants.push_back(e);
    if (next >= period) break;
    now = next;
  }
  dom.NoOfInstants = static_cast<uint32_t>(dom.Instants.size());
  dom.Instants.back().next = 0;
  if (found) dom.schedule = Domain::ScheduleState::built;
}

// StepWithNextCycleStarts by the table.
inline void Clock::StepBySchedule(Domain& dom) {
  const Domain::Instant& e = dom.Instants[dom.NextInstant];
  Clock_ptr* active = dom.ActiveClocksList.data();
  const Clock_ptr* due = dom.Due.data() + e.first;
  for (uint32_t i = 0; i < e.count; ++i) active[i] = due[i];
  dom.ActiveClocksListLength = static_cast<int32_t>(e.count);
  AdvanceSchedule(dom, e);
}

inline void Clock::AdvanceSchedule(Domain& dom, const Domain::Instant& e) {
  dom.global_discrete_time_to_next_step = e.step;
  const uint32_t next = dom.NextInstant + 1;
  dom.NextInstant = next == dom.NoOfInstants ? 0 : next;
  dom.current_discrete_time = e.next_time;
}

// The step from the time as it stands (it may lie beyond a period that shrank since): the due
// clocks and the distance to the next instant by the modulo formula. It then records every
// clock's next cycle start, so that the following steps need no division.
void Clock::StepWithDivisions(Domain& dom) {
  Clock_ptr master = dom.MasterClock;
  Clock_ptr* active = dom.ActiveClocksList.data();
  int32_t length = 0;
  for (Clock_ptr c = dom.First; c != nullptr; c = c->Next)
    if (c->GetTimeToNextCycle(master) == 0) active[length++] = c;
  dom.ActiveClocksListLength = length;

  // The time stays below the period and each step adds at most one period, so a conditional
  // subtraction is the modulo (the division remains for a time left beyond a shrunk period).
  const uint64_t period = dom.global_cycle_length;
  auto wrap = [period](uint64_t t) {
    if (t >= period) {
      t -= period;
      if (t >= period) t %= period;
    }
    return t;
  };
  const uint64_t now = wrap(dom.current_discrete_time + 1);
  dom.current_discrete_time = now;
  uint64_t dn = period;
  for (Clock_ptr c = dom.First; c != nullptr && dn != 0; c = c->Next) {
    const uint64_t t = c->GetTimeToNextCycle(master);
    if (t < dn) dn = t;
  }
  dom.global_discrete_time_to_next_step = 1 + dn;
  dom.current_discrete_time = wrap(now + dn);

  for (Clock_ptr c = dom.First; c != nullptr; c = c->Next)
    c->next_cycle_start = dom.current_discrete_time + c->GetTimeToNextCycle(master);
  dom.next_cycle_starts_valid = true;
  dom.schedule = Domain::ScheduleState::unknown;
}

// A domain of one clock has the period 1, and that clock is due at every base tick. No clock
// can join a domain while Execute runs it, so a run that finds its domain lone keeps it so.
inline bool Clock::IsLone(const Domain& dom) {
  return dom.NoOfClocks == 1 && dom.global_cycle_length == 1;
}

// The step to and start of an instant of the lone clock c: with one clock, resetting and
// notifying it in one go keeps the order.
inline void Clock::StartLoneInstant(Domain& dom, Clock_ptr c) {
  dom.ActiveClocksList[0] = c;
  dom.ActiveClocksListLength = 1;
  dom.global_discrete_time_to_next_step = 1;
  dom.current_discrete_time = 0;
  c->CurrentSource = 0;
  if (c->NoOfComponents != 0) c->NotifyComponents();
}

// The step of Execute: to the next instant, which it starts.
inline void Clock::StepAndStartInstant(Domain& dom) {
  if (IsLone(dom)) {
    StartLoneInstant(dom, dom.First);
    return;
  }
  StepDomain(dom);
  StartInstant(dom);
}

inline void Clock::StartInstant(Domain& dom) {
  for (int32_t i = 0; i < dom.ActiveClocksListLength; ++i) {
    Clock_ptr c = dom.ActiveClocksList[i];
    c->CurrentSource = 0;
    if (c->NoOfComponents != 0) c->NotifyComponents();
  }
}

// CurrentSource never exceeds NoOfSources, so a clock without sources needs no test of its own.
inline bool Clock::ProcessSources(int32_t& NoOfProcessedSources) {
  return ProcessSourcesFrom(CurrentSource, 0, NoOfProcessedSources);
}

inline bool Clock::ProcessSourcesFrom(uint32_t i, int32_t count, int32_t& NoOfProcessedSources) {
  for (; i < NoOfSources; ++i) {
    Source_ptr source = SourcesTable[i];
    if (OUTPUT_EXECUTE_PTR(source, this)) {
      ++count;
      if (i != CurrentSource) std::swap(SourcesTable[i], SourcesTable[CurrentSource]);
      ++CurrentSource;
    }
  }
  NoOfProcessedSources = count;
  return CurrentSource == NoOfSources;
}

void Clock::NotifyComponents() {
  for (uint32_t i = 0; i < NoOfComponents; ++i) ComponentsNotifications_Table[i]->Notify(this);
}

void Clock::AddSignalActivatedClock(uint32_t MasterClockIndex, Clock_ptr clock, uint64_t cycles) {
  const char* const where = "Sgl::Clock::AddSignalActivatedClock";
  if (MasterClockIndex >= NoOfMasterClocks ||
      Domains[MasterClockIndex]->SignalActivatedClocksList.empty()) {
    LogError(where) << "Given master clock index does not exist (" << MasterClockIndex << ")"
                    << std::endl;
    return;
  }
  if (clock == nullptr) {
    LogError(where) << "NULL clock" << std::endl;
    return;
  }
  // A run of 0 cycles would never end.
  if (cycles == 0) {
    LogError(where) << "Number of cycles must be positive" << std::endl;
    return;
  }
  const uint32_t qd = clock->MasterClockIndex;
  if (qd >= NoOfMasterClocks || Domains[qd]->MasterClock == nullptr) {
    LogError(where) << "Clock belongs to no clock domain" << std::endl;
    return;
  }
  // The queued clock runs in a nested Execute of its own domain: a domain that is being run
  // (the triggering one above all) would be re-entered in the middle of its instant.
  if (qd == MasterClockIndex || Domains[qd]->ExecuteDepth > 0) {
    LogError(where)
        << "Signal activated clock belongs to the triggering or a running clock domain (" << qd
        << ")" << std::endl;
    return;
  }
  Domain& dom = *Domains[MasterClockIndex];
  int32_t& length = dom.SignalActivatedClocksListLength;
  if (length > MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS - 1) {
    // [sic]
    LogError(where) << "Trying too add more than MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS clocks."
                    << std::endl;
    return;
  }
  dom.SignalActivatedClocksList[length] = clock;
  dom.SignalActivatedClocks_cycles_List[length] = cycles;
  ++length;
  ++TablesVersion;
}

void Clock::RemoveQueueEntry(Domain& dom, int32_t k) {
  int32_t& length = dom.SignalActivatedClocksListLength;
  --length;
  if (k < length) {
    dom.SignalActivatedClocksList[k] = dom.SignalActivatedClocksList[length];
    dom.SignalActivatedClocks_cycles_List[k] = dom.SignalActivatedClocks_cycles_List[length];
  }
}

void Clock::SetInputNeedsMoreTime(uint32_t MasterClockIndex) {
  if (MasterClockIndex >= NoOfMasterClocks) {
    LogError("Sgl::Clock::SetInputNeedsMoreTime")
        << "Given master clock index does not exist (" << MasterClockIndex << ")" << std::endl;
    return;
  }
  Domains[MasterClockIndex]->InputNeedsMoreTime = true;
}

void Clock::WriteStuckInstant(uint32_t d) {
  const Domain& dom = *Domains[d];
  // [sic]
  const char* const detail = "Sgl::Clock::Execute  >>";
  LogInfo("Sgl::Clock::Execute") << "Not all sources processed but no source is ready" << std::endl;
  LogInfo("Sgl::Clock::Execute")
      << ">> Check if there is the feedback loop without Sgl::u::LoopDelay." << std::endl;
  LogInfo(detail) << "Number of signal activated clocks still on the list:"
                  << dom.SignalActivatedClocksListLength << std::endl;
  for (int32_t i = 0; i < dom.ActiveClocksListLength; ++i) {
    Clock_ptr c = dom.ActiveClocksList[i];
    for (uint32_t j = 0; j < c->NoOfComponents; ++j)
      LogInfo(detail) << i << ":" << j
                      << ") NOTIFY: " << c->ComponentsNotifications_Table[j]->GetName()
                      << std::endl;
    for (uint32_t j = 0; j < c->NoOfSources; ++j)
      LogInfo(detail) << i << ":" << j << ") PROCESS: " << c->SourcesTable[j]->GetName()
                      << std::endl;
  }
}

namespace {
// Consecutive passes of one instant in which neither this domain's sources nor the queued
// signal-activated clocks make any progress, before the instant is reported as stuck. Such a
// pass leaves every state as it was, so only sources that change on their own could still go on.
constexpr uint32_t MaxIdleQueuePasses = 100;
}  // namespace

// Marks a domain as being run by Execute for the lifetime of one call.
class Clock::ExecuteScope {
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

// Finished clocks drop off the end of the active list; unfinished ones move to the front, so each
// pass polls every clock that has not finished the instant exactly once. The list is not empty.
// Returns whether any source emitted.
inline bool Clock::PollActiveClocks(Domain& dom) {
  bool emitted = false;
  int32_t processed;
  int32_t ci = dom.ActiveClocksListLength - 1;
  int32_t lu = 0;
  while (lu < ci) {
    Clock_ptr c = dom.ActiveClocksList[ci];
    const bool done = c->ProcessSources(processed);
    emitted = emitted || processed > 0;
    if (done) {
      ++c->n;
      --dom.ActiveClocksListLength;
      --ci;
    } else {
      std::swap(dom.ActiveClocksList[lu], dom.ActiveClocksList[ci]);
      ++lu;
    }
  }
  Clock_ptr c = dom.ActiveClocksList[lu];
  const bool done = c->ProcessSources(processed);
  emitted = emitted || processed > 0;
  if (done) {
    ++c->n;
    --dom.ActiveClocksListLength;
  }
  return emitted;
}

// After a pass has polled the unfinished clocks of the instant: waits for an input that needs
// more time, detects a stuck instant and runs the signal-activated clocks queued meanwhile. The
// queue keeps the instant open, but not for ever: after MaxIdleQueuePasses passes in which
// nothing anywhere made progress the instant counts as stuck.
inline Clock::PassEnd Clock::EndPass(Domain& dom, bool emitted, uint64_t& idle_counter,
                                     uint32_t& idle_queue_passes) {
  if (emitted) ++ExecuteProgress;
  bool AllDone = true;
  bool input_waits = false;
  if (dom.ActiveClocksListLength > 0) {
    AllDone = false;
    if (!emitted) {
      if (dom.InputNeedsMoreTime) {
        input_waits = true;
        // The flag stays set and the queue waits when the limit ends the passes.
        if (++idle_counter > MAX_timeout_counter) return PassEnd::sleep_limit;
        f::Sleep(1);
      } else if (dom.SignalActivatedClocksListLength == 0) {
        return PassEnd::stuck;
      }
    }
    dom.InputNeedsMoreTime = false;
  }
  if (dom.SignalActivatedClocksListLength > 0) {
    const uint64_t progress_before = ExecuteProgress;
    const bool queue_changed = RunSignalActivatedClocks(dom);
    if (dom.SignalActivatedClocksListLength > 0) {
      AllDone = false;
      if (!emitted && !input_waits && !queue_changed && ExecuteProgress == progress_before) {
        if (++idle_queue_passes >= MaxIdleQueuePasses) return PassEnd::stuck;
      } else {
        idle_queue_passes = 0;
      }
    }
  }
  return AllDone ? PassEnd::instant_done : PassEnd::again;
}

// The poll of c's first source (ok: it emitted) changed the clock tables: the rest of its
// sources go through ProcessSources's own loop, as if that loop had made the poll.
inline bool Clock::ContinueAfterTableChange(Clock_ptr c, bool ok, int32_t& processed) {
  int32_t count = 0;
  if (ok) {
    ++count;
    if (c->CurrentSource != 0) std::swap(c->SourcesTable[0], c->SourcesTable[c->CurrentSource]);
    ++c->CurrentSource;
  }
  return c->ProcessSourcesFrom(1, count, processed);
}

// Instants of a lone clock with one source and nothing to notify, as long as the source emits
// and no routine changes the clock tables: the source's routine, the cycle count and the ticks
// are all an instant needs, the state of the domain staying what the start of an instant would
// set again. Ends inside an instant, at the point where the general pass has just polled the
// source (as ProcessSources would leave it): on the last tick, on a source that is not ready, or
// after a change, where the pass goes on with the sources that follow.
// Out of line, so that the loop has the callee-saved registers to itself.
bool Clock::RunOneSourceInstants(Clock_ptr c, uint64_t& ticks, int32_t& processed) {
  Source_ptr source = c->SourcesTable[0];
  const uint64_t seen = TablesVersion;
  uint64_t left = ticks;
  for (;; --left) {
    const bool ok = OUTPUT_EXECUTE_PTR(source, c);
    if (TablesVersion != seen) {
      ticks = left;
      return ContinueAfterTableChange(c, ok, processed);
    }
    if (!ok) {
      ticks = left;
      processed = 0;
      return false;
    }
    if (left <= 1) {
      ticks = left;
      c->CurrentSource = 1;
      processed = 1;
      return true;
    }
    ++c->n;
  }
}

// Steps into an instant with several due clocks, starts it and runs its first pass, as
// Execute's step and pass would. Returns whether a source emitted.
inline bool Clock::RunFirstPass(Domain& dom) {
  StepBySchedule(dom);
  StartInstant(dom);
  return PollActiveClocks(dom);
}

// Polls the one source of clock c at the start of its instant, as ProcessSources would; when the
// poll changed the tables (seen: their version before), it goes on as ProcessSources would.
inline bool Clock::PollOnlySource(Clock_ptr c, uint64_t seen, int32_t& processed) {
  const bool ok = OUTPUT_EXECUTE_PTR(c->SourcesTable[0], c);
  if (TablesVersion != seen) {
    return ContinueAfterTableChange(c, ok, processed);
  }
  processed = ok ? 1 : 0;
  if (ok) c->CurrentSource = 1;
  return ok;
}

// RunFirstPass for an instant with two due clocks. When both have one source and nothing to
// notify, the pass polls those sources directly, in the order PollActiveClocks would (the clock
// listed second first); after a change of the tables it polls through ProcessSources.
inline bool Clock::RunTwoClockPass(Domain& dom, const Domain::Instant& e, uint64_t seen) {
  const Clock_ptr first = e.clock;
  const Clock_ptr second = e.second;
  if (first->NoOfSources != 1 || second->NoOfSources != 1 || first->NoOfComponents != 0 ||
      second->NoOfComponents != 0)
    return RunFirstPass(dom);
  Clock_ptr* active = dom.ActiveClocksList.data();
  active[0] = first;
  active[1] = second;
  dom.ActiveClocksListLength = 2;
  AdvanceSchedule(dom, e);
  first->CurrentSource = 0;
  second->CurrentSource = 0;
  int32_t processed;
  if (PollOnlySource(second, seen, processed)) {
    ++second->n;
    dom.ActiveClocksListLength = 1;
  } else {
    active[0] = second;  // the unfinished clock moves to the front
    active[1] = first;
  }
  bool emitted = processed > 0;
  // Either way the clock listed first is polled next, and last in this pass.
  const bool done = TablesVersion == seen ? PollOnlySource(first, seen, processed)
                                          : first->ProcessSources(processed);
  emitted = emitted || processed > 0;
  if (done) {
    ++first->n;
    --dom.ActiveClocksListLength;
  }
  return emitted;
}

// The same for the instants of a scheduled domain, as long as each has one due clock with one
// source and nothing to notify: poll, count the cycle, step by the table, start the instant.
// An instant with several due clocks gets its first pass as Execute would run it; when that
// pass leaves a single clock with one source not ready yet, the second pass is the poll above.
// Ends either inside an instant, where the general pass has just polled the source (polled, with
// done and processed), at the start of an instant it cannot run (started), or after the first
// pass of an instant with several clocks that leaves other work (passed, processed 1 when a
// source emitted in it).
Clock::PlainEnd Clock::RunScheduledInstants(Domain& dom, uint64_t& ticks, bool& done,
                                            int32_t& processed) {
  bool plain = true;
  for (Clock_ptr k = dom.First; k != nullptr && plain; k = k->Next)
    plain = k->NoOfSources == 1 && k->NoOfComponents == 0;
  if (plain) return RunPlainScheduledInstants(dom, ticks, done, processed);
  const uint64_t seen = TablesVersion;
  uint64_t left = ticks;
  Clock_ptr c = dom.ActiveClocksList[0];
  for (;;) {
    Source_ptr source = c->SourcesTable[0];
    const bool ok = OUTPUT_EXECUTE_PTR(source, c);
    if (TablesVersion != seen) {
      ticks = left;
      done = ContinueAfterTableChange(c, ok, processed);
      return PlainEnd::polled;
    }
    if (!ok || left <= dom.global_discrete_time_to_next_step) {
      ticks = left;
      if (ok) c->CurrentSource = 1;
      processed = ok ? 1 : 0;
      done = ok;
      return PlainEnd::polled;
    }
    ++c->n;
    left -= dom.global_discrete_time_to_next_step;
    const Domain::Instant& e = dom.Instants[dom.NextInstant];
    if (e.count != 1) {
      const bool emitted = e.count == 2 ? RunTwoClockPass(dom, e, seen) : RunFirstPass(dom);
      if (TablesVersion == seen && dom.ActiveClocksListLength == 1 && emitted) {
        c = dom.ActiveClocksList[0];
        if (c->NoOfSources == 1 && c->CurrentSource == 0) {
          // EndPass's "again" for this state (the queue is empty: queuing changes the tables).
          ++ExecuteProgress;
          dom.InputNeedsMoreTime = false;
          continue;
        }
      }
      ticks = left;
      processed = emitted ? 1 : 0;
      return PlainEnd::passed;
    }
    // One due clock: the active list keeps its length of 1.
    c = e.clock;
    dom.ActiveClocksList[0] = c;
    AdvanceSchedule(dom, e);
    c->CurrentSource = 0;
    if (c->NoOfComponents != 0 || c->NoOfSources != 1) {
      if (c->NoOfComponents != 0) c->NotifyComponents();
      ticks = left;
      return PlainEnd::started;
    }
  }
}

// The first pass of an instant with more than two due clocks whose step is taken already.
bool Clock::RunFirstPassOfMany(Domain& dom, const Domain::Instant& e) {
  Clock_ptr* active = dom.ActiveClocksList.data();
  const Clock_ptr* due = dom.Due.data() + e.first;
  for (uint32_t i = 0; i < e.count; ++i) active[i] = due[i];
  dom.ActiveClocksListLength = static_cast<int32_t>(e.count);
  StartInstant(dom);
  return PollActiveClocks(dom);
}

// RunScheduledInstants for a domain whose clocks all have one source and nothing to notify,
// which stays so while the tables stay as they are: no instant looks at the clocks' tables, and
// the schedule's place, the step and the tables' addresses stay in registers (the domain's
// fields are still kept up before every poll, as the general loop keeps them).
Clock::PlainEnd Clock::RunPlainScheduledInstants(Domain& dom, uint64_t& ticks, bool& done,
                                                 int32_t& processed) {
  const uint64_t seen = TablesVersion;
  uint64_t left = ticks;
  const Domain::Instant* const instants = dom.Instants.data();
  uint32_t at = dom.NextInstant;
  Clock_ptr c = dom.ActiveClocksList[0];
  for (;;) {
    const uint64_t step = dom.global_discrete_time_to_next_step;
    const bool ok = OUTPUT_EXECUTE_PTR(c->SourcesTable[0], c);
    if (TablesVersion != seen) {
      ticks = left;
      done = ContinueAfterTableChange(c, ok, processed);
      return PlainEnd::polled;
    }
    if (!ok || left <= step) {
      ticks = left;
      if (ok) c->CurrentSource = 1;
      processed = ok ? 1 : 0;
      done = ok;
      return PlainEnd::polled;
    }
    ++c->n;
    left -= step;
    const Domain::Instant& e = instants[at];
    at = e.next;
    dom.global_discrete_time_to_next_step = e.step;
    dom.NextInstant = at;
    dom.current_discrete_time = e.next_time;
    Clock_ptr* const active = dom.ActiveClocksList.data();
    if (e.count == 1) {
      // The active list keeps its length of 1.
      c = e.clock;
      active[0] = c;
      c->CurrentSource = 0;
      continue;
    }
    // The first pass of an instant with several due clocks, as RunFirstPass and RunTwoClockPass
    // run it (the step is taken already).
    bool emitted;
    if (e.count == 2) {
      const Clock_ptr first = e.clock;
      const Clock_ptr second = e.second;
      active[0] = first;
      active[1] = second;
      dom.ActiveClocksListLength = 2;
      first->CurrentSource = 0;
      second->CurrentSource = 0;
      int32_t polled;
      if (PollOnlySource(second, seen, polled)) {
        ++second->n;
        dom.ActiveClocksListLength = 1;
      } else {
        active[0] = second;  // the unfinished clock moves to the front
        active[1] = first;
      }
      emitted = polled > 0;
      const bool first_done = TablesVersion == seen ? PollOnlySource(first, seen, polled)
                                                    : first->ProcessSources(polled);
      emitted = emitted || polled > 0;
      if (first_done) {
        ++first->n;
        --dom.ActiveClocksListLength;
      }
    } else {
      emitted = RunFirstPassOfMany(dom, e);
    }
    if (TablesVersion == seen && dom.ActiveClocksListLength == 1 && emitted &&
        active[0]->CurrentSource == 0) {
      // EndPass's "again" for this state (the queue is empty: queuing changes the tables).
      c = active[0];
      ++ExecuteProgress;
      dom.InputNeedsMoreTime = false;
      continue;
    }
    ticks = left;
    processed = emitted ? 1 : 0;
    return PlainEnd::passed;
  }
}

// Instants with one clock left to poll, the common case (every instant of a single-rate diagram):
// the pass and the step of Execute's loop without the bookkeeping that several clocks or a wait
// need, repeated while each new instant has a single due clock again. An instant with several
// due clocks (one in four of a 3/2 converter's domain) takes its first pass here too, exactly as
// Execute's pass would run it; when that pass leaves one clock whose source was not ready yet,
// the second pass is the single-clock one. Returns the end of the first pass that leaves other
// work (the general passes go on from there), instant_done when the ticks run out (Execute's
// step then ends the run), or not_run when Execute's loop has to look again. With `lone`, the
// clock is the only one of its domain and stays so.
template <bool lone>
Clock::PassEnd Clock::RunSingleClockInstants(Domain& dom, uint64_t& ticks, uint64_t& idle_counter,
                                             uint32_t& idle_queue_passes) {
  uint64_t left = ticks;  // kept in a register across the calls into the components
  PassEnd end = PassEnd::not_run;
  Clock_ptr c = dom.ActiveClocksList[0];  // the lone clock is due at every instant
  do {
    if (!lone && dom.ActiveClocksListLength > 1) {
      const bool emitted = PollActiveClocks(dom);
      if (dom.ActiveClocksListLength == 1 && emitted && dom.SignalActivatedClocksListLength == 0) {
        // EndPass's "again" for this state, without its tests.
        ++ExecuteProgress;
        dom.InputNeedsMoreTime = false;
        continue;
      }
      if (dom.ActiveClocksListLength > 0 || dom.SignalActivatedClocksListLength > 0) {
        end = EndPass(dom, emitted, idle_counter, idle_queue_passes);
        break;
      }
      if (left <= dom.global_discrete_time_to_next_step) {
        end = PassEnd::instant_done;
        break;
      }
      left -= dom.global_discrete_time_to_next_step;
      StepAndStartInstant(dom);
      continue;
    }
    if (!lone) c = dom.ActiveClocksList[0];
    int32_t processed;
    bool done;
    if (c->NoOfSources == 1 && c->CurrentSource == 0 && c->NoOfComponents == 0 &&
        dom.SignalActivatedClocksListLength == 0) {
      if (lone) {
        done = RunOneSourceInstants(c, left, processed);
      } else if (dom.next_cycle_starts_valid && dom.schedule == Domain::ScheduleState::built &&
                 dom.global_cycle_length != 1) {
        const PlainEnd plain = RunScheduledInstants(dom, left, done, processed);
        if (plain == PlainEnd::started) continue;
        if (plain == PlainEnd::passed) {
          end = EndPass(dom, processed > 0, idle_counter, idle_queue_passes);
          break;
        }
        c = dom.ActiveClocksList[0];  // the clock of the instant it ended in
      } else {
        done = c->ProcessSources(processed);
      }
    } else {
      done = c->ProcessSources(processed);
    }
    if (done) {
      ++c->n;
      --dom.ActiveClocksListLength;
    }
    // Otherwise EndPass has nothing to do and the instant is done.
    if (dom.ActiveClocksListLength > 0 || dom.SignalActivatedClocksListLength > 0) {
      end = EndPass(dom, processed > 0, idle_counter, idle_queue_passes);
      break;
    }
    if (left <= dom.global_discrete_time_to_next_step) {
      end = PassEnd::instant_done;
      break;
    }
    left -= dom.global_discrete_time_to_next_step;
    if (lone) {
      StartLoneInstant(dom, c);
    } else {
      StepAndStartInstant(dom);
    }
  } while (!dom.Terminated &&
           (lone ? dom.ActiveClocksListLength == 1 : dom.ActiveClocksListLength > 0));
  if (left != ticks) ++ExecuteProgress;  // stepped: progress for a queue waiting on this run
  ticks = left;
  return end;
}

// Signal-activated clocks queued meanwhile run inside this instant, last entry first. Returns
// whether an entry left the queue.
bool Clock::RunSignalActivatedClocks(Domain& dom) {
  bool queue_changed = false;
  for (int32_t k = dom.SignalActivatedClocksListLength - 1; k >= 0; --k) {
    Clock_ptr queued = dom.SignalActivatedClocksList[k];
    const uint32_t qd = queued->MasterClockIndex;
    if (qd < NoOfMasterClocks && Domains[qd]->ExecuteDepth > 0) {
      // Queued from outside a run onto the domain that is running now.
      LogError("Sgl::Clock::Execute")
          << "Signal activated clock belongs to a running clock domain (" << qd << ")" << std::endl;
      RemoveQueueEntry(dom, k);
      queue_changed = true;
      continue;
    }
    const uint64_t left = Execute(queued, dom.SignalActivatedClocks_cycles_List[k], true);
    dom.SignalActivatedClocks_cycles_List[k] = left;
    const bool finished = qd >= NoOfMasterClocks || Domains[qd]->Terminated || left == 0;
    if (finished) {
      RemoveQueueEntry(dom, k);
      queue_changed = true;
    }
  }
  return queue_changed;
}

uint64_t Clock::Execute(Clock_ptr ReferenceClock, uint64_t NoOfCyclesToProcess,
                        bool ReferenceClock_is_signal_activated) {
  if (ReferenceClock == nullptr) {
    LogError("Sgl::Clock::Execute") << "NULL ReferenceClock" << std::endl;
    return 0;
  }
  if (!IsLiveClock(ReferenceClock)) {
    LogError("Sgl::Clock::Execute") << "ReferenceClock belongs to no clock domain" << std::endl;
    return 0;
  }
  // A count of 0 would never advance the run.
  if (NoOfCyclesToProcess == 0) {
    LogError("Sgl::Clock::Execute") << "NoOfCyclesToProcess must be positive" << std::endl;
    return 0;
  }
  ++TablesVersion;
  const uint32_t d = ReferenceClock->MasterClockIndex;
  // Stays valid when a routine opens a new domain: every domain has its own allocation.
  Domain& dom = *Domains[d];
  ExecuteScope scope(d);
  const Component::HopGuard hop_guard;
  uint64_t idle_counter = 0;
  uint32_t idle_queue_passes = 0;
  uint64_t ticks;

  if (dom.Terminated) {
    dom.Terminated = false;
    FindNextActiveClocks(dom.MasterClock, dom.global_discrete_time_to_next_step);
    StartInstant(dom);
    ticks = ReferenceClock->cycle_length * NoOfCyclesToProcess;
  } else {
    // Continues the run in progress at the instant where it stopped, counting base ticks.
    ticks = NoOfCyclesToProcess;
  }

  while (!dom.Terminated) {
    PassEnd end = PassEnd::again;
    if (dom.ActiveClocksListLength == 1) {
      end = IsLone(dom)
                ? RunSingleClockInstants<true>(dom, ticks, idle_counter, idle_queue_passes)
                : RunSingleClockInstants<false>(dom, ticks, idle_counter, idle_queue_passes);
      if (end == PassEnd::not_run) continue;
    }
    while (end == PassEnd::again) {
      const bool emitted = dom.ActiveClocksListLength > 0 && PollActiveClocks(dom);
      end = EndPass(dom, emitted, idle_counter, idle_queue_passes);
    }
    if (end == PassEnd::stuck) {
      if (!ReferenceClock_is_signal_activated) WriteStuckInstant(d);
      return ticks;
    }
    if (end == PassEnd::sleep_limit) continue;

    ++ExecuteProgress;
    if (ticks > dom.global_discrete_time_to_next_step) {
      ticks -= dom.global_discrete_time_to_next_step;
      StepAndStartInstant(dom);
    } else {
      ticks = 0;
      dom.Terminated = true;
    }
  }
  return ticks;
}

}  // namespace Sgl
