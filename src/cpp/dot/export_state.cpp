// The per-export index of the registry and the small text helpers of the export.
#include "export_state.h"

#include "Sgl_clocks.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace Sgl {
namespace dot {

// Indexes the component registry once, when the outermost Scope opens, then answers from hash maps
// which number a component has and which output feeds a given input. Nested export calls reach the
// same state through active_, so they share one snapshot, one record of entered components and one
// list of splitters being asked. The snapshot does not follow later changes to the registry or to
// the connections. The free functions build the names, colours and labels that go into the DOT
// text.
ExportState* ExportState::active_ = nullptr;

ExportState::ExportState() {
  const int64_t count = Component::GetNoOfComponentsInTable();
  index_.reserve(static_cast<size_t>(count));
  entered_.assign(static_cast<size_t>(count), false);
  for (int64_t i = 0; i < count; ++i) {
    Component_ptr c = Component::GetComponent(static_cast<long>(i));
    index_.emplace(c, i);
  }
  // Feeders in registry order, copy blocks left out: the first one recorded wins, as in the
  // core's scan.
  for (int64_t i = 0; i < count; ++i) {
    Component_ptr c = Component::GetComponent(static_cast<long>(i));
    if (c->Convert2Copy() != nullptr) continue;
    for (uint32_t k = 0; k < c->NoOfOutputs; ++k) {
      const Component* target = c->OutputBlocks[k];
      // emplace leaves an existing key alone: if components 3 and 8 both name the same input line,
      // 3 stays recorded.
      feeders_.emplace(LineKey{target, c->OutputBlocks_InputNo[k]}, std::make_pair(c, k));
    }
  }
}

int64_t ExportState::IndexOf(const Component* component) const {
  auto it = index_.find(component);
  return it == index_.end() ? -1 : it->second;
}

bool ExportState::Enter(int64_t index) {
  // A component registered after the snapshot has no slot in entered_, so the walk does not go on
  // below a hidden one.
  if (index < 0 || static_cast<size_t>(index) >= entered_.size()) return false;
  if (entered_[static_cast<size_t>(index)]) return false;
  entered_[static_cast<size_t>(index)] = true;
  return true;
}

bool ExportState::StartAsking(const Component* splitter) {
  if (std::find(asking_.begin(), asking_.end(), splitter) != asking_.end()) return false;
  asking_.push_back(splitter);
  return true;
}

void ExportState::StopAsking(const Component* splitter) {
  auto it = std::find(asking_.begin(), asking_.end(), splitter);
  if (it != asking_.end()) asking_.erase(it);
}

bool ExportState::RawFeeder(const Component* target, uint32_t line, Component_ptr& feeder,
                            unsigned& output) const {
  auto it = feeders_.find(LineKey{target, line});
  // On a miss both out-parameters keep their old values, so the result must be tested before they
  // are read.
  if (it == feeders_.end()) return false;
  feeder = it->second.first;
  output = it->second.second;
  return true;
}

ExportState::Scope::Scope() : owned_(nullptr) {
  // An inner scope leaves owned_ null, so its destructor returns early and the outer export keeps
  // its state.
  if (active_ != nullptr) return;
  owned_ = new ExportState();
  active_ = owned_;
}

ExportState::Scope::~Scope() {
  if (owned_ == nullptr) return;
  active_ = nullptr;
  delete owned_;
}

std::string AddressText(const void* address) {
  std::ostringstream s;
  s << "0x" << std::hex << std::nouppercase << reinterpret_cast<uintptr_t>(address);
  return s.str();
}

std::string ClockNodeName(Clock_ptr clock) { return "clock_" + AddressText(clock); }

const std::string& DomainColour(uint64_t domain) { return DOT_colors[domain % DOT_colors.size()]; }

const std::string& EdgeColour(uint64_t index) {
  return DOT_edge_colors[index % DOT_edge_colors.size()];
}

std::string ConstantLabel(Float value) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(3) << value;
  if (std::isfinite(value)) return s.str();
  return "\"" + s.str() + "\"";
}

void WriteConstant(std::ostream& out, const std::string& blanks, const std::string& node_name,
                   unsigned line_no, Float value, const std::string& port_end,
                   const std::string& edge_params) {
  // line_no counts from 1: the second input of block_4 gets the text node block_4_const_in2,
  // distinct from those of its other lines.
  const std::string text_node = node_name + "_const_in" + std::to_string(line_no);
  out << blanks << text_node << " [shape=none,label=" << ConstantLabel(value) << "];\n";
  out << blanks << text_node << " -> " << port_end << " " << edge_params << ";\n";
}

}  // namespace dot
}  // namespace Sgl
