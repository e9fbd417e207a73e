// Working state of one diagram export: the registry indexed once, so that every lookup the
// export makes costs constant time and the export stays linear in the size of the diagram.
#pragma once

#include "Sgl_types.h"
#include "core/component.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Sgl {
namespace dot {

class ExportState {
 public:
  // Takes the snapshot of the registry.
  ExportState();
  ExportState(const ExportState&) = delete;
  ExportState& operator=(const ExportState&) = delete;

  // The export in progress, or null.
  static ExportState* Active() { return active_; }

  // Registry index at the snapshot; -1 for a component that was not registered then.
  int64_t IndexOf(const Component* component) const;
  // True the first time the descent reaches that index (bounds walks through hidden loops).
  bool Enter(int64_t index);
  // Marks the automatic splitter whose neighbours are being asked whether they are drawn; false
  // when it is marked already (splitters that feed each other).
  bool StartAsking(const Component* splitter);
  void StopAsking(const Component* splitter);
  // The first non-copy output line in registry order that feeds input `line` of `target`.
  bool RawFeeder(const Component* target, uint32_t line, Component_ptr& feeder,
                 unsigned& output) const;

 private:
  struct LineKey {
    const Component* component;
    uint32_t line;
    bool operator==(const LineKey& other) const {
      return component == other.component && line == other.line;
    }
  };
  struct LineKeyHash {
    size_t operator()(const LineKey& key) const {
      return std::hash<const void*>()(key.component) ^
             (std::hash<uint32_t>()(key.line) * 0x9E3779B97F4A7C15ull);
    }
  };

  std::unordered_map<const Component*, int64_t> index_;
  std::vector<bool> entered_;
  std::vector<const Component*> asking_;  // few at a time: the splitters of one chain
  std::unordered_map<LineKey, std::pair<Component_ptr, uint32_t>, LineKeyHash> feeders_;

  static ExportState* active_;

 public:
  // Makes a state active for its lifetime, unless an export is already running.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ExportState* owned_;
  };
};

// "0x" and lower-case hex digits, the form the standard stream gives an untyped pointer.
std::string AddressText(const void* address);
// Node name of a clock.
std::string ClockNodeName(Clock_ptr clock);
// Colours by index, taken modulo the table lengths.
const std::string& DomainColour(uint64_t domain);
const std::string& EdgeColour(uint64_t index);
// A constant as a plain node label: three decimals, quoted when it is not finite (Graphviz
// rejects a bare "nan" or "inf" after a minus sign).
std::string ConstantLabel(Float value);
// The two lines of a constant input: its text node and the edge into `port_end`.
void WriteConstant(std::ostream& out, const std::string& blanks, const std::string& node_name,
                   unsigned line_no, Float value, const std::string& port_end,
                   const std::string& edge_params);

}  // namespace dot
}  // namespace Sgl
