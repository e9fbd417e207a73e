// How one component appears in a DOT file: node, clock decoration, edges, constant inputs, and
// the walk to the components it feeds.
#include "export_state.h"

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "core/component.h"
#include "core/macro.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace Sgl {

namespace {

const char* TypeWord(e::ComponentType type, bool auto_split) {
  switch (type) {
    case e::ComponentType::block: return auto_split ? "auto" : "block";
    case e::ComponentType::source: return "source";
    case e::ComponentType::mixed: return "mixed";
    case e::ComponentType::copy: return "copy";
    default: return "unknown";
  }
}

bool HasPart(e::ComponentType type, e::ComponentType part) {
  return (static_cast<uint32_t>(type) & static_cast<uint32_t>(part)) != 0;
}

// Marks the first entry of `list` that is `item`.
template <typename T>
void MarkFirst(const std::vector<T>& list, std::vector<bool>& marks, T item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) marks[static_cast<size_t>(it - list.begin())] = true;
}

// A component of the descent below a drawn one, with its next output line to follow.
struct DescentFrame {
  Component_ptr component;
  uint32_t next_line;
};

}  // namespace

std::string Component::GetComponentName_DOTfile() {
  dot::ExportState* state = dot::ExportState::Active();
  int64_t index = state != nullptr ? state->IndexOf(this) : -1;
  if (index < 0) index = GetComponentIndexInTable(this);
  if (index < 0) return "";
  return std::string(TypeWord(Type, IsAutoSplit)) + "_" + std::to_string(index);
}

bool Component::DOT_FeederOf(Component_ptr OutputBlock, unsigned InputNo, Component_ptr& tempBlock,
                             unsigned& tempNo) {
  dot::ExportState* state = dot::ExportState::Active();
  if (state == nullptr)
    return IsOutputConnectedToThisInput2(OutputBlock, InputNo, tempBlock, tempNo);
  bool answer;
  Block_ptr target = FeederSearchTarget(OutputBlock, InputNo, tempBlock, tempNo, answer);
  if (target == nullptr) return answer;
  if (u::Copy_ptr copy = target->Convert2Copy())
    return copy->GetCopyInput(InputNo, tempBlock, tempNo);
  return state->RawFeeder(target, InputNo, tempBlock, tempNo);
}

Macro_ptr Component::DOT_DrawAsMacro(Macro_ptr DrawnMacro) {
  dot::ExportState::Scope scope;
  const size_t length = std::min<size_t>(MacrosStackLength, MacrosStack.size());
  size_t first = 0;
  if (DrawnMacro != nullptr) {
    size_t pos = length;
    for (size_t i = 0; i < length; ++i)
      if (MacrosStack[i] == DrawnMacro) {
        pos = i;
        break;
      }
    if (pos == length) {
      // Outside the opened-up macro: hidden, unless an automatic splitter stands next to
      // something that is drawn.
      // Splitters that feed each other ask one another: one already being asked counts as
      // hidden here, so the question ends and the answer is that of the splitters' neighbours.
      dot::ExportState* state = dot::ExportState::Active();
      if (IsAutoSplit && state->StartAsking(this)) {
        Component_ptr producer;
        unsigned producer_line;
        bool drawn = false;
        if (DOT_FeederOf(this, 0, producer, producer_line) && producer != nullptr) {
          drawn = producer->DOT_DrawAsMacro(DrawnMacro) == nullptr;
          for (uint32_t k = 0; k < NoOfOutputs && !drawn; ++k) {
            Component_ptr receiver = OutputBlocks[k];
            drawn = receiver != nullptr && receiver->DOT_DrawAsMacro(DrawnMacro) == nullptr;
          }
        }
        state->StopAsking(this);
        if (drawn) return nullptr;
      }
      return DrawnMacro;
    }
    first = pos + 1;
  }
  for (size_t i = first; i < length; ++i)
    if (MacrosStack[i] != nullptr && MacrosStack[i]->DOT_DrawMacro()) return MacrosStack[i];
  return nullptr;
}

void Component::ComponentToDOTfile(std::ostream& dot_file, std::vector<bool>& ComponentDoneTable,
                                   int64_t max_components_number,
                                   std::vector<bool>& UsedMacrosTable,
                                   std::vector<Macro_ptr>& MacrosList,
                                   std::vector<bool>& UsedClocksTable,
                                   std::vector<Clock_ptr>& ClocksList, Macro_ptr DrawnMacro,
                                   Clock_ptr clock_ptr) {
  dot::ExportState::Scope scope;
  dot::ExportState* state = dot::ExportState::Active();
  const int64_t done_size = static_cast<int64_t>(ComponentDoneTable.size());

  // Steps 1 to 8 for one component; true when the walk goes on below it.
  auto visit = [&](Component_ptr c, Clock_ptr clock) -> bool {
    int64_t index = state->IndexOf(c);
    if (index < 0) index = GetComponentIndexInTable(c);
    if (index < 0) return false;
    if (index >= max_components_number || index >= done_size) {
      LogError("Sgl::Component::ComponentToDOTfile")
          << "max_components_number (" << max_components_number << ") <= component_index (" << index
          << ")" << std::endl;
      return false;
    }
    if (ComponentDoneTable[static_cast<size_t>(index)]) return false;
    if (Macro_ptr macro = c->DOT_DrawAsMacro(DrawnMacro)) {
      MarkFirst(MacrosList, UsedMacrosTable, macro);
      // Hidden components are never marked done, so a loop of them is walked once only.
      return state->Enter(index);
    }
    state->Enter(index);
    ComponentDoneTable[static_cast<size_t>(index)] = true;
    const std::string node = c->GetComponentName_DOTfile();
    dot_file << "    " << node << " " << c->GetComponentNodeParams_DOTfile("    ") << ";\n";
    auto tie_to_clock = [&](Clock_ptr tied) {
      const std::string& colour = dot::DomainColour(tied->MasterClockIndex);
      dot_file << "    " << node << "[color=" << colour << "];\n";
      dot_file << "    " << dot::ClockNodeName(tied) << " -> " << node
               << " [style=dotted, constraint=false, color=" << colour << "];\n\n\n";
    };
    if (clock != nullptr) tie_to_clock(clock);
    if (!HasPart(c->Type, e::ComponentType::source) && c->NoOfOutputs > 0 &&
        !c->OutputClocks.empty()) {
      Block_ptr block = c->Convert2Block();
      Clock_ptr out_clock = c->OutputClocks[0];
      // An output clock of a freed domain is not followed.
      if (block != nullptr && block->IsMultirate && out_clock != nullptr &&
          Clock::LiveDomainOf(out_clock) != Clock::NoDomain) {
        for (size_t i = 0; i < ClocksList.size(); ++i)
          if (ClocksList[i] == out_clock) UsedClocksTable[i] = true;
        tie_to_clock(out_clock);
      }
    }
    c->ComponentEdgesToDOTfile(dot_file, node, UsedMacrosTable, MacrosList, DrawnMacro, 4);
    return true;
  };

  // Receivers that emit as sources are drawn from their clocks' lists; copy blocks never.
  auto enters = [](Component_ptr r) {
    if (r == nullptr) return false;
    if (r->Type == e::ComponentType::block) return true;
    if (!HasPart(r->Type, e::ComponentType::source)) return false;
    Source_ptr source = r->Convert2Source();
    return source != nullptr && source->OutputExecute_ptr == &Source::DummyExecute;
  };

  // Depth first, output lines in order; an explicit stack, as chains may be long.
  std::vector<DescentFrame> stack;
  if (visit(this, clock_ptr)) stack.push_back(DescentFrame{this, 0});
  while (!stack.empty()) {
    DescentFrame& top = stack.back();
    if (top.next_line >= top.component->NoOfOutputs) {
      stack.pop_back();
      continue;
    }
    Component_ptr receiver = top.component->OutputBlocks[top.next_line++];
    if (enters(receiver) && visit(receiver, nullptr)) stack.push_back(DescentFrame{receiver, 0});
  }
}

void Component::ComponentEdgesToDOTfile(std::ostream& dot_file, const std::string& this_name,
                                        std::vector<bool>& UsedMacrosTable,
                                        std::vector<Macro_ptr>& MacrosList, Macro_ptr DrawnMacro,
                                        unsigned space_sep) {
  dot::ExportState::Scope scope;
  const std::string blanks(space_sep, ' ');
  const bool ports = UsePorts_DOTfile();
  for (uint32_t k = 0; k < NoOfOutputs; ++k) {
    Component_ptr receiver = OutputBlocks[k];
    if (receiver == nullptr) continue;
    const uint32_t j = OutputBlocks_InputNo[k];
    std::string target;
    Macro_ptr macro = receiver->DOT_DrawAsMacro(DrawnMacro);
    if (macro == nullptr) {
      target = receiver->GetComponentName_DOTfile();
      // The dummy block's node has no port cells: an unconnected line ends at the node itself.
      if (receiver->UsePorts_DOTfile() && receiver != static_cast<Component_ptr>(&DummyBlock))
        target += ":in" + std::to_string(j + 1);
    } else if (macro != DrawnMacro) {
      const uint32_t i = macro->GetMacroInputNo(receiver, j);
      if (i == 0xFFFFFFFF) continue;
      MarkFirst(MacrosList, UsedMacrosTable, macro);
      target = macro->GetMacroName_DOTfile() + ":in" + std::to_string(static_cast<uint64_t>(i) + 1);
    } else {
      continue;
    }
    dot_file << blanks << this_name;
    if (ports) dot_file << ":out" << (k + 1);
    dot_file << " -> " << target;
    if (NoOfOutputs > 1) dot_file << " " << GetComponentEdgeParams_DOTfile(k);
    dot_file << ";\n";
  }
  dot_file << "\n";
  Block_ptr block = Convert2Block();
  if (block != nullptr && block->IsUsingConstants) {
    const std::string port_base = this_name + (ports ? ":in" : "");
    for (uint32_t i = 0; i < block->NoOfInputs && i < block->IsConstantInput.size(); ++i) {
      if (!block->IsConstantInput[i] || i >= block->ConstantInputValues.size()) continue;
      const std::string port_end = ports ? port_base + std::to_string(i + 1) : this_name;
      dot::WriteConstant(dot_file, blanks, this_name, i + 1, block->ConstantInputValues[i],
                         port_end, "[color=" + dot::EdgeColour(i) + "]");
    }
  }
  dot_file << "\n";
}

}  // namespace Sgl
