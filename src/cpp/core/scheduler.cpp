// The scheduler: Sgl::Clock::Execute and its helpers.
//
// Execute's loop is the reference: pass after pass over the instant's clocks (PollActiveClocks),
// the end of a pass (EndPass), the step (StepOrFinish). Beside it there is one fast path for
// domains whose clocks all have one source and nothing to notify, with no queue of
// signal-activated clocks: it runs the same passes and steps with the bookkeeping that such a
// domain does not need folded away, and hands over to the loop where the loop would stand. It
// leaves out the polls of sources known not to be ready (Source::KnownNotReady): such a refusal
// changes nothing but the place of its clock in the active list, which the fast path moves.
//
// The per-instant loop allocates nothing, calls nothing virtual but Notify and divides only when
// the domain's cycle lengths, clock list or time were changed from outside since the last step.
// It works on the domain's state object, whose address stays put when a routine opens another
// domain (the table of domains grows); it keeps no other reference across a call into a component.
#include "Sgl_logstream.h"
#include "clock_domain.h"
#include "core/component.h"
#include "io/Sgl_sleep.h"

#include <utility>

namespace Sgl {

#ifdef SGL_SCHEDULER_REFERENCE
bool Clock::Domain::GeneralLoopOnly = true;
#else
bool Clock::Domain::GeneralLoopOnly = false;
#endif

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
  dom.Step();
  time_to_next_step = dom.global_discrete_time_to_next_step;
  return dom.ActiveClocksList.data();
}

// --- the step ----------------------------------------------------------------------------------

// FindNextActiveClocks without its checks, which a live domain always passes. Afterwards the
// active list holds the clocks due at the domain's current time T, the current time is the next
// instant T' and the time to the next step is T' - T.
inline void Clock::Domain::Step() {
  if (global_cycle_length == 1) {
    // Every clock runs at the base rate, so every clock is due at every base tick.
    Clock_ptr* active = ActiveClocksList.data();
    int32_t length = 0;
    for (Clock_ptr c = First; c != nullptr; c = c->Next) active[length++] = c;
    ActiveClocksListLength = length;
    global_discrete_time_to_next_step = 1;
    current_discrete_time = 0;
  } else if (next_cycle_starts_valid) {
    StepWithNextCycleStarts();
  } else {
    StepWithDivisions();
  }
}

// The common case: each clock's next cycle start is known, so one walk over the clocks finds the
// due ones, moves their next start on by a cycle and takes the earliest start as the next instant.
// All starts lie in (T, period], so reaching the period means every clock starts at 0 again.
void Clock::Domain::StepWithNextCycleStarts() {
  if (schedule == ScheduleState::unknown) BuildSchedule();
  if (schedule == ScheduleState::built) {
    StepBySchedule();
    return;
  }
  Clock_ptr* active = ActiveClocksList.data();
  uint64_t* start = NextCycleStarts.data();
  const uint64_t now = current_discrete_time;
  uint64_t next = UINT64_MAX;
  int32_t length = 0;
  size_t k = 0;
  for (Clock_ptr c = First; c != nullptr; c = c->Next, ++k) {
    if (start[k] == now) {
      active[length++] = c;
      start[k] = now + c->cycle_length;
    }
    if (start[k] < next) next = start[k];
  }
  ActiveClocksListLength = length;
  global_discrete_time_to_next_step = next - now;
  const uint64_t period = global_cycle_length;
  if (next == period) {
    for (size_t j = 0; j < k; ++j) start[j] -= period;
    next = 0;
  }
  current_discrete_time = next;
}

namespace {
// Periods with more instants than this step by walking the clocks.
constexpr size_t MaxScheduledInstants = 64;
}  // namespace

// Every clock starts a cycle at 0 and then every cycle_length ticks; the instants of a period
// are the union of those starts, found as StepWithNextCycleStarts finds them.
void Clock::Domain::BuildSchedule() {
  schedule = ScheduleState::unavailable;
  Instants.clear();
  Due.clear();
  const uint64_t period = global_cycle_length;
  std::vector<uint64_t> starts;
  for (Clock_ptr c = First; c != nullptr; c = c->Next) starts.push_back(0);
  uint64_t now = 0;
  bool found = false;
  for (;;) {
    if (Instants.size() == MaxScheduledInstants) return;
    Instant e{0,       0,
              nullptr, static_cast<uint32_t>(Due.size()),
              0,       static_cast<uint32_t>(Instants.size() + 1)};
    uint64_t next = UINT64_MAX;
    size_t k = 0;
    for (Clock_ptr c = First; c != nullptr; c = c->Next, ++k) {
      if (starts[k] == now) {
        if (e.count == 0) e.clock = c;
        Due.push_back(c);
        ++e.count;
        starts[k] = now + c->cycle_length;
      }
      if (starts[k] < next) next = starts[k];
    }
    e.step = next - now;
    e.next_time = next >= period ? 0 : next;
    if (now == current_discrete_time) {
      NextInstant = static_cast<uint32_t>(Instants.size());
      found = true;
    }
    Instants.push_back(e);
    if (next >= period) break;
    now = next;
  }
  NoOfInstants = static_cast<uint32_t>(Instants.size());
  Instants.back().next = 0;
  if (found) schedule = ScheduleState::built;
}

// StepWithNextCycleStarts by the table.
inline void Clock::Domain::StepBySchedule() {
  const Instant& e = Instants[NextInstant];
  Clock_ptr* active = ActiveClocksList.data();
  const Clock_ptr* due = Due.data() + e.first;
  for (uint32_t i = 0; i < e.count; ++i) active[i] = due[i];
  ActiveClocksListLength = static_cast<int32_t>(e.count);
  AdvanceSchedule(e);
}

inline void Clock::Domain::AdvanceSchedule(const Instant& e) {
  current_discrete_time = e.next_time;
  global_discrete_time_to_next_step = e.step;
  NextInstant = e.next;
}

// The step from the time as it stands (it may lie beyond a period that shrank since): the due
// clocks and the distance to the next instant by the modulo formula. It then records every
// clock's next cycle start, so that the following steps need no division.
void Clock::Domain::StepWithDivisions() {
  Clock_ptr master = MasterClock;
  Clock_ptr* active = ActiveClocksList.data();
  int32_t length = 0;
  for (Clock_ptr c = First; c != nullptr; c = c->Next)
    if (c->GetTimeToNextCycle(master) == 0) active[length++] = c;
  ActiveClocksListLength = length;

  // The time stays below the period and each step adds at most one period, so a conditional
  // subtraction is the modulo (the division remains for a time left beyond a shrunk period).
  const uint64_t period = global_cycle_length;
  auto wrap = [period](uint64_t t) {
    if (t >= period) {
      t -= period;
      if (t >= period) t %= period;
    }
    return t;
  };
  const uint64_t now = wrap(current_discrete_time + 1);
  current_discrete_time = now;
  uint64_t dn = period;
  for (Clock_ptr c = First; c != nullptr && dn != 0; c = c->Next) {
    const uint64_t t = c->GetTimeToNextCycle(master);
    if (t < dn) dn = t;
  }
  global_discrete_time_to_next_step = 1 + dn;
  current_discrete_time = wrap(now + dn);

  size_t k = 0;
  for (Clock_ptr c = First; c != nullptr; c = c->Next, ++k)
    NextCycleStarts[k] = current_discrete_time + c->GetTimeToNextCycle(master);
  next_cycle_starts_valid = true;
  schedule = ScheduleState::unknown;
}

// A domain of one clock has the period 1, and that clock is due at every base tick. No clock
// can join a domain while Execute runs it, so a run that finds its domain lone keeps it so.
inline bool Clock::Domain::IsLone() const { return NoOfClocks == 1 && global_cycle_length == 1; }

inline void Clock::Domain::StartInstant() {
  for (int32_t i = 0; i < ActiveClocksListLength; ++i) {
    Clock_ptr c = ActiveClocksList[i];
    c->CurrentSource = 0;
    if (c->NoOfComponents != 0) c->NotifyComponents();
  }
}

// The tick rule of the step: when ticks remain beyond this instant, they are counted down to the
// next one (true); else the run is complete.
inline bool Clock::Domain::TicksRemain(uint64_t& ticks) {
  if (ticks <= global_discrete_time_to_next_step) {
    ticks = 0;
    Terminated = true;
    return false;
  }
  ticks -= global_discrete_time_to_next_step;
  return true;
}

// The step of Execute: on to the next instant, which it starts, while ticks remain.
inline bool Clock::Domain::StepOrFinish(uint64_t& ticks) {
  if (!TicksRemain(ticks)) return false;
  if (IsLone()) {
    // With one clock, the list, the time and the step stay what they are.
    Clock_ptr c = First;
    ActiveClocksList[0] = c;
    ActiveClocksListLength = 1;
    c->CurrentSource = 0;
    if (c->NoOfComponents != 0) c->NotifyComponents();
    return true;
  }
  Step();
  StartInstant();
  return true;
}

// --- the pass ----------------------------------------------------------------------------------

namespace {
// Source i of c emitted: it joins the sources that emitted in this instant at the table front.
inline void TakeEmission(Clock_ptr c, uint32_t i) {
  if (i != c->CurrentSource) std::swap(c->SourcesTable[i], c->SourcesTable[c->CurrentSource]);
  ++c->CurrentSource;
}
}  // namespace

// CurrentSource never exceeds NoOfSources, so a clock without sources needs no test of its own.
inline bool Clock::Domain::ProcessSources(Clock_ptr c, int32_t& processed) {
  return ProcessSourcesFrom(c, c->CurrentSource, 0, processed);
}

// ProcessSources from table index i on, with `count` sources already emitted in this call.
inline bool Clock::Domain::ProcessSourcesFrom(Clock_ptr c, uint32_t i, int32_t count,
                                              int32_t& processed) {
  for (; i < c->NoOfSources; ++i) {
    if (OUTPUT_EXECUTE_PTR(c->SourcesTable[i], c)) {
      ++count;
      TakeEmission(c, i);
    }
  }
  processed = count;
  return c->CurrentSource == c->NoOfSources;
}

void Clock::NotifyComponents() {
  for (uint32_t i = 0; i < NoOfComponents; ++i) ComponentsNotifications_Table[i]->Notify(this);
}

// Finished clocks drop off the end of the active list; unfinished ones move to the front, so each
// pass polls every clock that has not finished the instant exactly once. The list is not empty.
// `poll` is ProcessSources or, in the fast path, the same for a clock with one source.
template <typename Poll>
inline bool Clock::Domain::Pass(Poll poll) {
  bool emitted = false;
  int32_t processed;
  int32_t ci = ActiveClocksListLength - 1;
  int32_t lu = 0;
  while (lu < ci) {
    Clock_ptr c = ActiveClocksList[ci];
    const bool done = poll(c, processed);
    emitted = emitted || processed > 0;
    if (done) {
      ++c->n;
      --ActiveClocksListLength;
      --ci;
    } else {
      std::swap(ActiveClocksList[lu], ActiveClocksList[ci]);
      ++lu;
    }
  }
  Clock_ptr c = ActiveClocksList[lu];
  const bool done = poll(c, processed);
  emitted = emitted || processed > 0;
  if (done) {
    ++c->n;
    --ActiveClocksListLength;
  }
  return emitted;
}

inline bool Clock::Domain::PollActiveClocks() { return Pass(&ProcessSources); }

namespace {
// Consecutive passes of one instant in which neither this domain's sources nor the queued
// signal-activated clocks make any progress, before the instant is reported as stuck. Such a
// pass leaves every state as it was, so only sources that change on their own could still go on.
constexpr uint32_t MaxIdleQueuePasses = 100;
}  // namespace

// The end of a pass in which a source emitted, with the queue empty.
inline Clock::Domain::PassEnd Clock::Domain::EndEmittingPass() {
  ++ExecuteProgress;
  if (ActiveClocksListLength == 0) return PassEnd::instant_done;
  InputNeedsMoreTime = false;
  return PassEnd::again;
}

// After a pass has polled the unfinished clocks of the instant: waits for an input that needs
// more time, detects a stuck instant and runs the signal-activated clocks queued meanwhile. The
// queue keeps the instant open, but not for ever: after MaxIdleQueuePasses passes in which
// nothing anywhere made progress the instant counts as stuck.
inline Clock::Domain::PassEnd Clock::Domain::EndPass(bool emitted, Waits& waits) {
  if (emitted && SignalActivatedClocksListLength == 0) return EndEmittingPass();
  if (emitted) ++ExecuteProgress;
  bool AllDone = true;
  bool input_waits = false;
  if (ActiveClocksListLength > 0) {
    AllDone = false;
    if (!emitted) {
      if (InputNeedsMoreTime) {
        input_waits = true;
        // The flag stays set and the queue waits when the limit ends the passes.
        if (++waits.idle_counter > MAX_timeout_counter) return PassEnd::sleep_limit;
        f::Sleep(1);
      } else if (SignalActivatedClocksListLength == 0) {
        return PassEnd::stuck;
      }
    }
    InputNeedsMoreTime = false;
  }
  if (SignalActivatedClocksListLength > 0) {
    const uint64_t progress_before = ExecuteProgress;
    const bool queue_changed = RunSignalActivatedClocks();
    if (SignalActivatedClocksListLength > 0) {
      AllDone = false;
      if (!emitted && !input_waits && !queue_changed && ExecuteProgress == progress_before) {
        if (++waits.idle_queue_passes >= MaxIdleQueuePasses) return PassEnd::stuck;
      } else {
        waits.idle_queue_passes = 0;
      }
    }
  }
  return AllDone ? PassEnd::instant_done : PassEnd::again;
}

// --- the queue of signal-activated clocks ------------------------------------------------------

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
  ++Domain::TablesVersion;
}

void Clock::Domain::RemoveQueueEntry(int32_t k) {
  int32_t& length = SignalActivatedClocksListLength;
  --length;
  if (k < length) {
    SignalActivatedClocksList[k] = SignalActivatedClocksList[length];
    SignalActivatedClocks_cycles_List[k] = SignalActivatedClocks_cycles_List[length];
  }
}

// Signal-activated clocks queued meanwhile run inside this instant, last entry first. Returns
// whether an entry left the queue.
bool Clock::Domain::RunSignalActivatedClocks() {
  bool queue_changed = false;
  for (int32_t k = SignalActivatedClocksListLength - 1; k >= 0; --k) {
    Clock_ptr queued = SignalActivatedClocksList[k];
    const uint32_t qd = queued->MasterClockIndex;
    if (qd < NoOfMasterClocks && Domains[qd]->ExecuteDepth > 0) {
      // Queued from outside a run onto the domain that is running now.
      LogError("Sgl::Clock::Execute")
          << "Signal activated clock belongs to a running clock domain (" << qd << ")" << std::endl;
      RemoveQueueEntry(k);
      queue_changed = true;
      continue;
    }
    const uint64_t left = Execute(queued, SignalActivatedClocks_cycles_List[k], true);
    SignalActivatedClocks_cycles_List[k] = left;
    const bool finished = qd >= NoOfMasterClocks || Domains[qd]->Terminated || left == 0;
    if (finished) {
      RemoveQueueEntry(k);
      queue_changed = true;
    }
  }
  return queue_changed;
}

void Clock::SetInputNeedsMoreTime(uint32_t MasterClockIndex) {
  if (MasterClockIndex >= NoOfMasterClocks) {
    LogError("Sgl::Clock::SetInputNeedsMoreTime")
        << "Given master clock index does not exist (" << MasterClockIndex << ")" << std::endl;
    return;
  }
  Domains[MasterClockIndex]->InputNeedsMoreTime = true;
}

void Clock::Domain::WriteStuckInstant() const {
  // [sic]
  const char* const detail = "Sgl::Clock::Execute  >>";
  LogInfo("Sgl::Clock::Execute") << "Not all sources processed but no source is ready" << std::endl;
  LogInfo("Sgl::Clock::Execute")
      << ">> Check if there is the feedback loop without Sgl::u::LoopDelay." << std::endl;
  LogInfo(detail) << "Number of signal activated clocks still on the list:"
                  << SignalActivatedClocksListLength << std::endl;
  for (int32_t i = 0; i < ActiveClocksListLength; ++i) {
    Clock_ptr c = ActiveClocksList[i];
    for (uint32_t j = 0; j < c->NoOfComponents; ++j)
      LogInfo(detail) << i << ":" << j
                      << ") NOTIFY: " << c->ComponentsNotifications_Table[j]->GetName()
                      << std::endl;
    for (uint32_t j = 0; j < c->NoOfSources; ++j)
      LogInfo(detail) << i << ":" << j << ") PROCESS: " << c->SourcesTable[j]->GetName()
                      << std::endl;
  }
}

// --- the fast path -----------------------------------------------------------------------------

// The domain is plain (every clock has one source and nothing to notify), the queue is empty,
// the instants come from the table (or the domain is lone), and the current instant either has
// several clocks left or one whose only source has not emitted yet. While the tables stay as
// they are, all of that keeps holding from instant to instant.
bool Clock::Domain::FastPathMayRun() {
  if (ActiveClocksListLength <= 0 || SignalActivatedClocksListLength != 0) return false;
  if (plain_version != TablesVersion) {
    plain_version = TablesVersion;
    plain = true;
    for (Clock_ptr c = First; c != nullptr && plain; c = c->Next)
      plain = c->NoOfSources == 1 && c->NoOfComponents == 0;
  }
  if (!plain) return false;
  if (ActiveClocksListLength == 1 && ActiveClocksList[0]->CurrentSource != 0) return false;
  if (IsLone()) return true;
  return next_cycle_starts_valid && schedule == ScheduleState::built;
}

// ProcessSources of c after the poll of its first source (ok: it emitted) changed the tables: its
// loop goes on with the sources that follow.
inline bool Clock::Domain::ProcessSourcesAfterFirst(Clock_ptr c, bool ok, int32_t& processed) {
  int32_t count = 0;
  if (ok) {
    ++count;
    TakeEmission(c, 0);
  }
  return ProcessSourcesFrom(c, 1, count, processed);
}

// The pass over a list of one clock c after the poll of its first source (ok: it emitted) changed
// the tables: ProcessSources goes on with the sources that follow, and the pass ends as Pass
// ends it.
Clock::Domain::FastEnd Clock::Domain::EndPassOfOne(Clock_ptr c, bool ok, uint64_t ticks) {
  int32_t processed;
  if (ProcessSourcesAfterFirst(c, ok, processed)) {
    ++c->n;
    --ActiveClocksListLength;
  }
  return {ticks, Stand::after_pass, processed > 0};
}

// The instants of a lone clock, whose table would be one instant that follows itself: each leaves
// the domain as it found it but for the clock's count (the step puts the clock back on the list
// with CurrentSource 0, the time at 0 and the step at 1), so an instant is the poll of its source,
// the count and a tick. Out of line, so that the loop has the callee-saved registers to itself.
Clock::Domain::FastEnd Clock::Domain::RunLone(uint64_t ticks) {
  Clock_ptr c = ActiveClocksList[0];
  Source_ptr source = c->SourcesTable[0];
  const uint64_t seen = TablesVersion;
  for (;; --ticks) {
    const bool ok = OUTPUT_EXECUTE_PTR(source, c);
    if (TablesVersion != seen) return EndPassOfOne(c, ok, ticks);
    if (!ok) return {ticks, Stand::after_pass, false};
    ++c->n;
    if (ticks <= 1) break;
  }
  // The last instant of the run, as the pass and the step leave it.
  c->CurrentSource = 1;
  ActiveClocksListLength = 0;
  StepOrFinish(ticks);
  return {ticks, Stand::run_done, true};
}

// ProcessSources of a clock whose one source has not emitted in this instant, while the tables
// stay as they were (`seen`) before the poll.
inline bool Clock::Domain::PollOneSource(Clock_ptr c, uint64_t seen, int32_t& processed) {
  if (TablesVersion != seen) return ProcessSources(c, processed);
  Source_ptr source = c->SourcesTable[0];
  // Its refusal would change nothing: the poll is left out, the pass goes on as after it.
  if (source->KnownNotReady) {
    processed = 0;
    return false;
  }
  const bool ok = OUTPUT_EXECUTE_PTR(source, c);
  if (TablesVersion != seen) return ProcessSourcesAfterFirst(c, ok, processed);
  processed = ok ? 1 : 0;
  if (ok) c->CurrentSource = 1;
  return ok;
}

// StepBySchedule and StartInstant, for clocks with nothing to notify.
inline void Clock::Domain::StartPlainInstant(const Instant& e, const Clock_ptr* due,
                                             Clock_ptr* active) {
  const Clock_ptr* const d = due + e.first;
  const uint32_t count = e.count;
  uint32_t i = 0;
  do {
    Clock_ptr c = d[i];
    active[i] = c;
    c->CurrentSource = 0;
  } while (++i < count);
  ActiveClocksListLength = static_cast<int32_t>(count);
  AdvanceSchedule(e);
}

// Instants from the table: the general pass, with ProcessSources for clocks of one source (and,
// for a list of one clock, Pass for one), the end of a pass that emitted, and the step by the
// table, which the loop knows to be built.
Clock::Domain::FastEnd Clock::Domain::RunFast(uint64_t ticks) {
  if (IsLone()) return RunLone(ticks);
  const uint64_t seen = TablesVersion;
  // They stay where they are while the tables do, and the loop ends at once when those change.
  const Instant* const table = Instants.data();
  const Clock_ptr* const due = Due.data();
  Clock_ptr* const active = ActiveClocksList.data();
  auto poll = [seen](Clock_ptr c, int32_t& processed) { return PollOneSource(c, seen, processed); };
  // Pass for a list whose last clock c is the only one left to poll; false when the fast path
  // hands over with that poll (`end` says where it stands).
  FastEnd end{ticks, Stand::after_pass, false};
  auto poll_last = [&](Clock_ptr c) {
    const bool ok = OUTPUT_EXECUTE_PTR(c->SourcesTable[0], c);
    if (TablesVersion != seen) {
      end = EndPassOfOne(c, ok, ticks);
      return false;
    }
    if (!ok) {
      end = {ticks, Stand::after_pass, false};
      return false;
    }
    c->CurrentSource = 1;
    ++c->n;
    return true;
  };
  uint32_t at = NextInstant;
  for (;;) {
    if (ActiveClocksListLength == 1) {
      // Instants polled one clock at a time: Pass for a list of one, the end of the pass and the
      // step, while the next instant has one due clock, or two of which the one Pass polls first
      // is known not to be ready. Pass leaves that one's poll without effect and swaps the two;
      // the other clock, last in the list, is then polled as a list of one, and the known one in
      // the next pass.
      Clock_ptr c = active[0];
      for (;;) {
        if (!poll_last(c)) return end;
        if (!TicksRemain(ticks)) {
          ActiveClocksListLength = 0;
          return {ticks, Stand::run_done, true};
        }
        const Instant& e = table[at];
        if (e.count == 1) {
          c = e.clock;
          active[0] = c;
          c->CurrentSource = 0;
          at = e.next;
          AdvanceSchedule(e);
          continue;
        }
        if (e.count != 2 || !due[e.first + 1]->SourcesTable[0]->KnownNotReady) break;
        // StartInstant, and the list as Pass leaves it after the poll left out.
        Clock_ptr other = due[e.first];
        c = due[e.first + 1];
        other->CurrentSource = 0;
        c->CurrentSource = 0;
        active[0] = c;
        active[1] = other;
        ActiveClocksListLength = 2;
        at = e.next;
        AdvanceSchedule(e);
        if (!poll_last(other)) return end;
        // The end of the pass, with one clock left.
        ActiveClocksListLength = 1;
        EndEmittingPass();
      }
      ++ExecuteProgress;  // EndEmittingPass for the emptied list
    } else {
      const bool emitted = Pass(poll);
      if (TablesVersion != seen || !emitted) return {ticks, Stand::after_pass, emitted};
      if (EndEmittingPass() == PassEnd::again) continue;
      if (!TicksRemain(ticks)) return {ticks, Stand::run_done, true};
    }
    const Instant& e = table[at];
    StartPlainInstant(e, due, active);
    at = e.next;
  }
}

// --- Execute -----------------------------------------------------------------------------------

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
  ++Domain::TablesVersion;
  const uint32_t d = ReferenceClock->MasterClockIndex;
  // Stays valid when a routine opens a new domain: every domain has its own allocation.
  Domain& dom = *Domains[d];
  Domain::ExecuteScope scope(d);
  const Component::HopGuard hop_guard;
  Domain::Waits waits;
  uint64_t ticks;

  if (dom.Terminated) {
    dom.Terminated = false;
    FindNextActiveClocks(dom.MasterClock, dom.global_discrete_time_to_next_step);
    dom.StartInstant();
    ticks = ReferenceClock->cycle_length * NoOfCyclesToProcess;
  } else {
    // Continues the run in progress at the instant where it stopped, counting base ticks.
    ticks = NoOfCyclesToProcess;
  }

  using PassEnd = Domain::PassEnd;
  while (!dom.Terminated) {
    PassEnd end = PassEnd::again;
    if (!Domain::GeneralLoopOnly && dom.FastPathMayRun()) {
      const Domain::FastEnd fast = dom.RunFast(ticks);
      // A step is progress for a queue waiting on this run (emissions count in EndPass).
      if (fast.ticks != ticks) ++Domain::ExecuteProgress;
      ticks = fast.ticks;
      if (fast.stand == Domain::Stand::run_done) break;
      end = dom.EndPass(fast.emitted, waits);
    }
    while (end == PassEnd::again) {
      const bool emitted = dom.ActiveClocksListLength > 0 && dom.PollActiveClocks();
      end = dom.EndPass(emitted, waits);
    }
    if (end == PassEnd::stuck) {
      if (!ReferenceClock_is_signal_activated) dom.WriteStuckInstant();
      return ticks;
    }
    if (end == PassEnd::sleep_limit) {
      // An input that never delivers would keep the run polling for ever.
      LogError("Sgl::Clock::Execute")
          << "Clock domain " << d << " waited too long for an input that needs more time ("
          << MAX_timeout_counter << " waits of 1 ms)" << std::endl;
      return ticks;
    }
    ++Domain::ExecuteProgress;
    dom.StepOrFinish(ticks);
  }
  return ticks;
}

}  // namespace Sgl
