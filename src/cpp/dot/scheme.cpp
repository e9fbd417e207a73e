// The frame of a DOT file: head, the components of every clock, trigger and notification
// edges, the macros, and one cluster of clocks per domain.
#include "export_state.h"

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "Sgl_misc.h"
#include "core/component.h"
#include "core/macro.h"
#include "core/trigger.h"

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace Sgl {

namespace {

// Ascending cycle length within each domain's run; equal lengths keep their order.
void SortWithinDomains(std::vector<Clock_ptr>& clocks) {
  for (size_t i = 1; i < clocks.size(); ++i) {
    Clock_ptr moving = clocks[i];
    size_t j = i;
    while (j > 0 && clocks[j - 1]->MasterClockIndex == moving->MasterClockIndex &&
           clocks[j - 1]->cycle_length > moving->cycle_length) {
      clocks[j] = clocks[j - 1];
      --j;
    }
    clocks[j] = moving;
  }
}

void WriteClockLine(std::ostream& out, Clock_ptr clock, bool is_master) {
  out << "    " << dot::ClockNodeName(clock)
      << (is_master ? " [shape=box,peripheries=2,label = " : " [shape=box,label = ")
      << "\"cycle length=" << clock->cycle_length
      << "\",color=" << dot::DomainColour(clock->MasterClockIndex) << "];\n";
}

void WriteClusterLabel(std::ostream& out, uint32_t domain) {
  out << "    label = \"Clocks group #" << domain << "\";\n";
}

}  // namespace

bool Clock::ClockComponentsToDOTfile(std::ostream& dot_file, std::vector<bool>& ComponentDoneTable,
                                     int64_t max_components_number,
                                     std::vector<bool>& UsedMacrosTable,
                                     std::vector<Macro_ptr>& MacrosList,
                                     std::vector<bool>& UsedClocksTable,
                                     std::vector<Clock_ptr>& ClocksList, Macro_ptr DrawnMacro) {
  bool drawn = false;
  // Drawing never changes the table, but a copy keeps the walk safe whatever a callee does.
  const std::vector<Source_ptr> sources(SourcesTable);
  for (Source_ptr source : sources) {
    Component_ptr component = source;
    if (component->DOT_DrawAsMacro(DrawnMacro) == nullptr) drawn = true;
    component->ComponentToDOTfile(dot_file, ComponentDoneTable, max_components_number,
                                  UsedMacrosTable, MacrosList, UsedClocksTable, ClocksList,
                                  DrawnMacro, this);
  }
  return drawn;
}

bool Clock::ClockNotificationsToDOTfile(std::ostream& dot_file,
                                        std::vector<bool>& ComponentDoneTable,
                                        int64_t max_components_number) {
  dot::ExportState::Scope scope;
  dot::ExportState* state = dot::ExportState::Active();
  bool wrote = false;
  for (Component_ptr component : ComponentsNotifications_Table) {
    int64_t index = state->IndexOf(component);
    if (index < 0) index = Component::GetComponentIndexInTable(component);
    if (index < 0) continue;
    if (index >= max_components_number ||
        index >= static_cast<int64_t>(ComponentDoneTable.size())) {
      LogError("Sgl::Clock::ClockNotificationsToDOTfile")
          << "max_components_number (" << max_components_number << ") <= component_index (" << index
          << ")" << std::endl;
      continue;
    }
    if (!ComponentDoneTable[static_cast<size_t>(index)]) continue;
    dot_file << "    " << dot::ClockNodeName(this) << " -> "
             << component->GetComponentName_DOTfile()
             << " [style=dashed, constraint=false, color=" << dot::DomainColour(MasterClockIndex)
             << "];\n\n\n";
    wrote = true;
  }
  return wrote;
}

void Clock::SchemeToDOTfile(Clock_ptr ReferenceClock, const std::string& dot_filename,
                            Macro_ptr DrawnMacro) {
  static const char* const where = "Sgl::Clock::SchemeToDOTfile";
  if (ReferenceClock == nullptr) {
    LogError(where) << "NULL ReferenceClock" << std::endl;
    return;
  }
  if (LiveDomainOf(ReferenceClock) == NoDomain) {
    LogError(where) << "ReferenceClock is not a clock of any domain" << std::endl;
    return;
  }
  std::ofstream dot_file(dot_filename, std::ios::out | std::ios::trunc);
  if (!dot_file) {
    LogError(where) << "Cannot open file >" << dot_filename << "< for writing" << std::endl;
    return;
  }

  std::string banner = lib_version_string();
  for (char& ch : banner)
    if (ch == '\n') ch = ' ';
  dot_file << "/* This is output of Sgl::Clock::SchemeToDOTfile */\n";
  dot_file << "/* " << banner << " */\n\n";
  dot_file << "digraph TEST {\n";

  dot::ExportState::Scope scope;
  const int64_t max_components_number = Component::GetNoOfComponentsInTable();
  std::vector<bool> ComponentDoneTable(static_cast<size_t>(max_components_number), false);
  std::vector<Clock_ptr> ClocksList;
  GetAlgorithmClocks(ReferenceClock, ClocksList, true);
  if (ClocksList.size() != GetNoOfClocks())
    LogError(where) << "wrong number of clocks in ClocksList" << std::endl;
  std::vector<bool> UsedClocksTable(ClocksList.size(), false);
  std::vector<Macro_ptr> MacrosList;
  MacroStack::GetCurrentMacroList(MacrosList);
  std::vector<bool> UsedMacrosTable(MacrosList.size(), false);

  SortWithinDomains(ClocksList);

  dot_file << "  subgraph BLOCKS {\n";
  for (size_t i = 0; i < ClocksList.size(); ++i)
    if (ClocksList[i]->ClockComponentsToDOTfile(dot_file, ComponentDoneTable, max_components_number,
                                                UsedMacrosTable, MacrosList, UsedClocksTable,
                                                ClocksList, DrawnMacro))
      UsedClocksTable[i] = true;
  dot_file << "    style=invis;\n";
  dot_file << "  }\n\n";

  for (int64_t i = 0; i < max_components_number; ++i) {
    if (!ComponentDoneTable[static_cast<size_t>(i)]) continue;
    Component_ptr component = Component::GetComponent(static_cast<long>(i));
    Clock_trigger_ptr trigger = component != nullptr ? component->Convert2ClockTrigger() : nullptr;
    if (trigger == nullptr) continue;
    Clock_ptr started = trigger->SignalActivatedClock;
    // A trigger may outlive the clock it starts.
    const uint32_t domain = LiveDomainOf(started);
    if (domain == NoDomain) continue;
    dot_file << "  " << component->GetComponentName_DOTfile() << " -> "
             << dot::ClockNodeName(started) << " [style=dashed,color=" << dot::DomainColour(domain)
             << "];\n";
    for (size_t c = 0; c < ClocksList.size(); ++c)
      if (ClocksList[c] == started) UsedClocksTable[c] = true;
  }

  for (size_t i = 0; i < ClocksList.size(); ++i)
    if (ClocksList[i]->ClockNotificationsToDOTfile(dot_file, ComponentDoneTable,
                                                   max_components_number))
      UsedClocksTable[i] = true;

  for (size_t i = ClocksList.size(); i-- > 0;)
    if (!UsedClocksTable[i]) {
      ClocksList.erase(ClocksList.begin() + static_cast<std::ptrdiff_t>(i));
      UsedClocksTable.erase(UsedClocksTable.begin() + static_cast<std::ptrdiff_t>(i));
    }

  for (size_t i = 0; i < MacrosList.size(); ++i)
    if (UsedMacrosTable[i]) MacrosList[i]->MacroToDOTfile(dot_file, DrawnMacro);

  if (!ClocksList.empty()) {
    auto is_master = [](Clock_ptr c) { return c->IsMasterClock(); };
    Clock_ptr previous = ClocksList.front();
    dot_file << "  subgraph cluster_clock_group_" << previous->MasterClockIndex << " {\n";
    WriteClockLine(dot_file, previous, is_master(previous));
    for (size_t i = 1; i < ClocksList.size(); ++i) {
      Clock_ptr clock = ClocksList[i];
      if (clock->MasterClockIndex == previous->MasterClockIndex) {
        WriteClockLine(dot_file, clock, is_master(clock));
        dot_file << "    " << dot::ClockNodeName(previous) << " -> " << dot::ClockNodeName(clock)
                 << ";\n";
      } else {
        WriteClusterLabel(dot_file, previous->MasterClockIndex);
        dot_file << "    }\n";
        dot_file << "  subgraph cluster_clock_group_" << clock->MasterClockIndex << " {\n";
        WriteClockLine(dot_file, clock, is_master(clock));
      }
      previous = clock;
    }
    WriteClusterLabel(dot_file, previous->MasterClockIndex);
    dot_file << "  }\n";
  }
  dot_file << "}\n";
  dot_file.close();
  if (!dot_file) LogError(where) << "Writing file >" << dot_filename << "< failed" << std::endl;
}

}  // namespace Sgl
