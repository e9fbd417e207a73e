// Clock groups, multirate factors and the propagation of clocks along connections.
#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "Sgl_misc.h"
#include "core/clock_groups.h"
#include "core/component.h"

#include <algorithm>

namespace Sgl {

// --- group lines -------------------------------------------------------------------------------

GroupLines::GroupLines(const GroupLines& other)
    : first_(other.first_),
      count_(other.count_),
      list_(other.list_ ? std::make_unique<std::vector<int32_t>>(*other.list_) : nullptr) {}

// Before list_ exists the lines are the run from first_, count_ long: first_ 3 and count_ 4 hold 3
// to 6. The subtraction is done in 64 bits so that distant values cannot overflow.
bool GroupLines::Contains(int32_t line) const {
  if (list_) return std::find(list_->begin(), list_->end(), line) != list_->end();
  return count_ > 0 && line >= first_ && static_cast<int64_t>(line) - first_ < count_;
}

// Lines stay a compact run while each new one directly follows the last. Adding 0, 1, 2 gives
// first_ 0 and count_ 3; adding 5 then turns the run into the list {0, 1, 2, 5}. A line just below
// first_ also forces the list, and duplicates are dropped.
void GroupLines::Add(int32_t line) {
  if (Contains(line)) return;
  if (!list_) {
    if (count_ == 0) {
      first_ = line;
      count_ = 1;
      return;
    }
    if (static_cast<int64_t>(line) == static_cast<int64_t>(first_) + count_) {
      ++count_;
      return;
    }
    list_ = std::make_unique<std::vector<int32_t>>(begin(), end());
  }
  list_->push_back(line);
}

// Order matters: a list holding 1, 0 differs from {0, 1}. The sizes are compared first so that
// std::equal cannot read past the end of a.
bool operator==(const GroupLines& a, const std::vector<int32_t>& b) {
  return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
}

}  // namespace Sgl

clock_group::clock_group() : GroupClock(nullptr) {}

bool clock_group::IsInputInGroup(const int& input_no) const {
  return InputsIndexes.Contains(input_no);
}

namespace Sgl {

// --- the table ---------------------------------------------------------------------------------

clock_group& clock_group_table::operator[](const std::string& name) {
  // Looking up an unknown name adds a group, so callers that must not create one use Find. The
  // const_cast is sound because this table is itself non-const here.
  if (const clock_group* found = Find(name)) return const_cast<clock_group&>(*found);
  const std::string* kept = InternPortName(name);
  if (empty()) {
    first_.name = kept;
    return first_.group;
  }
  rest_.push_back({kept, clock_group()});
  return rest_.back().group;
}

const clock_group* clock_group_table::Find(const std::string& name) const {
  for (size_t k = 0; k < size(); ++k)
    if (*At(k).name == name) return &At(k).group;
  return nullptr;
}

namespace {

void AddRange(GroupLines& lines, int32_t first, int32_t last) {
  // The 64-bit counter lets the loop end even when last is the largest int32_t. Negative lines are
  // skipped: -2 to 3 adds 0 to 3, and a last below first adds nothing.
  for (int64_t i = std::max<int64_t>(first, 0); i <= last; ++i) lines.Add(static_cast<int32_t>(i));
}

// The name, first in name order, of the groups whose `lines` hold `index`; "" when none.
template <typename Lines>
std::string FirstGroupHolding(const clock_group_table& groups, Lines lines, int32_t index) {
  // A line may sit in several groups, and the smallest name wins whatever the order of insertion:
  // for a line in both "b" and "a" the answer is "a".
  const std::string* best = nullptr;
  for (size_t k = 0; k < groups.size(); ++k) {
    const clock_group_table::Entry& entry = groups.At(k);
    if ((entry.group.*lines).Contains(index) && (best == nullptr || *entry.name < *best))
      best = entry.name;
  }
  return best != nullptr ? *best : std::string();
}

}  // namespace

clock_groups::clock_groups() = default;
clock_groups::~clock_groups() = default;

void clock_groups::AddInput2Group(const std::string group_name, const int32_t index) {
  // Tested before groups[...] is touched, so a negative index does not leave an empty group
  // behind.
  if (index < 0) return;
  groups[group_name].InputsIndexes.Add(index);
}

void clock_groups::AddInput2Group(const std::string group_name, const Sgl::input port) {
  for (unsigned line : port.Inputs) AddInput2Group(group_name, static_cast<int32_t>(line));
}

void clock_groups::AddInputs2Group(const std::string group_name, const int32_t first,
                                   const int32_t last) {
  // A negative last creates no group, but a range such as 5 to 2 passes this test and creates the
  // group without adding lines.
  if (last < 0) return;
  AddRange(groups[group_name].InputsIndexes, first, last);
}

void clock_groups::AddOutput2Group(const std::string group_name, const int32_t index) {
  if (index < 0) return;
  groups[group_name].OutputsIndexes.Add(index);
}

void clock_groups::AddOutput2Group(const std::string group_name, const Sgl::output port) {
  for (unsigned line : port.Outputs) AddOutput2Group(group_name, static_cast<int32_t>(line));
}

void clock_groups::AddOutputs2Group(const std::string group_name, const int32_t first,
                                    const int32_t last) {
  if (last < 0) return;
  AddRange(groups[group_name].OutputsIndexes, first, last);
}

void clock_groups::AddClockRelation(const std::string parent_group, const std::string child_group,
                                    const int64_t L, const int64_t M) {
  // A repeated pair replaces its earlier relation. The direction counts: parent to child and child
  // to parent are separate entries.
  for (RelationEntry& entry : clocks_relations) {
    if (*entry.parent == parent_group && *entry.child == child_group) {
      entry.relation = clocks_relation(L, M);
      return;
    }
  }
  clocks_relations.push_back(
      {InternPortName(parent_group), InternPortName(child_group), clocks_relation(L, M)});
}

clocks_relation clock_groups::Relation(const std::string& parent, const std::string& child) const {
  for (const RelationEntry& entry : clocks_relations)
    if (*entry.parent == parent && *entry.child == child) return entry.relation;
  return clocks_relation();
}

std::string clock_groups::FindGroupName4Input(int32_t index) {
  return FirstGroupHolding(groups, &clock_group::InputsIndexes, index);
}

std::string clock_groups::FindGroupName4Output(int32_t index) {
  return FirstGroupHolding(groups, &clock_group::OutputsIndexes, index);
}

namespace {

// Relation from group `from` to group `to`, falling back on the inverse of [to][from].
// L == 0 in the result: no relation either way.
clocks_relation FindRelation(const clock_groups& cg, const std::string& from,
                             const std::string& to) {
  // A directly stored relation wins over the inverse. If only [to][from] = (2, 3) is stored, the
  // swap gives L = 3 and M = 2. When neither is stored the default relation comes back swapped, so
  // the test for L == 0 relies on its M being 0 as well.
  clocks_relation rel = cg.Relation(from, to);
  if (rel.L == 0) {
    const clocks_relation inverse = cg.Relation(to, from);
    rel.L = inverse.M;
    rel.M = inverse.L;
  }
  return rel;
}

void NoRelationError() {
  // [sic]
  LogError("Sgl::clock_groups::FindClock4Input")
      << "there is no clocks' groups relation defined for given reference group and input index"
      << std::endl;
}

}  // namespace

// The clock of the named group is the reference, and the line's own group decides how it is
// scaled. The lookup creates the named group if it does not exist yet.
Clock_ptr clock_groups::FindClock4Input(const std::string group_name, const int32_t index) {
  Clock_ptr reference = groups[group_name].GroupClock;
  const std::string name = FindGroupName4Input(index);
  if (name == group_name) return reference;
  const clocks_relation rel = FindRelation(*this, group_name, name);
  if (rel.L != 0) {
    // -1 is also what GetMultirateFactorsFromClocks reports for clocks without a common domain. No
    // clock can be derived then, and null is returned without an error.
    if (rel.L == -1 || rel.M == -1) return nullptr;
    return Clock::GetClock(reference, rel.L, rel.M);
  }
  NoRelationError();
  // Null makes InputClocksAgree skip the line, so a missing relation is reported once here and not
  // again as a mismatch.
  return nullptr;
}

Clock_ptr clock_groups::FindClock4Output(const std::string group_name, const int32_t index) {
  Clock_ptr reference = groups[group_name].GroupClock;
  const std::string name = FindGroupName4Output(index);
  if (name == group_name) return reference;
  const clocks_relation rel = FindRelation(*this, group_name, name);
  if (rel.L != 0) {
    if (rel.L == -1 || rel.M == -1) return nullptr;
    return Clock::GetClock(reference, rel.L, rel.M);
  }
  NoRelationError();
  // Unlike the input lookup, a missing relation falls back on the reference clock, so the output
  // still gets a clock after the error.
  return reference;
}

// --- Block side --------------------------------------------------------------------------------

bool Block::GetMultirateFactorsFromClocks(Clock_ptr InputClock, Clock_ptr OutputClock, int64_t& L,
                                          int64_t& M, bool ClocksShouldBeSynchronous) {
  // The result is true unless both factors are 1, so unknown factors (-1, -1) count as multirate
  // too. Callers have to look at L and M to tell the two apart.
  if (InputClock == nullptr || OutputClock == nullptr) {
    LogError("Sgl::Block::GetMultirateFactorsFromClocks")
        << "NULL clock given to component >>" << GetName() << "<<" << std::endl;
    L = -1;
    M = -1;
    return true;
  }
  // Two clocks that both have NoDomain carry equal indexes without being synchronous, hence the
  // second test.
  if (InputClock->MasterClockIndex == OutputClock->MasterClockIndex &&
      InputClock->MasterClockIndex != Clock::NoDomain) {
    // Dividing by the gcd gives the smallest whole factors: an input cycle_length of 4 and an
    // output cycle_length of 6 give L = 2 and M = 3.
    const uint64_t g = f::gcd(OutputClock->cycle_length, InputClock->cycle_length);
    L = static_cast<int64_t>(InputClock->cycle_length / g);
    M = static_cast<int64_t>(OutputClock->cycle_length / g);
  } else {
    L = -1;
    M = -1;
    if (ClocksShouldBeSynchronous)
      LogError("Sgl::Block::GetMultirateFactorsFromClocks")
          << "Detected asynchronous clock in component >>" << GetName() << "<< !!!" << std::endl;
  }
  return !(L == 1 && M == 1);
}

void Block::SetBlockInputClock(unsigned InputNo, Clock_ptr InputClock) {
  // Every lookup below needs groups, so a block that defined none gets a single group holding all
  // its lines.
  if (ClockGroups.groups.empty()) CreateClockGroupAll();
  if (InputNo >= NoOfInputs) {
    LogError("Sgl::Block::SetBlockInputClock")
        << "Input number " << InputNo << " out of range for block: " << GetName() << std::endl;
    return;
  }
  if (InputClock == nullptr) {
    // The line was disconnected.
    InputClocks[InputNo] = nullptr;
    // Losing one input withdraws the clocks of all outputs, and receivers get null in turn. A
    // block that is also a source keeps its output clocks.
    if (NoOfOutputs > 0 && Convert2Source() == nullptr) WithdrawOutputClocks();
    return;
  }
  // Recording comes first because the checks and derivations below read the group's clock. A
  // mismatch is logged but does not stop the clock from being passed on.
  const std::string G = RecordInputClock(InputNo, InputClock);
  if (!InputClocksAgree(G, InputClock))
    LogError("SetBlockInputClock") << "Input clocks mismatch in block (" << GetName()
                                   << ") possibly at input (" << InputNo << ")" << std::endl;
  if (NoOfOutputs == 0) return;
  if (IsMultiClock)
    DeriveOutputClocksPerLine(G, InputNo, InputClock);
  else
    DeriveSharedOutputClock(G, InputNo);
}

void Block::CreateClockGroupAll() {
  LogInfo("Sgl::Block::SetBlockInputClock")
      << "creating clock group >>all<< for block " << GetName() << std::endl;
  // The bare lookup creates the group even for a block without lines, so groups is no longer empty
  // at the next call.
  ClockGroups.groups["all"];
  if (NoOfInputs > 0) ClockGroups.AddInputs2Group("all", 0, static_cast<int32_t>(NoOfInputs - 1));
  if (NoOfOutputs > 0)
    ClockGroups.AddOutputs2Group("all", 0, static_cast<int32_t>(NoOfOutputs - 1));
}

void Block::WithdrawOutputClocks() {
  if (IsMultiClock) {
    // Outputs already without a clock are skipped, which also ends the recursion when blocks feed
    // each other in a circle.
    for (uint32_t k = 0; k < NoOfOutputs; ++k)
      if (OutputClocks[k] != nullptr) ChangeOutputClock(k, nullptr);
  } else if (OutputClocks[0] != nullptr) {
    ChangeOutputClock(0, nullptr);
  }
}

std::string Block::RecordInputClock(unsigned InputNo, Clock_ptr InputClock) {
  if (InputClocks[InputNo] != nullptr)
    // [sic]
    LogError("Input clock has been already set") << std::endl;  // a first part only
  // The line takes the new clock even if it had one, whereas the group below keeps the first clock
  // it was given.
  InputClocks[InputNo] = InputClock;
  // "" when the line is in no group: the lookup below then creates an empty group of that name.
  std::string G = ClockGroups.FindGroupName4Input(static_cast<int32_t>(InputNo));
  clock_group& group = ClockGroups.groups[G];
  if (group.GroupClock != nullptr && group.GroupClock != InputClock)
    // [sic]
    LogError(GetName()) << "Group clock has been already set to different value." << std::endl;
  else if (group.GroupClock == nullptr)
    group.GroupClock = InputClock;
  return G;
}

bool Block::InputClocksAgree(const std::string& G, Clock_ptr InputClock) {
  bool agree = true;
  // Each input is compared with the clock it should have: the new clock for lines in G or in no
  // group, and one scaled from G's group clock for lines of other groups.
  for (uint32_t i = 0; i < NoOfInputs; ++i) {
    Clock_ptr expected;
    if (ClockGroups.groups[G].IsInputInGroup(static_cast<int>(i))) {
      expected = InputClock;
    } else if (!ClockGroups.FindGroupName4Input(static_cast<int32_t>(i)).empty()) {
      expected = ClockGroups.FindClock4Input(G, static_cast<int32_t>(i));
    } else {
      LogInfo("Sgl::Block::SetBlockInputClock")
          << "In block <" << GetName() << "> There is no group defined for input number " << i
          << std::endl;
      expected = InputClock;
    }
    // A null on either side means an unconnected line or a clock that could not be derived, and
    // neither counts as disagreement.
    if (InputClocks[i] != nullptr && expected != nullptr && InputClocks[i] != expected)
      agree = false;
  }
  return agree;
}

void Block::DeriveOutputClocksPerLine(const std::string& G, unsigned InputNo,
                                      Clock_ptr InputClock) {
  for (uint32_t k = 0; k < NoOfOutputs; ++k) {
    Clock_ptr c;
    if (!ClockGroups.FindGroupName4Output(static_cast<int32_t>(k)).empty()) {
      c = ClockGroups.FindClock4Output(G, static_cast<int32_t>(k));
    } else {
      LogInfo("Sgl::Block::SetBlockInputClock")
          << "In block <" << GetName() << "> There is no group defined for output number " << k
          << std::endl;
      c = InputClock;
    }
    // An underivable clock leaves the output as it was.
    if (c == nullptr) continue;
    // The first clock stays. When the same one arrives again nothing is passed on, so propagation
    // around a feedback loop comes to an end.
    if (OutputClocks[k] == nullptr)
      ChangeOutputClock(k, c);
    else if (OutputClocks[k] != c)
      LogError("SetBlockInputClock")
          << "Input clock differs from output clock for (" << GetName() << ":" << k
          << ") probably at input (" << InputNo << ")!!!" << std::endl;
  }
}

void Block::DeriveSharedOutputClock(const std::string& G, unsigned InputNo) {
  // All outputs share one clock here, so the group of output 0 decides for the whole block.
  Clock_ptr c = ClockGroups.FindClock4Output(G, 0);
  if (c == nullptr) return;
  if (OutputClocks[0] == nullptr) {
    ChangeOutputClock(0, c);
  } else if (OutputClocks[0] != c) {
    Clock_ptr present = OutputClocks[0];
    LogError("SetBlockInputClock")
        << "Input clock differs from output clock for (" << GetName() << ") probably at input ("
        << InputNo << ") \n >> Master clock index: " << c->MasterClockIndex
        << "; Output clock cycle_length based on input clock: " << c->cycle_length
        << "\n >> Master clock index: " << present->MasterClockIndex
        << "; Actual output clock cycle_length: " << present->cycle_length << std::endl;
  }
}

// The clock is stored before receivers are told, because a loop may lead back to this block, which
// must then find its output already updated.
void Block::ChangeOutputClock(uint32_t k, Clock_ptr clock) {
  OutputClocks[k] = clock;
  if (IsMultiClock) {
    PassClockToReceiver(k, clock);
    return;
  }
  // With a shared clock just entry 0 is stored, yet the receiver of every line has to hear of it.
  for (uint32_t line = 0; line < NoOfOutputs; ++line) PassClockToReceiver(line, clock);
}

// The receiver may change its own outputs in response, so one call can run depth first through the
// whole chain of blocks behind this line.
void Block::PassClockToReceiver(uint32_t k, Clock_ptr clock) {
  Block_ptr receiver = OutputBlocks[k];
  if (receiver != nullptr && receiver != &DummyBlock)
    receiver->SetBlockInputClock(OutputBlocks_InputNo[k], clock);
}

}  // namespace Sgl
