// Clock groups of a block: which lines share a clock, and the L/M relations between groups.
#pragma once

#include "Sgl_types.h"
#include "core/ports.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Sgl {

// Line numbers of a group, in the order added and without repeats, read like a
// std::vector<int32_t>. Lines added in ascending order one after another (the usual case) stay
// a range; any other order goes into a list on the heap.
class GroupLines {
 public:
  using value_type = int32_t;
  using size_type = size_t;
  using const_iterator = IndexedIterator<GroupLines, int32_t>;
  using iterator = const_iterator;

  GroupLines() = default;
  GroupLines(const GroupLines& other);
  GroupLines(GroupLines&&) noexcept = default;
  GroupLines& operator=(GroupLines other) noexcept {
    std::swap(first_, other.first_);
    std::swap(count_, other.count_);
    std::swap(list_, other.list_);
    return *this;
  }

  // Appends the line unless it is there already.
  void Add(int32_t line);
  bool Contains(int32_t line) const;
  size_t size() const { return list_ ? list_->size() : count_; }
  bool empty() const { return size() == 0; }
  int32_t operator[](size_t k) const {
    return list_ ? (*list_)[k] : first_ + static_cast<int32_t>(k);
  }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }
  operator std::vector<int32_t>() const { return std::vector<int32_t>(begin(), end()); }

 private:
  int32_t first_ = 0;
  uint32_t count_ = 0;
  std::unique_ptr<std::vector<int32_t>> list_;  // set once the lines stop being a range
};

bool operator==(const GroupLines& a, const std::vector<int32_t>& b);
inline bool operator==(const std::vector<int32_t>& a, const GroupLines& b) { return b == a; }

}  // namespace Sgl

// One group of input and output lines that run on one clock.
class clock_group {
 public:
  clock_group();
  bool IsInputInGroup(const int& input_no) const;

  Sgl::GroupLines InputsIndexes;   // input lines, in the order added, no repeats
  Sgl::GroupLines OutputsIndexes;  // output lines, likewise
  Sgl::Clock_ptr GroupClock;       // null until an input of the group gets a clock
};

namespace Sgl {

// The child group's clock runs L/M times as fast as the parent group's. L == 0: no relation;
// -1 in either field: the clocks belong to different domains.
class clocks_relation {
 public:
  clocks_relation() : L(0), M(0) {}
  clocks_relation(const long& L_in, const long& M_in) : L(L_in), M(M_in) {}

  int64_t L;
  int64_t M;
};

// The groups of one block by name: a flat table whose first group (most blocks have one) sits in
// the table itself. Looking a name up creates a missing group, as a map would.
class clock_group_table {
 public:
  struct Entry {
    const std::string* name;  // kept once for the library, as port names are
    clock_group group;
  };

  clock_group& operator[](const std::string& name);
  // The group, or null when there is none of that name.
  const clock_group* Find(const std::string& name) const;
  bool empty() const { return first_.name == nullptr; }
  size_t size() const { return empty() ? 0 : 1 + rest_.size(); }
  const Entry& At(size_t k) const { return k == 0 ? first_ : rest_[k - 1]; }

 private:
  Entry first_{nullptr, clock_group()};  // name null: no group yet
  std::vector<Entry> rest_;
};

class clock_groups {
 public:
  clock_groups();
  ~clock_groups();

  // Negative indices are ignored; a missing group is created.
  void AddInput2Group(const std::string group_name, const int32_t index);
  void AddInput2Group(const std::string group_name, const Sgl::input port);
  void AddInputs2Group(const std::string group_name, const int32_t first, const int32_t last);
  void AddOutput2Group(const std::string group_name, const int32_t index);
  void AddOutput2Group(const std::string group_name, const Sgl::output port);
  void AddOutputs2Group(const std::string group_name, const int32_t first, const int32_t last);
  // Records that child_group's clock runs L/M times as fast as parent_group's.
  void AddClockRelation(const std::string parent_group, const std::string child_group,
                        const int64_t L, const int64_t M);

  // Name of the first group (in name order) holding the line; "" when none.
  std::string FindGroupName4Input(int32_t index);
  std::string FindGroupName4Output(int32_t index);
  // Clock of a line derived from group_name's clock through the recorded relations.
  Sgl::Clock_ptr FindClock4Input(const std::string group_name, const int32_t index);
  Sgl::Clock_ptr FindClock4Output(const std::string group_name, const int32_t index);
  // The relation recorded from `parent` to `child`; L == 0 when there is none.
  clocks_relation Relation(const std::string& parent, const std::string& child) const;

  clock_group_table groups;
  struct RelationEntry {
    const std::string* parent;
    const std::string* child;
    clocks_relation relation;
  };
  std::vector<RelationEntry> clocks_relations;  // one entry per (parent, child), the last set
};

}  // namespace Sgl
