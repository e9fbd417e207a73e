// The scheduler: Sgl::Clock::Execute and its helpers.
//
// The per-instant loop allocates nothing and holds no reference into the domain tables across a
// call into a component (a routine may create a new domain, which grows the tables).
#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "Sgl_modules.h"
#include "io/Sgl_sleep.h"

#include <utility>

namespace Sgl {

uint64_t Clock::GetTimeToNextCycle(Clock_ptr /*master*/) {
  if (cycle_length == 1) return 0;  // due at every base tick; spares a division per instant
  const uint64_t r = current_discrete_times[MasterClockIndex] % cycle_length;
  return r == 0 ? 0 : cycle_length - r;
}

Clock_ptr* Clock::FindNextActiveClocks(Clock_ptr master, uint64_t& time_to_next_step) {
  if (ActiveClocksList.empty()) {
    log << e::LogMode::Error << "Sgl::Clock::FindNextActiveClocks" << e::LogMode::second
        << "Error or there are no Clocks at all" << std::endl;
    return nullptr;
  }
  const uint32_t d = master->MasterClockIndex;
  if (ActiveClocksList[d].empty()) {
    log << e::LogMode::Error << "Sgl::Clock::FindNextActiveClocks" << e::LogMode::second
        << "Error or there are no Clocks at all (2)" << std::endl;
    return nullptr;
  }
  Clock_ptr* active = ActiveClocksList[d].data();
  int32_t length = 0;
  for (Clock_ptr c = First[d]; c != nullptr; c = c->Next)
    if (c->GetTimeToNextCycle(master) == 0) active[length++] = c;
  ActiveClocksListLength[d] = length;

  // The time stays below the period and each step adds at most one period, so a conditional
  // subtraction is the modulo (the division remains for a time left beyond a shrunk period).
  const uint64_t period = global_cycle_lengths[d];
  auto wrap = [period](uint64_t t) {
    if (t >= period) {
      t -= period;
      if (t >= period) t %= period;
    }
    return t;
  };
  uint64_t now = wrap(current_discrete_times[d] + 1);
  current_discrete_times[d] = now;
  time_to_next_step = 1;
  uint64_t dn = period;
  for (Clock_ptr c = First[d]; c != nullptr && dn != 0; c = c->Next) {
    const uint64_t t = c->GetTimeToNextCycle(master);
    if (t < dn) dn = t;
  }
  time_to_next_step += dn;
  current_discrete_times[d] = wrap(now + dn);
  return active;
}

bool Clock::ProcessSources(int32_t& NoOfProcessedSources) {
  NoOfProcessedSources = 0;
  if (NoOfSources == 0) return true;
  for (uint32_t i = CurrentSource; i < NoOfSources; ++i) {
    Source_ptr source = SourcesTable[i];
    if (OUTPUT_EXECUTE_PTR(source, this)) {
      ++NoOfProcessedSources;
      if (i != CurrentSource) std::swap(SourcesTable[i], SourcesTable[CurrentSource]);
      ++CurrentSource;
    }
  }
  return CurrentSource == NoOfSources;
}

void Clock::NotifyComponents() {
  for (uint32_t i = 0; i < NoOfComponents; ++i) ComponentsNotifications_Table[i]->Notify(this);
}

void Clock::AddSignalActivatedClock(uint32_t MasterClockIndex, Clock_ptr clock, uint64_t cycles) {
  const char* const where = "Sgl::Clock::AddSignalActivatedClock";
  if (MasterClockIndex >= NoOfMasterClocks || SignalActivatedClocksList[MasterClockIndex].empty()) {
    log << e::LogMode::Error << where << e::LogMode::second << "Given master clock index does not exist ("
        << MasterClockIndex << ")" << std::endl;
    return;
  }
  if (clock == nullptr) {
    log << e::LogMode::Error << where << e::LogMode::second << "NULL clock" << std::endl;
    return;
  }
  // A run of 0 cycles would never end.
  if (cycles == 0) {
    log << e::LogMode::Error << where << e::LogMode::second << "Number of cycles must be positive" << std::endl;
    return;
  }
  const uint32_t qd = clock->MasterClockIndex;
  if (qd >= NoOfMasterClocks || MasterClocks[qd] == nullptr) {
    log << e::LogMode::Error << where << e::LogMode::second << "Clock belongs to no clock domain" << std::endl;
    return;
  }
  // The queued clock runs in a nested Execute of its own domain: a domain that is being run
  // (the triggering one above all) would be re-entered in the middle of its instant.
  if (qd == MasterClockIndex || ExecuteDepth[qd] > 0) {
    log << e::LogMode::Error << where << e::LogMode::second
        << "Signal activated clock belongs to the triggering or a running clock domain (" << qd << ")"
        << std::endl;
    return;
  }
  int32_t& length = SignalActivatedClocksListLength[MasterClockIndex];
  if (length > MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS - 1) {
    log << e::LogMode::Error << where << e::LogMode::second
        << "Trying too add more than MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS clocks." << std::endl;
    return;
  }
  SignalActivatedClocksList[MasterClockIndex][length] = clock;
  SignalActivatedClocks_cycles_List[MasterClockIndex][length] = cycles;
  ++length;
}

void Clock::RemoveQueueEntry(uint32_t d, int32_t k) {
  int32_t& length = SignalActivatedClocksListLength[d];
  --length;
  if (k < length) {
    SignalActivatedClocksList[d][k] = SignalActivatedClocksList[d][length];
    SignalActivatedClocks_cycles_List[d][k] = SignalActivatedClocks_cycles_List[d][length];
  }
}

void Clock::SetInputNeedsMoreTime(uint32_t MasterClockIndex) {
  if (MasterClockIndex >= NoOfMasterClocks) {
    log << e::LogMode::Error << "Sgl::Clock::SetInputNeedsMoreTime" << e::LogMode::second
        << "Given master clock index does not exist (" << MasterClockIndex << ")" << std::endl;
    return;
  }
  InputNeedsMoreTime[MasterClockIndex] = true;
}

void Clock::WriteStuckInstant(uint32_t d) {
  log << "Sgl::Clock::Execute" << e::LogMode::second << "Not all sources processed but no source is ready"
      << std::endl;
  log << "Sgl::Clock::Execute" << e::LogMode::second
      << ">> Check if there is the feedback loop without Sgl::u::LoopDelay." << std::endl;
  log << "Sgl::Clock::Execute  >>" << e::LogMode::second
      << "Number of signal activated clocks still on the list:" << SignalActivatedClocksListLength[d]
      << std::endl;
  for (int32_t i = 0; i < ActiveClocksListLength[d]; ++i) {
    Clock_ptr c = ActiveClocksList[d][i];
    for (uint32_t j = 0; j < c->NoOfComponents; ++j)
      log << "Sgl::Clock::Execute  >>" << e::LogMode::second << i << ":" << j
          << ") NOTIFY: " << c->ComponentsNotifications_Table[j]->GetName() << std::endl;
    for (uint32_t j = 0; j < c->NoOfSources; ++j)
      log << "Sgl::Clock::Execute  >>" << e::LogMode::second << i << ":" << j
          << ") PROCESS: " << c->SourcesTable[j]->GetName() << std::endl;
  }
}

namespace {
// Consecutive passes of one instant in which neither this domain's sources nor the queued
// signal-activated clocks make any progress, before the instant is reported as stuck. Such a
// pass leaves every state as it was, so only sources that change on their own could still go on.
constexpr uint32_t MaxIdleQueuePasses = 100;

// Marks a domain as being run by Execute for the lifetime of one call.
class ExecuteScope {
 public:
  ExecuteScope(std::vector<uint32_t>& depth, uint32_t d) : depth_(depth), d_(d) { ++depth_[d_]; }
  ~ExecuteScope() {
    // The tables may have been released by a routine meanwhile.
    if (d_ < depth_.size() && depth_[d_] > 0) --depth_[d_];
  }
  ExecuteScope(const ExecuteScope&) = delete;
  ExecuteScope& operator=(const ExecuteScope&) = delete;

 private:
  std::vector<uint32_t>& depth_;
  uint32_t d_;
};
}  // namespace

uint64_t Clock::Execute(Clock_ptr ReferenceClock, uint64_t NoOfCyclesToProcess,
                        bool ReferenceClock_is_signal_activated) {
  if (ReferenceClock == nullptr) {
    log << e::LogMode::Error << "Sgl::Clock::Execute" << e::LogMode::second << "NULL ReferenceClock"
        << std::endl;
    return 0;
  }
  if (!IsLiveClock(ReferenceClock)) {
    log << e::LogMode::Error << "Sgl::Clock::Execute" << e::LogMode::second
        << "ReferenceClock belongs to no clock domain" << std::endl;
    return 0;
  }
  // A count of 0 would never advance the run.
  if (NoOfCyclesToProcess == 0) {
    log << e::LogMode::Error << "Sgl::Clock::Execute" << e::LogMode::second
        << "NoOfCyclesToProcess must be positive" << std::endl;
    return 0;
  }
  const uint32_t d = ReferenceClock->MasterClockIndex;
  ExecuteScope scope(ExecuteDepth, d);
  uint64_t idle_counter = 0;
  uint32_t idle_queue_passes = 0;
  uint64_t ticks;

  if (Terminated[d]) {
    Terminated[d] = false;
    FindNextActiveClocks(MasterClocks[d], global_discrete_times_to_next_step[d]);
    for (int32_t i = 0; i < ActiveClocksListLength[d]; ++i) {
      Clock_ptr c = ActiveClocksList[d][i];
      c->CurrentSource = 0;
      c->NotifyComponents();
    }
    ticks = ReferenceClock->cycle_length * NoOfCyclesToProcess;
  } else {
    // Continues the run in progress at the instant where it stopped, counting base ticks.
    ticks = NoOfCyclesToProcess;
  }

  while (!Terminated[d]) {
    bool AllDone;
    bool sleep_limit_reached = false;
    do {
      AllDone = true;
      int64_t SourcesDone = 0;
      if (ActiveClocksListLength[d] > 0) {
        // Finished clocks drop off the end; unfinished ones move to the front, so each pass
        // polls every clock that has not finished the instant exactly once.
        int32_t ci = ActiveClocksListLength[d] - 1;
        int32_t lu = 0;
        int32_t processed;
        while (lu < ci) {
          Clock_ptr c = ActiveClocksList[d][ci];
          const bool done = c->ProcessSources(processed);
          SourcesDone += processed;
          if (done) {
            ++c->n;
            --ActiveClocksListLength[d];
            --ci;
          } else {
            std::swap(ActiveClocksList[d][lu], ActiveClocksList[d][ci]);
            ++lu;
          }
        }
        Clock_ptr c = ActiveClocksList[d][lu];
        const bool done = c->ProcessSources(processed);
        SourcesDone += processed;
        if (done) {
          ++c->n;
          --ActiveClocksListLength[d];
        }
      }
      ExecuteProgress += static_cast<uint64_t>(SourcesDone);
      bool input_waits = false;
      if (ActiveClocksListLength[d] > 0) {
        AllDone = false;
        if (SourcesDone == 0) {
          if (InputNeedsMoreTime[d]) {
            input_waits = true;
            ++idle_counter;
            if (idle_counter > MAX_timeout_counter) {
              sleep_limit_reached = true;
              break;
            }
            f::Sleep(1);
          } else if (SignalActivatedClocksListLength[d] == 0) {
            if (!ReferenceClock_is_signal_activated) WriteStuckInstant(d);
            return ticks;
          }
        }
        InputNeedsMoreTime[d] = false;
      }
      // Signal-activated clocks queued meanwhile run inside this instant, last entry first.
      const uint64_t progress_before = ExecuteProgress;
      bool queue_changed = false;
      for (int32_t k = SignalActivatedClocksListLength[d] - 1; k >= 0; --k) {
        Clock_ptr queued = SignalActivatedClocksList[d][k];
        const uint32_t qd = queued->MasterClockIndex;
        if (qd < NoOfMasterClocks && ExecuteDepth[qd] > 0) {
          // Queued from outside a run onto the domain that is running now.
          log << e::LogMode::Error << "Sgl::Clock::Execute" << e::LogMode::second
              << "Signal activated clock belongs to a running clock domain (" << qd << ")" << std::endl;
          RemoveQueueEntry(d, k);
          queue_changed = true;
          continue;
        }
        const uint64_t left = Execute(queued, SignalActivatedClocks_cycles_List[d][k], true);
        SignalActivatedClocks_cycles_List[d][k] = left;
        const bool finished = qd >= NoOfMasterClocks || Terminated[qd] || left == 0;
        if (finished) {
          RemoveQueueEntry(d, k);
          queue_changed = true;
        }
      }
      if (SignalActivatedClocksListLength[d] > 0) {
        AllDone = false;
        // The queue keeps the instant open; it must not do so for ever without progress.
        if (SourcesDone == 0 && !input_waits && !queue_changed && ExecuteProgress == progress_before) {
          if (++idle_queue_passes >= MaxIdleQueuePasses) {
            if (!ReferenceClock_is_signal_activated) WriteStuckInstant(d);
            return ticks;
          }
        } else {
          idle_queue_passes = 0;
        }
      }
    } while (!AllDone);

    if (sleep_limit_reached) continue;

    ++ExecuteProgress;
    if (ticks > global_discrete_times_to_next_step[d]) {
      ticks -= global_discrete_times_to_next_step[d];
      FindNextActiveClocks(MasterClocks[d], global_discrete_times_to_next_step[d]);
      for (int32_t i = 0; i < ActiveClocksListLength[d]; ++i) {
        Clock_ptr c = ActiveClocksList[d][i];
        c->CurrentSource = 0;
        c->NotifyComponents();
      }
    } else {
      ticks = 0;
      Terminated[d] = true;
    }
  }
  return ticks;
}

}  // namespace Sgl
