// Clocks, clock domains and the scheduler.
//
// A domain is a master clock and the clocks derived from it by L/M factors. Time is counted in
// base ticks; each clock's cycle_length is its number of base ticks per cycle, the smallest
// integers that represent all the domain's rates. Sgl::Clock::Execute runs a domain instant by
// instant: it notifies the components registered with the clocks due at an instant, then polls
// those clocks' sources until every one has emitted.
#pragma once

#include "Sgl_types.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Sgl {

// Most 1 ms sleeps one Execute call makes while an input needs more time.
const unsigned long MAX_timeout_counter = 1000;

class Clock {
  friend class Component;
  friend class Block;
  friend class Source;
  friend class u::AudioInput;    // sets InputNeedsMoreTime of its domain
  friend class ClockTestAccess;  // white-box checks of the domain tables in the core's tests

 public:
  // A new clock running L/M times as fast as ReferenceClock (never reuses an existing one).
  // A null parent, L or M below 1, or a domain that Execute is running right now is refused
  // with an error: the clock then joins no domain, is never executed, and FreeClocks does not
  // know it (whoever created it deletes it).
  Clock(Clock_ptr ReferenceClock, long L, long M);
  explicit Clock(Clock_ptr ReferenceClock);
  ~Clock();
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  // Opens a new domain and returns its master clock.
  static Clock_ptr CreateMasterClock();
  // A clock of ParentClock's domain running L/M times as fast as ParentClock: an existing clock
  // of that rate when the domain needs no rescaling, else a new one. Null on bad arguments.
  static Clock_ptr GetClock(Clock_ptr ParentClock, int64_t L, int64_t M);

  static void FreeClocks();
  static void FreeClocks(Clock_ptr ReferenceClock);

  uint32_t GetMasterClockIndex() const { return MasterClockIndex; }
  static uint64_t GetNoOfClocks();
  // Appends the clocks of ReferenceClock's domain (and of the domains its clock triggers
  // start) to ClocksList; returns how many were appended.
  static int64_t GetAlgorithmClocks(Clock_ptr ReferenceClock, std::vector<Clock_ptr>& ClocksList,
                                    bool FindSignalActivatedClocks);

  long double GetSamplingRate() const { return SamplingRate; }
  void SetSamplingRate(long double SR);

  // Runs ReferenceClock's domain for NoOfCyclesToProcess cycles of ReferenceClock; returns the
  // base ticks left (0 when done), which the next call continues.
  static uint64_t Execute(Clock_ptr ReferenceClock, uint64_t NoOfCyclesToProcess,
                          bool ReferenceClock_is_signal_activated = false);
  // Queues `cycles` cycles of `clock` to run inside the current instant of domain MasterClockIndex.
  static void AddSignalActivatedClock(uint32_t MasterClockIndex, Clock_ptr clock, uint64_t cycles);

  // Listings written to the log: Sgl::Component::ListOfAllComponents framed by a start and an
  // end line; the sources and blocks of every clock of every domain, or of the one domain whose
  // master clock is given.
  static void ListOfAllComponents(bool list_outputs);
  static void ListComponents();
  static void ListComponents(Clock_ptr MasterClock);

  // Diagram export (Graphviz DOT) of ReferenceClock's domain and of the domains its clock
  // triggers start; DrawnMacro (may be null) opens up that macro instead of the whole diagram.
  static void SchemeToDOTfile(Clock_ptr ReferenceClock, const std::string& dot_filename,
                              Macro_ptr DrawnMacro);
  // The sources of this clock and what they feed; true when one of them is drawn as a node.
  bool ClockComponentsToDOTfile(std::ostream& dot_file, std::vector<bool>& ComponentDoneTable,
                                int64_t max_components_number, std::vector<bool>& UsedMacrosTable,
                                std::vector<Macro_ptr>& MacrosList,
                                std::vector<bool>& UsedClocksTable,
                                std::vector<Clock_ptr>& ClocksList, Macro_ptr DrawnMacro);
  // Edges to the drawn components notified by this clock; true when one was written.
  bool ClockNotificationsToDOTfile(std::ostream& dot_file, std::vector<bool>& ComponentDoneTable,
                                   int64_t max_components_number);

  // An input with no data yet asks its domain's Execute to wait (1 ms per idle pass) instead of
  // reporting a stuck instant. Execute clears the flag itself.
  static void SetInputNeedsMoreTime(uint32_t MasterClockIndex);

  // Per-clock state, read by the diagram export and the listings.
  uint64_t cycle_length;      // base ticks per cycle
  uint32_t MasterClockIndex;  // domain index; NoDomain for a clock that joined none
  Clock_ptr ParentClock;      // null for a master clock
  int64_t L;                  // runs L/M times as fast as ParentClock (0/0 for a master)
  int64_t M;
  Clock_ptr Next;                        // next clock of the domain, in creation order
  std::vector<Source_ptr> SourcesTable;  // polling order
  uint32_t NoOfSources;
  std::vector<Component_ptr> ComponentsNotifications_Table;  // notification order
  uint32_t NoOfComponents;
  uint32_t CurrentSource;          // sources that emitted in the current instant (table front)
  uint32_t n;                      // completed cycles
  long double SamplingRate;        // -1 until set
  long double GlobalSamplingRate;  // rate of the domain's base tick; -1 until set

  // MasterClockIndex of a clock refused at construction.
  static constexpr uint32_t NoDomain = 0xFFFFFFFF;

 private:
  Clock();                                        // master clock of the last slot
  explicit Clock(unsigned new_MasterClockIndex);  // master clock of the given slot
  void Init(Clock_ptr Parent, int64_t L_in, int64_t M_in, uint32_t slot, bool IsMaster);

  bool RegisterSource(Source_ptr source);
  bool RegisterNotification(Component_ptr component);
  static bool UnregisterSource(Clock_ptr SourceClock, Source_ptr source);
  static bool UnregisterNotification(Clock_ptr NotificationClock, Component_ptr component);
  // True when the pointer is a clock on the list of a live domain (nothing of it is read).
  static bool IsLiveClock(Clock_ptr clock);

  static uint64_t CalculateNewCycle(uint64_t old_cycle, int64_t L, int64_t M, uint64_t& multiplier);
  static void UpdateCycleLengths(Clock_ptr RootParentClock);
  void UpdateSamplingRates();
  void UpdateGlobalSamplingRate();
  static void ReleaseMasterClock(uint32_t slot);
  static void ResetSlot(uint32_t slot);
  void SetAsNewMasterClock(Clock_ptr new_master);
  // Removes every reference the scheduler tables hold to this clock.
  void DropFromSchedulerTables();

  inline bool ProcessSources(int32_t& NoOfProcessedSources);
  // The same from line i on, with `count` sources already emitted in this pass.
  inline bool ProcessSourcesFrom(uint32_t i, int32_t count, int32_t& NoOfProcessedSources);
  void NotifyComponents();
  static Clock_ptr* FindNextActiveClocks(Clock_ptr master, uint64_t& time_to_next_step);
  uint64_t GetTimeToNextCycle(Clock_ptr master);
  static void WriteStuckInstant(uint32_t d);
  // The domain index of a live clock, or NoDomain for a pointer that is no live clock (nothing
  // of it is read then).
  static uint32_t LiveDomainOf(Clock_ptr clock);

  // The state of one domain slot. Each slot lives in its own allocation, so a reference to it
  // stays valid while a routine called from Execute opens a new domain (which grows Domains).
  struct Domain {
    Clock_ptr MasterClock = nullptr;  // null: free slot
    Clock_ptr First = nullptr;        // head of the domain's clock list
    uint32_t NoOfClocks = 0;
    uint64_t global_cycle_length = 1;    // common period in base ticks
    uint64_t current_discrete_time = 0;  // time of the next instant, modulo the period
    uint64_t global_discrete_time_to_next_step = 0;
    // Every clock's next_cycle_start agrees with the time, the cycle lengths and the clock list.
    // Whatever changes one of these clears it; the next step then recomputes with divisions.
    bool next_cycle_starts_valid = false;
    // The instants of one period in order, while next_cycle_starts_valid holds and the period
    // has few instants: the due clocks of each (Due[first] on) and the step to the next, so a
    // step reads one entry instead of walking the clocks. Built at the first step after the
    // divisions; the clocks' next_cycle_start values are not kept up meanwhile.
    struct Instant {
      uint64_t step;
      uint64_t next_time;  // time of the following instant
      Clock_ptr clock;     // the first due clock
      Clock_ptr second;    // the second due clock, null when only one is due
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
  };

  // The per-instant steps of Execute (the inline ones are defined, and used, in scheduler.cpp
  // only). Fills a domain's active list with the clocks due now and steps its time to the next
  // instant.
  static inline void StepDomain(Domain& dom);
  static void StepWithNextCycleStarts(Domain& dom);
  static void BuildSchedule(Domain& dom);
  static inline void StepBySchedule(Domain& dom);
  static inline void AdvanceSchedule(Domain& dom, const Domain::Instant& e);
  static void StepWithDivisions(Domain& dom);
  // Resets the counts of the clocks due now and notifies their components.
  static inline void StartInstant(Domain& dom);
  static inline void StepAndStartInstant(Domain& dom);
  static inline bool IsLone(const Domain& dom);
  static inline void StartLoneInstant(Domain& dom, Clock_ptr c);
  // One pass over the clocks of the instant that have not finished; true when a source emitted.
  static inline bool PollActiveClocks(Domain& dom);
  // How a pass over the instant ended: another pass is due, the instant is done, the passes
  // stop at the sleep limit, the instant is stuck; not_run: no pass of the new instant has run.
  enum class PassEnd { again, instant_done, sleep_limit, stuck, not_run };
  static inline PassEnd EndPass(Domain& dom, bool emitted, uint64_t& idle_counter,
                                uint32_t& idle_queue_passes);
  [[gnu::noinline]] static bool RunOneSourceInstants(Clock_ptr c, uint64_t& ticks,
                                                     int32_t& processed);
  // polled: inside an instant, its one clock just polled; started: at the start of an instant;
  // passed: after the first pass of an instant with several due clocks (processed: emitted).
  enum class PlainEnd { polled, started, passed };
  static inline bool RunFirstPass(Domain& dom);
  static inline bool RunTwoClockPass(Domain& dom, const Domain::Instant& e, uint64_t seen);
  static inline bool ContinueAfterTableChange(Clock_ptr c, bool ok, int32_t& processed);
  static inline bool PollOnlySource(Clock_ptr c, uint64_t seen, int32_t& processed);
  [[gnu::noinline]] static bool RunFirstPassOfMany(Domain& dom, const Domain::Instant& e);
  [[gnu::noinline]] static PlainEnd RunPlainScheduledInstants(Domain& dom, uint64_t& ticks,
                                                              bool& done, int32_t& processed);
  [[gnu::noinline]] static PlainEnd RunScheduledInstants(Domain& dom, uint64_t& ticks, bool& done,
                                                         int32_t& processed);
  template <bool lone>
  static PassEnd RunSingleClockInstants(Domain& dom, uint64_t& ticks, uint64_t& idle_counter,
                                        uint32_t& idle_queue_passes);
  // Runs the queue of signal-activated clocks; true when an entry left it.
  static bool RunSignalActivatedClocks(Domain& dom);
  // Removes entry k of a domain's queue (the last entry takes its place).
  static void RemoveQueueEntry(Domain& dom, int32_t k);
  class ExecuteScope;

  // Base tick (in the frame of the domain's current time) at which this clock's next cycle
  // starts, while the domain's next_cycle_starts_valid holds.
  uint64_t next_cycle_start;

  static uint32_t NoOfMasterClocks;  // number of domain slots
  static std::vector<std::unique_ptr<Domain>> Domains;
  // Grows with every emission and every step of any Execute: a pass of the queue of
  // signal-activated clocks that leaves it unchanged made no progress anywhere.
  static uint64_t ExecuteProgress;
  // Grows with every change of the clock and domain tables (sources, notifications, queue,
  // cycle lengths, clocks) and every Execute: the fast instants leave their loop when a
  // routine changed anything they rely on.
  static uint64_t TablesVersion;
};

}  // namespace Sgl
