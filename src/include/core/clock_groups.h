// Clock groups of a block: which lines share a clock, and the L/M relations between groups.
#pragma once

#include "Sgl_types.h"
#include "core/ports.h"

#include <map>
#include <string>
#include <vector>

// One group of input and output lines that run on one clock.
class clock_group {
 public:
  clock_group();
  bool IsInputInGroup(const int& input_no) const;

  std::vector<int32_t> InputsIndexes;   // input lines, in the order added, no repeats
  std::vector<int32_t> OutputsIndexes;  // output lines, likewise
  Sgl::Clock_ptr GroupClock;            // null until an input of the group gets a clock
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

  // Looking a name up creates a missing entry (an empty group, a (0, 0) relation).
  std::map<std::string, clock_group> groups;
  std::map<std::string, std::map<std::string, clocks_relation>> clocks_relations;
};

}  // namespace Sgl
