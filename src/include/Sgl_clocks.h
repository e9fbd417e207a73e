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

  // False when the domain's cycle lengths, with a clock L/M times as fast as Parent added,
  // would not fit in 64 bits.
  static bool DerivationFits(Clock_ptr Parent, int64_t L, int64_t M);
  static void UpdateCycleLengths(Clock_ptr RootParentClock);
  void UpdateSamplingRates();
  void UpdateGlobalSamplingRate();
  static void ReleaseMasterClock(uint32_t slot);
  void SetAsNewMasterClock(Clock_ptr new_master);
  // Removes every reference the scheduler tables hold to this clock.
  void DropFromSchedulerTables();
  bool IsMasterClock() const;

  void NotifyComponents();
  static Clock_ptr* FindNextActiveClocks(Clock_ptr master, uint64_t& time_to_next_step);
  uint64_t GetTimeToNextCycle(Clock_ptr master);
  // The domain index of a live clock, or NoDomain for a pointer that is no live clock (nothing
  // of it is read then).
  static uint32_t LiveDomainOf(Clock_ptr clock);

  // The scheduler's record of one domain (private to the library).
  struct Domain;

  static uint32_t NoOfMasterClocks;  // number of domain slots
  static std::vector<std::unique_ptr<Domain>> Domains;
};

}  // namespace Sgl
