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
  // An insertion sort that never moves a clock across a domain boundary. As (domain, cycle
  // length), the list (0,4) (0,1) (1,2) (1,1) becomes (0,1) (0,4) (1,1) (1,2).
  for (size_t i = 1; i < clocks.size(); ++i) {
    Clock_ptr moving = clocks[i];
    size_t j = i;
    // The j > 0 test must come first because the other two read clocks[j - 1]. The strict > is
    // what leaves equal lengths in their order.
    while (j > 0 && clocks[j - 1]->MasterClockIndex == moving->MasterClockIndex &&
           clocks[j - 1]->cycle_length > moving->cycle_length) {
      clocks[j] = clocks[j - 1];
      --j;
    }
    clocks[j] = moving;
  }
}

// A master clock differs only by peripheries=2, which Graphviz draws as a double border.
void WriteClockLine(std::ostream& out, Clock_ptr clock, bool is_master) {
  out << "    " << dot::ClockNodeName(clock)
      << (is_master ? " [shape=box,peripheries=2,label = " : " [shape=box,label = ")
      << "\"cycle length=" << clock->cycle_length
      << "\",color=" << dot::DomainColour(clock->MasterClockIndex) << "];\n";
}

void WriteClusterLabel(std::ostream& out, uint32_t domain) {
  out << "    label = \"Clocks group #" << domain << "\";\n";
}

// The working tables of one export.
struct SchemeTables {
  explicit SchemeTables(int64_t components)
      : max_components_number(components),
        ComponentDoneTable(static_cast<size_t>(components), false) {}
  // Taken once at construction and used as the bound of ComponentDoneTable, so an index at or
  // above it has no entry there.
  const int64_t max_components_number;
  std::vector<bool> ComponentDoneTable;  // per registry entry: written as a node
  std::vector<Clock_ptr> ClocksList;     // the clocks to draw, in drawing order
  // Parallel to ClocksList: entry i belongs to clock i, so sorting has to be finished before a
  // flag is set, and a removal has to hit both vectors.
  std::vector<bool> UsedClocksTable;     // per clock: connected to something drawn
  std::vector<Macro_ptr> MacrosList;     // every live macro
  std::vector<bool> UsedMacrosTable;     // per macro: drawn
};

void WriteHead(std::ostream& out) {
  std::string banner = lib_version_string();
  // Line breaks become spaces so that the banner stays on one line inside its comment.
  for (char& ch : banner)
    if (ch == '\n') ch = ' ';
  out << "/* This is output of Sgl::Clock::SchemeToDOTfile */\n";
  out << "/* " << banner << " */\n\n";
  // The brace opened here stays open through all the later writers; SchemeToDOTfile closes it
  // last.
  out << "digraph TEST {\n";
}

// The components, reached from the sources of every clock.
void WriteBlocks(std::ostream& out, SchemeTables& t, Macro_ptr DrawnMacro) {
  // All clocks share one ComponentDoneTable, and its flags later decide which triggers and
  // notified components may get an edge. This step therefore has to come before both edge writers.
  out << "  subgraph BLOCKS {\n";
  for (size_t i = 0; i < t.ClocksList.size(); ++i)
    if (t.ClocksList[i]->ClockComponentsToDOTfile(
            out, t.ComponentDoneTable, t.max_components_number, t.UsedMacrosTable, t.MacrosList,
            t.UsedClocksTable, t.ClocksList, DrawnMacro))
      t.UsedClocksTable[i] = true;
  out << "    style=invis;\n";
  out << "  }\n\n";
}

// From every drawn trigger to the clock it starts; `started_clock(trigger, domain)` gives that
// clock and its domain, or null.
template <typename StartedClock>
void WriteTriggerEdges(std::ostream& out, SchemeTables& t, StartedClock started_clock) {
  for (int64_t i = 0; i < t.max_components_number; ++i) {
    // An edge is written only from a component that has its own node in the file.
    if (!t.ComponentDoneTable[static_cast<size_t>(i)]) continue;
    Component_ptr component = Component::GetComponent(static_cast<long>(i));
    Clock_trigger_ptr trigger = component != nullptr ? component->Convert2ClockTrigger() : nullptr;
    if (trigger == nullptr) continue;
    uint32_t domain = 0;
    Clock_ptr started = started_clock(trigger, domain);
    if (started == nullptr) continue;
    out << "  " << component->GetComponentName_DOTfile() << " -> " << dot::ClockNodeName(started)
        << " [style=dashed,color=" << dot::DomainColour(domain) << "];\n";
    // The started clock counts as used even if none of its own sources was drawn, which keeps it
    // in its cluster. The scan has no early exit, so a repeated entry would be marked too.
    for (size_t c = 0; c < t.ClocksList.size(); ++c)
      if (t.ClocksList[c] == started) t.UsedClocksTable[c] = true;
  }
}

void WriteNotificationEdges(std::ostream& out, SchemeTables& t) {
  for (size_t i = 0; i < t.ClocksList.size(); ++i)
    if (t.ClocksList[i]->ClockNotificationsToDOTfile(out, t.ComponentDoneTable,
                                                     t.max_components_number))
      t.UsedClocksTable[i] = true;
}

void DropUnusedClocks(SchemeTables& t) {
  // Runs from the back so that an erase shifts only entries already visited. With flags 1 0 1 0,
  // entry 3 goes, then entry 1, and the former entries 0 and 2 remain. The test precedes the
  // decrement, so an empty list never enters the loop and the unsigned counter is not used after
  // wrapping.
  for (size_t i = t.ClocksList.size(); i-- > 0;)
    if (!t.UsedClocksTable[i]) {
      t.ClocksList.erase(t.ClocksList.begin() + static_cast<std::ptrdiff_t>(i));
      t.UsedClocksTable.erase(t.UsedClocksTable.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// One cluster per domain, its clocks chained in list order.
template <typename IsMaster>
void WriteClockClusters(std::ostream& out, const std::vector<Clock_ptr>& clocks,
                        IsMaster is_master) {
  // An empty list writes no cluster, and front() below needs at least one clock.
  if (clocks.empty()) return;
  Clock_ptr previous = clocks.front();
  out << "  subgraph cluster_clock_group_" << previous->MasterClockIndex << " {\n";
  WriteClockLine(out, previous, is_master(previous));
  for (size_t i = 1; i < clocks.size(); ++i) {
    Clock_ptr clock = clocks[i];
    // Clusters follow changes of domain between neighbours, so the clocks of a domain must be
    // adjacent in the list. For A and B in domain 0 and C in domain 1, the output is a cluster
    // with the edge A -> B, then a second cluster with C alone and no edge from B to C.
    if (clock->MasterClockIndex == previous->MasterClockIndex) {
      WriteClockLine(out, clock, is_master(clock));
      out << "    " << dot::ClockNodeName(previous) << " -> " << dot::ClockNodeName(clock) << ";\n";
    } else {
      WriteClusterLabel(out, previous->MasterClockIndex);
      out << "    }\n";
      out << "  subgraph cluster_clock_group_" << clock->MasterClockIndex << " {\n";
      WriteClockLine(out, clock, is_master(clock));
    }
    previous = clock;
  }
  // The loop closes a cluster only when the domain changes, so the last one is closed here.
  WriteClusterLabel(out, previous->MasterClockIndex);
  out << "  }\n";
}

}  // namespace

// Returns true if at least one source is drawn as itself, meaning DOT_DrawAsMacro gives null for
// it. ComponentToDOTfile is called for every source either way, and a clock without sources
// returns false.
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
  // The scope is opened before Active() is read, since the state is used below without a null
  // test.
  dot::ExportState::Scope scope;
  dot::ExportState* state = dot::ExportState::Active();
  bool wrote = false;
  for (Component_ptr component : ComponentsNotifications_Table) {
    int64_t index = state->IndexOf(component);
    // A component the export state does not find is looked up in the component table; if that
    // gives a negative index too, it is skipped without a message.
    if (index < 0) index = Component::GetComponentIndexInTable(component);
    if (index < 0) continue;
    // Checked before the done table is indexed; an index beyond either bound is logged, and the
    // loop goes on with the next component.
    if (index >= max_components_number ||
        index >= static_cast<int64_t>(ComponentDoneTable.size())) {
      LogError("Sgl::Clock::ClockNotificationsToDOTfile")
          << "max_components_number (" << max_components_number << ") <= component_index (" << index
          << ")" << std::endl;
      continue;
    }
    if (!ComponentDoneTable[static_cast<size_t>(index)]) continue;
    // With constraint=false the edge does not influence the ranking of nodes in Graphviz, so
    // notifications do not pull the layout around.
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
  // Opened only after the clock checks, because trunc empties an existing file and a refused call
  // should leave it alone.
  std::ofstream dot_file(dot_filename, std::ios::out | std::ios::trunc);
  if (!dot_file) {
    LogError(where) << "Cannot open file >" << dot_filename << "< for writing" << std::endl;
    return;
  }
  WriteHead(dot_file);

  dot::ExportState::Scope scope;
  SchemeTables t(Component::GetNoOfComponentsInTable());
  GetAlgorithmClocks(ReferenceClock, t.ClocksList, true);
  // A mismatch is only logged; the export continues with the clocks that were collected.
  if (t.ClocksList.size() != GetNoOfClocks())
    LogError(where) << "wrong number of clocks in ClocksList" << std::endl;
  // Sized from the filled list, so this must follow GetAlgorithmClocks; the macro table below
  // depends on its list in the same way.
  t.UsedClocksTable.assign(t.ClocksList.size(), false);
  MacroStack::GetCurrentMacroList(t.MacrosList);
  t.UsedMacrosTable.assign(t.MacrosList.size(), false);
  SortWithinDomains(t.ClocksList);

  WriteBlocks(dot_file, t, DrawnMacro);
  // A trigger may outlive the clock it starts: only a live one gets an edge.
  WriteTriggerEdges(dot_file, t, [](Clock_trigger_ptr trigger, uint32_t& domain) {
    // The liveness lookup comes before any use of the clock, and a null result makes the caller
    // skip the edge.
    domain = LiveDomainOf(trigger->SignalActivatedClock);
    return domain == NoDomain ? nullptr : trigger->SignalActivatedClock;
  });
  WriteNotificationEdges(dot_file, t);
  // Has to wait until the blocks, triggers and notifications have all set their flags, and must
  // precede the clusters, which draw whatever is left in the list.
  DropUnusedClocks(t);
  // Macro flags are handed to the component walk, so macros are written after it.
  for (size_t i = 0; i < t.MacrosList.size(); ++i)
    if (t.UsedMacrosTable[i]) t.MacrosList[i]->MacroToDOTfile(dot_file, DrawnMacro);
  WriteClockClusters(dot_file, t.ClocksList, [](Clock_ptr c) { return c->IsMasterClock(); });
  dot_file << "}\n";
  // Closing flushes the buffered output, so the test below also catches a write that fails only at
  // that point.
  dot_file.close();
  if (!dot_file) LogError(where) << "Writing file >" << dot_filename << "< failed" << std::endl;
}

}  // namespace Sgl
