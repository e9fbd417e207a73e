// Names, the component root class, the registry, output lines and notifications.
#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "core/component.h"
#include "core/macro.h"

#include <algorithm>

namespace Sgl {

// --- name --------------------------------------------------------------------------------------

name::name() : ObjectName("unknown object") {}
name::name(const std::string& name_in) : ObjectName(name_in) {}

void name::SetName(const std::string& name_in, bool Append) {
  if (Append)
    ObjectName += "<" + name_in + ">";
  else
    ObjectName = name_in;
}

std::string name::GetName() const { return ObjectName; }

// --- registry ----------------------------------------------------------------------------------

// Plain pointers: constant-initialised, so the registry works before any dynamic initialisation
// (the dummy block registers during static initialisation).
Component_ptr* Component::ComponentsTable = nullptr;
int64_t Component::ComponentsTableSize = 0;
int64_t Component::NoOfComponentsInTable = 0;
int64_t Component::ComponentsTableUsed = 0;

void Component::RegisterComponent() {
  if (ComponentsTableUsed == ComponentsTableSize && ComponentsTableUsed > NoOfComponentsInTable)
    CompactRegistry();
  if (ComponentsTableSize == ComponentsTableUsed) {
    const int64_t new_size = ComponentsTableSize + static_cast<int64_t>(ComponentsTableSegmentSize);
    Component_ptr* table = new Component_ptr[new_size];
    std::copy(ComponentsTable, ComponentsTable + ComponentsTableUsed, table);
    delete[] ComponentsTable;
    ComponentsTable = table;
    ComponentsTableSize = new_size;
  }
  RegistrySlot = ComponentsTableUsed;
  ComponentsTable[ComponentsTableUsed++] = this;
  ++NoOfComponentsInTable;
}

void Component::UnregisterComponent() {
  const int64_t slot = RegistrySlot;
  if (slot < 0 || slot >= ComponentsTableUsed || ComponentsTable[slot] != this) {
    // [sic]
    LogError("UnregisterComponent") << "WARNING: trying unregister component (" << GetName()
                                    << ") which is not in the ComponentsTable." << std::endl;
    return;
  }
  ComponentsTable[slot] = nullptr;
  RegistrySlot = -1;
  --NoOfComponentsInTable;
  // Removals from the end (a diagram torn down last-first) leave no holes behind.
  while (ComponentsTableUsed > 0 && ComponentsTable[ComponentsTableUsed - 1] == nullptr)
    --ComponentsTableUsed;
  // Holes never outnumber live entries, so compaction costs constant time per removal.
  if (ComponentsTableUsed - NoOfComponentsInTable > NoOfComponentsInTable) CompactRegistry();
}

void Component::CompactRegistry() {
  if (ComponentsTableUsed == NoOfComponentsInTable) return;
  int64_t kept = 0;
  for (int64_t i = 0; i < ComponentsTableUsed; ++i) {
    Component_ptr c = ComponentsTable[i];
    if (c == nullptr) continue;
    c->RegistrySlot = kept;
    ComponentsTable[kept++] = c;
  }
  std::fill(ComponentsTable + kept, ComponentsTable + ComponentsTableUsed, nullptr);
  ComponentsTableUsed = kept;
}

int64_t Component::GetComponentIndexInTable(Component_ptr component) {
  CompactRegistry();
  for (int64_t i = 0; i < NoOfComponentsInTable; ++i)
    if (ComponentsTable[i] == component) return i;
  return -1;
}

int64_t Component::GetNoOfComponentsInTable() { return NoOfComponentsInTable; }

Component_ptr Component::GetComponent(long index) {
  if (index < 0 || index >= NoOfComponentsInTable) return nullptr;
  CompactRegistry();
  return ComponentsTable[index];
}

// --- construction and destruction --------------------------------------------------------------

Component::Component()
    : Type(e::ComponentType::none),
      IsMultiClock(false),
      AutoFree(false),
      IsAutoSplit(false),
      NoOfOutputs(0),
      MacrosStackLength(0),
      RegistrySlot(-1) {
  // Which macros, outermost first, this component is built inside.
  Macro_ptr* stack = nullptr;
  for (unsigned k = 0; k < NoOfHops; ++k) RefreshHop(k);
  MacrosStackLength = MacroStack::GetCurrentMacroStack(stack);
  if (MacrosStackLength > 0) MacrosStack.assign(stack, stack + MacrosStackLength);
  for (Macro_ptr macro : MacrosStack) macro->Members.insert(this);
  delete[] stack;
  RegisterComponent();
}

Component::~Component() {
  // Receivers that lose their last connection and are AutoFree (automatic splitters) go with
  // this component.
  std::vector<Component_ptr> to_delete;
  for (uint32_t k = 0; k < NoOfOutputs; ++k) {
    Block_ptr receiver = OutputBlocks[k];
    if (receiver == nullptr || receiver == &DummyBlock) continue;
    if (receiver->ClearInput(OutputBlocks_InputNo[k]) && Type != e::ComponentType::copy) {
      // A splitter that a macro boundary routes through stays for the boundary's next producer
      // (the boundary deletes it when it goes itself).
      if (u::Copy::RecordsReceiver(receiver)) continue;
      Component_ptr as_component = receiver;
      if (std::find(to_delete.begin(), to_delete.end(), as_component) == to_delete.end())
        to_delete.push_back(as_component);
      SetOutputEntry(k, nullptr, OutputBlocks_InputNo[k]);
    }
  }
  SetNoOfOutputs(0, true);
  DefinedOutputs.clear();
  UnregisterNotifications();
  // Copy blocks must not keep naming a producer that is gone.
  u::Copy::ForgetProducer(this);
  UnregisterComponent();
  for (Macro_ptr macro : MacrosStack) macro->Members.erase(this);
  MacrosStack.clear();
  MacrosStackLength = 0;
  for (Component_ptr component : to_delete) delete component;
}

Block_ptr Component::Convert2Block() { return nullptr; }
Source_ptr Component::Convert2Source() { return nullptr; }
File_ptr Component::Convert2File() { return nullptr; }
Clock_trigger_ptr Component::Convert2ClockTrigger() { return nullptr; }
u::Copy_ptr Component::Convert2Copy() { return nullptr; }
void Component::RecalculateInitials() {}
bool Component::Reset() { return true; }

// --- output lines ------------------------------------------------------------------------------

void Component::SetNoOfOutputs(unsigned No, bool reset) {
  const uint32_t old = NoOfOutputs;
  // Growth a line at a time (AddOutputLine) follows the connections made; a count given at once
  // is bounded.
  if (No > MaxNoOfLines && No != uint64_t{old} + 1) {
    LogError("Sgl::Component::SetNoOfOutputs")
        << "No (=" << No << ") must be at most " << MaxNoOfLines << " - the component gets no "
        << "output lines" << std::endl;
    No = 0;
  }
  // Lines that go (or start afresh) no longer feed their receivers.
  const uint32_t kept = (reset || old == 0) ? 0 : std::min<uint32_t>(old, No);
  for (uint32_t k = kept; k < old; ++k) SetOutputEntry(k, &DummyBlock, 0);
  if (kept == 0) {
    // Fresh tables, released when empty.
    std::vector<Clock_ptr>(No, nullptr).swap(OutputClocks);
    std::vector<Block_ptr>(No, &DummyBlock).swap(OutputBlocks);
    std::vector<uint32_t>(No, 0).swap(OutputBlocks_InputNo);
  } else {
    // Grown in place, so a splitter that gains a line at a time costs amortised constant time.
    OutputClocks.resize(No, nullptr);
    OutputBlocks.resize(No, &DummyBlock);
    OutputBlocks_InputNo.resize(No, 0);
  }
  NoOfOutputs = No;
  for (unsigned k = 0; k < NoOfHops; ++k) RefreshHop(k);
}

int Component::AddOutputLine() {
  SetNoOfOutputs(NoOfOutputs + 1, false);
  return static_cast<int>(NoOfOutputs - 1);
}

Clock_ptr Component::GetOutputClock(unsigned OutputNo) {
  if (NoOfOutputs == 0 || OutputNo >= NoOfOutputs) return nullptr;
  return IsMultiClock ? OutputClocks[OutputNo] : OutputClocks[0];
}

void Component::ClearOutput(unsigned No) {
  if (No < NoOfOutputs) SetOutputEntry(No, &DummyBlock, OutputBlocks_InputNo[No]);
}

// --- notifications -----------------------------------------------------------------------------

void Component::RegisterForNotification(Clock_ptr clock) {
  if (clock == nullptr) {
    // [sic]
    LogError("Sgl::Source::RegisterClockForNotification")
        << "Attempt to register source <" << GetName() << "> to NULL clock" << std::endl;
    return;
  }
  if (!NotificationClocks) NotificationClocks = std::make_unique<std::vector<Clock_ptr>>();
  NotificationClocks->push_back(clock);
  clock->RegisterNotification(this);
}

void Component::UnregisterNotifications() {
  if (!NotificationClocks) return;
  for (Clock_ptr clock : *NotificationClocks) Clock::UnregisterNotification(clock, this);
  NotificationClocks.reset();
}

void Component::Notify(Clock_ptr /*clock*/) {
  LogError("Sgl::Component::Notify")
      << "Component >>" << GetName()
      << "<< registered for notifications but notification function not implemented !!!"
      << std::endl;
}

// --- Source ------------------------------------------------------------------------------------

Source::Source() {
  Type = Type | e::ComponentType::source;
  AutoFree = false;
  SetName("Noname source");
  SetNoOfOutputs(0);
  DefinedOutputs.clear();
  OutputExecute_ptr = &Source::DummyExecute;
}

Source::~Source() { UnregisterOutputClocks(); }

void Source::SetNoOfOutputs(unsigned No) {
  SourceReady.clear();
  Component::SetNoOfOutputs(No, true);
  SourceReady.assign(NoOfOutputs, false);
  IsMultiClock = false;
}

void Source::RegisterOutputClock(Clock_ptr clock, unsigned output_index) {
  if (clock == nullptr) {
    LogError("Sgl::Source::RegisterOutputClock")
        << "Attempt to register source <" << GetName()
        << "> to NULL clock (output_index = " << output_index << ")" << std::endl;
    return;
  }
  if (output_index >= NoOfOutputs) {
    LogError("Sgl::Source::RegisterOutputClock")
        << "Attempt to register source output with index out of range = " << output_index
        << std::endl;
    return;
  }
  OutputClocks[output_index] = clock;
  IsMultiClock = (output_index != 0);
  clock->RegisterSource(this);
}

void Source::UnregisterOutputClocks() {
  // Every line that holds a clock is withdrawn, whatever IsMultiClock says now: a later
  // registration of line 0 clears the flag but leaves the source on the other lines' clocks.
  for (uint32_t k = 0; k < NoOfOutputs; ++k) {
    if (OutputClocks[k] == nullptr) continue;
    Clock::UnregisterSource(OutputClocks[k], this);
    OutputClocks[k] = nullptr;
  }
}

bool Source::DummyExecute(Source_ptr source, Clock_ptr /*clock*/) {
  // [sic]
  LogError("Sgl::Block::Execute")
      << "WARNING: Source uses DummyExecute. Check source constructor if OutputExecute_ptr is set "
         "correctly ("
      << (source ? source->GetName() : std::string()) << ")" << std::endl;
  return true;
}

}  // namespace Sgl
