// Clock domains: creation and reuse of clocks, cycle-length arithmetic, sampling rates,
// registration tables and release.
#include "Sgl_logstream.h"
#include "Sgl_misc.h"
#include "clock_domain.h"
#include "core/component.h"
#include "core/trigger.h"

#include <algorithm>
#include <sstream>

namespace Sgl {

// The domain tables carry the core's priority so that they outlive every client static: a
// component destroyed at exit may still withdraw from its clocks.
uint32_t Clock::NoOfMasterClocks = 0;
// A slot's index is the MasterClockIndex of its clocks. Slots are not removed one by one: a freed
// slot stays in place with a null MasterClock and still counts in NoOfMasterClocks, so the indices
// held by other clocks stay valid.
std::vector<std::unique_ptr<Clock::Domain>> Clock::Domains SGL_INIT_PRIORITY(SGL_INIT_PRIO_CORE);
uint64_t Clock::Domain::ExecuteProgress = 0;
uint64_t Clock::Domain::TablesVersion = 0;

namespace {

// The cycle length L/M times as fast as old_cycle, and the factor by which every length derived
// so far grows; false when old_cycle x M does not fit in 64 bits.
bool NewCycle(uint64_t old_cycle, int64_t L, int64_t M, uint64_t& cycle, uint64_t& multiplier) {
  // L must be at least 1 here; the callers refuse smaller values before they get this far. This
  // keeps the gcd above zero and the divisions below defined.
  const uint64_t uL = static_cast<uint64_t>(L);
  uint64_t scaled = 0;
  const bool fits = !__builtin_mul_overflow(old_cycle, static_cast<uint64_t>(M), &scaled);
  // With old_cycle 4, L 3 and M 2, scaled is 8, the gcd is 1, cycle is 8 and multiplier is 3: the
  // old clock grows to 12, and 12 x 2 / 3 is 8. With old_cycle 6 the gcd is 3, so cycle is 4 and
  // nothing has to grow.
  const uint64_t g = f::gcd(scaled, uL);
  multiplier = uL / g;
  cycle = scaled / g;  // scaled x multiplier / L
  // The outputs are written even when the product overflowed, so they mean something only when
  // this returns true.
  return fits;
}

// One clock in a derivation of the cycle lengths.
struct Derivation {
  // Null for a clock that is only being tried out and does not exist yet.
  Clock_ptr clock;
  Clock_ptr parent;
  int64_t L;
  int64_t M;
  // Counted in base ticks. It is multiplied again whenever a later clock needs a finer base tick,
  // so it is final only once the whole derivation is done.
  uint64_t length;
};

}  // namespace

// --- domains -----------------------------------------------------------------------------------

void Clock::Domain::Reset(Clock_ptr master, Clock_ptr first, uint32_t no_of_clocks) {
  ++TablesVersion;
  MasterClock = master;
  First = first;
  NoOfClocks = no_of_clocks;
  global_cycle_length = 1;
  current_discrete_time = 0;
  global_discrete_time_to_next_step = 0;
  next_cycle_starts_valid = false;
  schedule = ScheduleState::unknown;
  NextInstant = 0;
  NoOfInstants = 0;
  Instants.clear();
  Due.clear();
  ActiveClocksList.assign(no_of_clocks, nullptr);
  ActiveClocksListLength = 0;
  NextCycleStarts.assign(no_of_clocks, 0);
  SignalActivatedClocksList.assign(MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS, nullptr);
  SignalActivatedClocks_cycles_List.assign(MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS, 0);
  SignalActivatedClocksListLength = 0;
  Terminated = true;
  InputNeedsMoreTime = false;
  plain_version = 0;
  plain = false;
}

// Takes the first free slot, or appends one when there is none. The new clock is the root of its
// own domain.
Clock_ptr Clock::CreateMasterClock() {
  Clock_ptr clock = nullptr;
  for (uint32_t slot = 0; slot < NoOfMasterClocks; ++slot) {
    if (Domains[slot]->MasterClock == nullptr) {
      // Gives the slot back the queue arrays that ReleaseMasterClock emptied.
      Domains[slot]->Reset(nullptr, nullptr, 0);
      clock = new Clock(slot);
      break;
    }
  }
  if (clock == nullptr) {
    Domains.push_back(std::make_unique<Domain>());
    Domains.back()->Reset(nullptr, nullptr, 0);
    // Must come before the constructor call, because Clock() places itself in slot
    // NoOfMasterClocks - 1.
    ++NoOfMasterClocks;
    clock = new Clock();
  }
  clock->cycle_length = 1;
  return clock;
}

// Compares addresses only and never reads through the argument, so it may be asked about a clock
// that has already been destroyed. The cost is a walk over the clocks of every domain.
bool Clock::IsLiveClock(Clock_ptr clock) {
  if (clock == nullptr) return false;
  for (uint32_t d = 0; d < NoOfMasterClocks; ++d)
    for (Clock_ptr c = Domains[d]->First; c != nullptr; c = c->Next)
      if (c == clock) return true;
  return false;
}

bool Clock::IsMasterClock() const {
  return MasterClockIndex < NoOfMasterClocks && Domains[MasterClockIndex]->MasterClock == this;
}

uint32_t Clock::LiveDomainOf(Clock_ptr clock) {
  // MasterClockIndex is read only once the clock is known to be on a list.
  return IsLiveClock(clock) ? clock->MasterClockIndex : NoDomain;
}

uint64_t Clock::GetNoOfClocks() {
  uint64_t count = 0;
  for (uint32_t d = 0; d < NoOfMasterClocks; ++d) count += Domains[d]->NoOfClocks;
  return count;
}

// --- construction ------------------------------------------------------------------------------

Clock::Clock() { Init(nullptr, 0, 0, NoOfMasterClocks - 1, true); }
Clock::Clock(unsigned new_MasterClockIndex) { Init(nullptr, 0, 0, new_MasterClockIndex, true); }
Clock::Clock(Clock_ptr ReferenceClock) { Init(ReferenceClock, 1, 1, 0, false); }
Clock::Clock(Clock_ptr ReferenceClock, long L_in, long M_in) {
  Init(ReferenceClock, L_in, M_in, 0, false);
}

// Shared by all the constructors. A constructor cannot return a failure, so a refused clock is
// left with MasterClockIndex at NoDomain and no parent, and the destructor then has nothing to
// undo for it. A master clock arrives with L and M at 0, since it has no parent to be derived
// from.
void Clock::Init(Clock_ptr Parent, int64_t L_in, int64_t M_in, uint32_t slot, bool IsMaster) {
  ++Domain::TablesVersion;
  cycle_length = 1;
  MasterClockIndex = NoDomain;
  ParentClock = nullptr;
  L = L_in;
  M = M_in;
  Next = nullptr;
  NoOfSources = 0;
  NoOfComponents = 0;
  CurrentSource = 0;
  n = 0;
  // Any rate that is not above zero means that no rate is known.
  SamplingRate = -1;
  GlobalSamplingRate = -1;

  if (!IsMaster) {
    // A refused clock joins no domain: nothing will ever execute or rescale it.
    if (Parent == nullptr) {
      // [sic]
      LogError("Sgl::Clock::Clock") << "ParrentClock undefined" << std::endl;
      return;
    }
    if (L_in < 1 || M_in < 1) {
      LogError("Sgl::Clock::Clock")
          << "L and M must be at least 1 (L = " << L_in << ", M = " << M_in << ")" << std::endl;
      return;
    }
    const uint32_t d = Parent->MasterClockIndex;
    if (d >= NoOfMasterClocks || Domains[d]->MasterClock == nullptr) {
      LogError("Sgl::Clock::Clock") << "ParrentClock belongs to no clock domain" << std::endl;
      return;
    }
    if (Domains[d]->ExecuteDepth > 0) {
      LogError("Sgl::Clock::Clock")
          << "Cannot add a clock to a domain while Sgl::Clock::Execute runs it" << std::endl;
      return;
    }
    // Checked before anything is linked, so a refusal leaves the domain as it was and
    // UpdateCycleLengths can later apply the lengths without a failure path.
    if (!DerivationFits(Parent, L_in, M_in)) {
      LogError("Sgl::Clock::Clock")
          << "Cycle lengths of the clock domain would not fit in 64 bits (L = " << L_in
          << ", M = " << M_in << ")" << std::endl;
      return;
    }
    ParentClock = Parent;
    MasterClockIndex = d;
  } else {
    MasterClockIndex = slot;
    Domains[slot]->MasterClock = this;
  }

  // New clocks go to the end of the list. The order matters: derivation visits siblings in it,
  // GetClock prefers the last match, and the destructor picks the first remaining clock as the new
  // master.
  Domain& dom = *Domains[MasterClockIndex];
  if (dom.First == nullptr) {
    dom.First = this;
  } else {
    Clock_ptr last = dom.First;
    while (last->Next != nullptr) last = last->Next;
    last->Next = this;
  }
  ++dom.NoOfClocks;
  // The per-clock arrays must match the new count. Refilling them also empties the active list.
  dom.ActiveClocksList.assign(dom.NoOfClocks, nullptr);
  dom.ActiveClocksListLength = 0;
  dom.NextCycleStarts.assign(dom.NoOfClocks, 0);
  dom.next_cycle_starts_valid = false;
  // The lengths come first, because rates are computed from them. With a master at 48000 and a new
  // clock of L 2 and M 1, the master's length becomes 2 and the new one's is 1; the base rate is
  // then 96000, which is what the new clock receives.
  if (ParentClock != nullptr) UpdateCycleLengths(dom.MasterClock);
  dom.MasterClock->UpdateSamplingRates();
}

// Returns an existing clock of the requested rate when the domain has one, so callers may share
// the result and must not assume that they own a fresh clock. Null is returned for refused input.
Clock_ptr Clock::GetClock(Clock_ptr ParentClock, int64_t L, int64_t M) {
  if (ParentClock == nullptr) {
    // [sic]
    LogError("GetClock") << "ParrentClock undefined" << std::endl;
    return nullptr;
  }
  if (L < 1 || M < 1) {
    LogError("GetClock") << "L and M must be at least 1 (L = " << L << ", M = " << M << ")"
                         << std::endl;
    return nullptr;
  }
  const uint32_t d = ParentClock->MasterClockIndex;
  if (d >= NoOfMasterClocks || Domains[d]->MasterClock == nullptr) {
    LogError("GetClock") << "ParrentClock belongs to no clock domain" << std::endl;
    return nullptr;
  }
  uint64_t multiplier = 1;
  uint64_t new_cycle = 0;
  // A multiplier above 1 means that the requested length is not a whole number of the present base
  // ticks, so no existing clock can have it. From a parent of length 1, both L 1, M 2 and L 2, M 4
  // give length 2 and find the same clock.
  if (NewCycle(ParentClock->cycle_length, L, M, new_cycle, multiplier) && multiplier == 1) {
    // Clocks are identified by their rate: the last clock of that cycle length wins.
    Clock_ptr candidate = nullptr;
    for (Clock_ptr c = Domains[d]->First; c != nullptr; c = c->Next)
      if (c->cycle_length == new_cycle) candidate = c;
    if (candidate != nullptr) return candidate;
  }
  // Stands after the search on purpose: finding an existing clock changes no table and is allowed
  // during a run, while creating one is not.
  if (Domains[d]->ExecuteDepth > 0) {
    LogError("GetClock") << "Cannot add a clock to a domain while Sgl::Clock::Execute runs it"
                         << std::endl;
    return nullptr;
  }
  if (!DerivationFits(ParentClock, L, M)) {
    LogError("GetClock") << "Cycle lengths of the clock domain would not fit in 64 bits (L = " << L
                         << ", M = " << M << ")" << std::endl;
    return nullptr;
  }
  return new Clock(ParentClock, static_cast<long>(L), static_cast<long>(M));
}

// --- cycle lengths -----------------------------------------------------------------------------

namespace {

// Lengths of every clock of a domain (the clock's own field is left alone) as UpdateCycleLengths
// derives them from the root, and the common period; false when one would not fit in 64 bits
// (the derivation stops there).
bool DeriveCycleLengths(std::vector<Derivation>& nodes, size_t root, uint64_t& period) {
  // Indices of the clocks whose parent has not been reached yet, in list order.
  std::vector<size_t> waiting;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (i != root) waiting.push_back(i);
  period = 1;
  nodes[root].length = 1;
  std::vector<size_t> processed{root};
  // Breadth first from the root. An index is used instead of an iterator because processed grows
  // inside the loop, while nodes keeps its size and so the references into it stay valid.
  for (size_t pi = 0; pi < processed.size(); ++pi) {
    const Derivation& parent = nodes[processed[pi]];
    for (auto it = waiting.begin(); it != waiting.end();) {
      Derivation& child = nodes[*it];
      if (child.parent != parent.clock) {
        ++it;
        continue;
      }
      const size_t index = *it;
      it = waiting.erase(it);
      uint64_t multiplier = 1;
      // Take a root of length 1 and a child with L 3 and M 2: the child gets 2, the multiplier is
      // 3, the root grows to 3 and the period is 6. A second child of the root with L 1 and M 2
      // then gets 6, and the period stays 6.
      if (!NewCycle(parent.length, child.L, child.M, child.length, multiplier)) return false;
      uint64_t common = child.length;
      // The child is not in processed yet, so its own length, already in the finer ticks, is not
      // multiplied a second time. The parent is, and grows with the others.
      for (size_t done : processed) {
        uint64_t& length = nodes[done].length;
        if (__builtin_mul_overflow(length, multiplier, &length)) return false;
        // Least common multiple, dividing before multiplying so that only a result that is really
        // too large overflows. It is rebuilt for each child because the earlier lengths may just
        // have changed.
        if (common % length != 0 &&
            __builtin_mul_overflow(common, length / f::gcd(common, length), &common))
          return false;
      }
      period = common;
      processed.push_back(index);
    }
  }
  return true;
}

// The derivation nodes of a domain's clocks in list order; the index of the root in `root`.
std::vector<Derivation> NodesOf(Clock_ptr first, Clock_ptr root_clock, size_t& root) {
  std::vector<Derivation> nodes;
  for (Clock_ptr c = first; c != nullptr; c = c->Next) {
    if (c == root_clock) root = nodes.size();
    nodes.push_back({c, c->ParentClock, c->L, c->M, c->cycle_length});
  }
  return nodes;
}

}  // namespace

bool Clock::DerivationFits(Clock_ptr Parent, int64_t L, int64_t M) {
  const Domain& dom = *Domains[Parent->MasterClockIndex];
  size_t root = 0;
  std::vector<Derivation> nodes = NodesOf(dom.First, dom.MasterClock, root);
  // This is the place Init would give it, so the trial takes the same steps as the real
  // derivation. It works on copies and leaves the clocks untouched.
  nodes.push_back({nullptr, Parent, L, M, 1});  // the clock to add, last on the list
  uint64_t period = 1;
  return DeriveCycleLengths(nodes, root, period);
}

void Clock::UpdateCycleLengths(Clock_ptr RootParentClock) {
  ++Domain::TablesVersion;
  if (RootParentClock == nullptr) {
    LogError("Sgl::Clock::UpdateCycleLengths") << "RootParentClock undefined" << std::endl;
    return;
  }
  Domain& dom = *Domains[RootParentClock->MasterClockIndex];
  dom.next_cycle_starts_valid = false;
  // Read before the derivation overwrites it; the growth factor further down is computed from it.
  const uint64_t old_root_length = RootParentClock->cycle_length;
  size_t root = 0;
  std::vector<Derivation> nodes = NodesOf(dom.First, RootParentClock, root);
  uint64_t period = 1;
  // Every derivation that joins a domain was checked; a removal only re-derives the same rates.
  DeriveCycleLengths(nodes, root, period);
  for (const Derivation& node : nodes) node.clock->cycle_length = node.length;
  dom.global_cycle_length = period;
  // A new clock can make every length k times as long: the time and the step to the next
  // instant, counted in base ticks, grow with them, so that every clock keeps its phase.
  const uint64_t new_root_length = RootParentClock->cycle_length;
  // Suppose a master of length 1 and a clock of length 2 stand at time 1, and a clock with L 3 and
  // M 1 joins. The master becomes 3 and the other clock 6, so the same moment is now tick 3. A
  // root that did not grow leaves the time alone.
  if (new_root_length > old_root_length && new_root_length % old_root_length == 0) {
    const uint64_t k = new_root_length / old_root_length;
    dom.current_discrete_time *= k;
    dom.global_discrete_time_to_next_step *= k;
  }
  // Each known SamplingRate stays fixed while the lengths changed, so the products of the two have
  // to be computed again.
  RootParentClock->UpdateGlobalSamplingRate();
}

// --- sampling rates ----------------------------------------------------------------------------

void Clock::SetSamplingRate(long double SR) {
  SamplingRate = SR;
  // Length times rate is the number of base ticks per second, which is common to the whole domain.
  // A clock of length 2 at 24000 gives 48000, and a sibling of length 3 then gets 16000.
  GlobalSamplingRate = static_cast<long double>(cycle_length) * SR;
  // A clock outside any domain keeps the rate for itself, as there is no list to spread it over.
  if (MasterClockIndex != NoDomain) UpdateSamplingRates();
}

void Clock::UpdateSamplingRates() {
  long double rate = GlobalSamplingRate;
  // Written as a negation so that a NaN also counts as unknown. The first other clock with a known
  // rate then supplies it, so setting a rate of zero or less on one clock does not clear the
  // domain while another clock still has one.
  if (!(rate > 0)) {
    for (Clock_ptr c = Domains[MasterClockIndex]->First; c != nullptr; c = c->Next) {
      if (c != this && c->GlobalSamplingRate > 0) {
        rate = c->GlobalSamplingRate;
        break;
      }
    }
  }
  for (Clock_ptr c = Domains[MasterClockIndex]->First; c != nullptr; c = c->Next) {
    c->SamplingRate = rate > 0 ? rate / static_cast<long double>(c->cycle_length) : -1;
    c->GlobalSamplingRate = rate;
  }
}

void Clock::UpdateGlobalSamplingRate() {
  long double reference = -1;
  bool have_reference = false;
  for (Clock_ptr c = Domains[MasterClockIndex]->First; c != nullptr; c = c->Next) {
    // Clocks without a rate are skipped, and keep the GlobalSamplingRate they had.
    if (!(c->SamplingRate > 0)) continue;
    c->GlobalSamplingRate = static_cast<long double>(c->cycle_length) * c->SamplingRate;
    if (!have_reference) {
      reference = c->GlobalSamplingRate;
      // The first clock with a rate is the yardstick. A mismatch is only reported: each clock
      // keeps the value computed from its own rate.
      have_reference = true;
    } else if (c->GlobalSamplingRate != reference) {
      // Default stream formatting, whatever the log's own state is.
      std::ostringstream text;
      text << "Sgl::Clock::UpdateGlobalSamplingRate: clocks_GlobalSamplingRate = " << reference
           << " but current->GlobalSamplingRate = " << c->GlobalSamplingRate;
      LogError(text.str()) << std::endl;  // a first part only
    }
  }
}

// --- registration tables -----------------------------------------------------------------------

namespace {

// Appends `entry` unless the table holds it already (false then).
template <typename T>
bool AddOnce(std::vector<T>& table, T entry) {
  if (std::find(table.begin(), table.end(), entry) != table.end()) return false;
  table.push_back(entry);
  return true;
}

// Removes `entry`; its former index, or -1 when it was not there. An emptied table gives its
// storage back.
template <typename T>
int64_t RemoveEntry(std::vector<T>& table, T entry) {
  auto it = std::find(table.begin(), table.end(), entry);
  if (it == table.end()) return -1;
  const int64_t index = it - table.begin();
  table.erase(it);
  if (table.empty()) table.shrink_to_fit();
  return index;
}

}  // namespace

bool Clock::RegisterSource(Source_ptr source) {
  ++Domain::TablesVersion;
  // Done before the duplicate test, so registering a source that is already there also sets this
  // position back to the start of the table.
  CurrentSource = 0;
  if (!AddOnce(SourcesTable, source)) return false;
  NoOfSources = static_cast<uint32_t>(SourcesTable.size());
  return true;
}

bool Clock::RegisterNotification(Component_ptr component) {
  ++Domain::TablesVersion;
  if (!AddOnce(ComponentsNotifications_Table, component)) return false;
  NoOfComponents = static_cast<uint32_t>(ComponentsNotifications_Table.size());
  return true;
}

bool Clock::UnregisterSource(Clock_ptr SourceClock, Source_ptr source) {
  ++Domain::TablesVersion;
  // The clock may be gone by the time a component withdraws, so it is looked up by address before
  // its tables are read.
  if (NoOfMasterClocks == 0 || !IsLiveClock(SourceClock)) return false;
  const int64_t index = RemoveEntry(SourceClock->SourcesTable, source);
  if (index < 0) return false;
  // Sources that already emitted in this instant stay gathered at the front.
  if (static_cast<uint32_t>(index) < SourceClock->CurrentSource) --SourceClock->CurrentSource;
  SourceClock->NoOfSources = static_cast<uint32_t>(SourceClock->SourcesTable.size());
  return true;
}

bool Clock::UnregisterNotification(Clock_ptr NotificationClock, Component_ptr component) {
  ++Domain::TablesVersion;
  if (NoOfMasterClocks == 0 || !IsLiveClock(NotificationClock)) return false;
  auto& table = NotificationClock->ComponentsNotifications_Table;
  if (RemoveEntry(table, component) < 0) return false;
  NotificationClock->NoOfComponents = static_cast<uint32_t>(table.size());
  return true;
}

// Appends to ClocksList without clearing it and returns how many clocks this call added, nested
// domains included. An unknown or destroyed reference clock adds none.
int64_t Clock::GetAlgorithmClocks(Clock_ptr ReferenceClock, std::vector<Clock_ptr>& ClocksList,
                                  bool FindSignalActivatedClocks) {
  const uint32_t d = LiveDomainOf(ReferenceClock);
  if (d == NoDomain) return 0;
  int64_t count = 0;
  for (Clock_ptr c = Domains[d]->First; c != nullptr; c = c->Next) {
    ClocksList.push_back(c);
    ++count;
  }
  if (count == 0 || !FindSignalActivatedClocks) return count;
  // The domains that the clock triggers of this domain start, each once.
  for (int64_t i = 0; i < Component::GetNoOfComponentsInTable(); ++i) {
    Clock_trigger_ptr trigger =
        Component::GetComponent(static_cast<long>(i))->Convert2ClockTrigger();
    if (trigger == nullptr || trigger->MasterClockIndex != d) continue;
    Clock_ptr started = trigger->SignalActivatedClock;
    // A trigger may outlive the clocks it starts.
    if (!IsLiveClock(started)) continue;
    // Domains are appended whole, so finding the started clock means that its domain has been
    // visited. This also ends the recursion when two domains start each other. Clocks that the
    // caller left in the list count as visited too.
    if (std::find(ClocksList.begin(), ClocksList.end(), started) != ClocksList.end()) continue;
    count += GetAlgorithmClocks(started, ClocksList, true);
  }
  return count;
}

// --- release -----------------------------------------------------------------------------------

void Clock::DropFromSchedulerTables() {
  ++Domain::TablesVersion;
  Domain& dom = *Domains[MasterClockIndex];
  std::vector<Clock_ptr>& active = dom.ActiveClocksList;
  int32_t& length = dom.ActiveClocksListLength;
  // The last entry fills the gap and i stays put, so that the moved entry is examined as well. The
  // order of the remaining entries may change.
  for (int32_t i = 0; i < length;) {
    if (active[i] == this) {
      active[i] = active[length - 1];
      --length;
    } else {
      ++i;
    }
  }
  // Every queue is searched, because a clock can be waiting in the queue of a domain other than
  // its own. The clock and cycle arrays are parallel and must be moved together.
  for (uint32_t q = 0; q < NoOfMasterClocks; ++q) {
    Domain& queue = *Domains[q];
    int32_t& qlen = queue.SignalActivatedClocksListLength;
    for (int32_t k = 0; k < qlen;) {
      if (queue.SignalActivatedClocksList[k] == this) {
        queue.SignalActivatedClocksList[k] = queue.SignalActivatedClocksList[qlen - 1];
        queue.SignalActivatedClocks_cycles_List[k] =
            queue.SignalActivatedClocks_cycles_List[qlen - 1];
        --qlen;
      } else {
        ++k;
      }
    }
  }
}

Clock::~Clock() {
  const uint32_t d = MasterClockIndex;
  if (d == NoDomain || d >= NoOfMasterClocks) return;
  // Runs while MasterClockIndex still names a slot, and before any path that may release the
  // slots.
  DropFromSchedulerTables();
  Domain& dom = *Domains[d];
  dom.next_cycle_starts_valid = false;
  const bool is_master = (dom.MasterClock == this);

  if (!is_master) {
    // Children keep their rate: they are re-derived from this clock's parent.
    for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) {
      if (c->ParentClock != this) continue;
      c->ParentClock = ParentClock;
      // Ratios along a chain multiply. If this clock has L 2 and M 1 and its child L 3 and M 4,
      // the child becomes 6/4 of the grandparent, which is the same rate as before.
      c->L *= L;
      c->M *= M;
    }
  }
  if (dom.First == this) {
    dom.First = Next;
  } else {
    for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) {
      if (c->Next == this) {
        c->Next = Next;
        break;
      }
    }
  }
  SourcesTable.clear();
  NoOfSources = 0;
  ComponentsNotifications_Table.clear();
  NoOfComponents = 0;
  --dom.NoOfClocks;

  if (!is_master) {
    // Lengths can shrink here: a master that had grown to 3 for a clock with L 3 and M 1 returns
    // to 1 once that clock is gone.
    UpdateCycleLengths(dom.MasterClock);
    return;
  }
  if (dom.NoOfClocks == 0) {
    ReleaseMasterClock(d);  // may release dom itself
    return;
  }
  // The master goes while other clocks remain: the oldest remaining clock (always a child of
  // the master) becomes the master and its siblings are re-derived from it.
  Clock_ptr heir = dom.First;
  for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) {
    // Clocks further down are left alone, since their ratio to their own parent does not change.
    if (c == heir || c->ParentClock != this) continue;
    // The ratio to the old master divided by the heir's ratio. For a sibling of 3/1 and an heir of
    // 2/1 this gives 3/2. For a sibling of 4/1 it gives 4/2, which is reduced to 2/1 below.
    int64_t newL = c->L * heir->M;
    int64_t newM = c->M * heir->L;
    const int64_t g =
        static_cast<int64_t>(f::gcd(static_cast<uint64_t>(newL), static_cast<uint64_t>(newM)));
    if (g > 1) {
      newL /= g;
      newM /= g;
    }
    c->ParentClock = heir;
    c->L = newL;
    c->M = newM;
  }
  // SetAsNewMasterClock refuses to act while the slot still names a master.
  dom.MasterClock = nullptr;
  SetAsNewMasterClock(heir);
}

void Clock::SetAsNewMasterClock(Clock_ptr new_master) {
  ++Domain::TablesVersion;
  Domain& dom = *Domains[new_master->MasterClockIndex];
  if (dom.MasterClock != nullptr) {
    LogError("Sgl::Clock::SetAsNewMasterClock")
        << "Cannot set new master clock if the old has not been released" << std::endl;
    return;
  }
  if (dom.First == nullptr) {
    LogError("Sgl::Clock::SetAsNewMasterClock")
        << "There are no clocks on the list for given master clock !!!" << std::endl;
    return;
  }
  uint32_t count = 0;
  for (Clock_ptr c = dom.First; c != nullptr; c = c->Next) ++count;
  // Besides the bookkeeping this drops any run in progress: time, schedule, active list and queue
  // start afresh under the new master. The clock list itself is kept.
  dom.Reset(new_master, dom.First, count);
  // The state that Init gives a master. The old length must not survive, or the derivation below
  // would compare the new root length with one from the previous root.
  new_master->cycle_length = 1;
  new_master->ParentClock = nullptr;
  new_master->L = 0;
  new_master->M = 0;
  UpdateCycleLengths(new_master);
}

void Clock::ReleaseMasterClock(uint32_t slot) {
  if (slot >= NoOfMasterClocks) return;
  Domains[slot]->Reset(nullptr, nullptr, 0);
  // A released slot keeps no queue arrays.
  Domains[slot]->SignalActivatedClocksList.clear();
  Domains[slot]->SignalActivatedClocks_cycles_List.clear();
  // One remaining master keeps all the slots. Only when the last one has gone are the records
  // destroyed, after which references to them are dangling.
  for (uint32_t d = 0; d < NoOfMasterClocks; ++d)
    if (Domains[d]->MasterClock != nullptr) return;
  NoOfMasterClocks = 0;
  Domains.clear();
}

void Clock::FreeClocks() {
  for (uint32_t slot = 0; slot < NoOfMasterClocks; ++slot) {
    Clock_ptr master = Domains[slot]->MasterClock;
    // Children go before the master, since destroying the master first would promote an heir and
    // derive its siblings anew. The successor is read before the delete, because the clock that
    // holds the link is destroyed by it.
    for (Clock_ptr c = Domains[slot]->First; c != nullptr;) {
      Clock_ptr next = c->Next;
      if (c != master) delete c;
      c = next;
    }
    // Destroying the last master clock releases every table, which ends the loop.
    if (master != nullptr) delete master;
  }
}

// Releases the whole domain of the given clock, that clock included, and not just the clock
// itself.
void Clock::FreeClocks(Clock_ptr ReferenceClock) {
  if (ReferenceClock == nullptr) {
    LogInfo("Sgl::Clock::FreeClocks") << "Reference clock is NULL" << std::endl;
    return;
  }
  // Tested before the first read through the pointer, so a clock that was already destroyed is
  // reported and nothing is freed.
  if (!IsLiveClock(ReferenceClock)) {
    LogError("Sgl::Clock::FreeClocks")
        << "Reference clock refers to Master Clock which it is not related to (it's possible that "
           "Reference clock is invalid or was deleted before)"
        << std::endl;
    return;
  }
  const uint32_t d = ReferenceClock->MasterClockIndex;
  Clock_ptr master = Domains[d]->MasterClock;
  for (Clock_ptr c = Domains[d]->First; c != nullptr;) {
    Clock_ptr next = c->Next;
    if (c != master) delete c;
    c = next;
  }
  // Goes last, when it is the only clock left, so its destructor releases the slot.
  delete master;
}

}  // namespace Sgl
