// Port objects and the define / undefine / lookup operations of components and blocks.
#include "Sgl_logstream.h"
#include "core/component.h"
#include "core/ports.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

namespace Sgl {

// --- line numbers and names --------------------------------------------------------------------

PortLines::PortLines(const PortLines& other) : first_(other.first_), count_(other.count_) {
  // heap_ is set only for lines that are not consecutive. The copy gets an array of its own, since
  // sharing one would tie the lifetimes of the two objects together.
  if (other.heap_ != nullptr) {
    heap_ = new unsigned[count_];
    std::copy(other.heap_, other.heap_ + count_, heap_);
  }
}

// Stores consecutive lines as first and count alone and others in an array. heap_ must be null on
// entry: it is neither checked nor released here.
void PortLines::Assign(const unsigned* lines, size_t count) {
  count_ = static_cast<uint32_t>(count);
  first_ = count > 0 ? lines[0] : 0;
  bool consecutive = true;
  // {4, 5, 6} passes and needs no array, while {2, 1} does not. The second test catches unsigned
  // wraparound: for {4294967295, 0} the difference is 1, as for neighbours, but 0 is not greater
  // than the first line.
  for (size_t k = 1; k < count && consecutive; ++k)
    consecutive = lines[k] - lines[0] == k && lines[k] > lines[0];
  // Lists of no line or one line also end here, as the loop has nothing to compare.
  if (consecutive) return;
  heap_ = new unsigned[count];
  std::copy(lines, lines + count, heap_);
}

// Compares the line numbers in order, not how they are stored; {0, 1} and {1, 0} differ.
bool operator==(const PortLines& a, const PortLines& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Sizes are compared first, so walking b cannot run past the end of a.
bool operator==(const PortLines& a, const std::vector<unsigned>& b) {
  return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
}

namespace {
// Two directions of one table: index leads from a name to its number, names from the number back
// to the name.
struct NamePool {
  // Rehashing an unordered_map does not move its elements, so pointers to the keys stay good as
  // long as no entry is erased.
  std::unordered_map<std::string, uint32_t> index;
  std::vector<const std::string*> names;  // the keys of `index`, by number
};
// Never destroyed: ports of static components may outlive any static object.
NamePool& Names() {
  static auto* pool = new NamePool();
  return *pool;
}
}  // namespace

// Equal names get the same number, and new ones are numbered from 0 in the order of first use, so
// a port can hold a number in place of a string.
uint32_t PortNameIndex(const std::string& name) {
  NamePool& pool = Names();
  const auto found = pool.index.find(name);
  if (found != pool.index.end()) return found->second;
  // The number is the size of names before the push, which is where the next line puts the
  // pointer: with 2 names known, the third gets 2 and lands in names[2].
  const auto added = pool.index.emplace(name, static_cast<uint32_t>(pool.names.size())).first;
  pool.names.push_back(&added->first);
  return added->second;
}

// The index must come from PortNameIndex, as it is not checked. The reference stays good until the
// process ends because the pool is never destroyed.
const std::string& PortNameAt(uint32_t index) { return *Names().names[index]; }

// Equal names give the same pointer, so interned names can be compared by address.
const std::string* InternPortName(const std::string& name) {
  return &PortNameAt(PortNameIndex(name));
}

namespace {
// Built on first use, so ports constructed during static initialization can call it whatever order
// the objects are set up in.
uint32_t NoName() {
  static const uint32_t none = PortNameIndex(std::string());
  return none;
}
}  // namespace

// --- ports -------------------------------------------------------------------------------------

output::output(const bool& create_null)
    : _is_null(create_null), _name(NoName()), component(nullptr) {}

// The null port is one shared object, so a name given to it would show up for each caller that
// holds it; the request is refused.
void output::set_name(const std::string& name) {
  if (_is_null) {
    LogError("Sgl::output::set_name") << "Attempt to set name to null output object" << std::endl;
    return;
  }
  _name = PortNameIndex(name);
}

// Failed lookups return this shared object, so callers get a reference even when there is no such
// port.
output& output::null() { return _null; }

input::input(const bool& create_null)
    : _is_null(create_null), _name(NoName()), component(nullptr) {}

void input::set_name(const std::string& name) {
  if (_is_null) {
    LogError("Sgl::input::set_name") << "Attempt to set name to null input object" << std::endl;
    return;
  }
  _name = PortNameIndex(name);
}

input& input::null() { return _null; }

namespace {

// Removes every port called `name` that is already defined, with the two information lines
// per port; `blanks` is the source of the second line.
template <typename Port>
void RemoveClashingPorts(std::vector<Port>& ports, const std::string& Name, const char* source,
                         const char* blanks, const std::string& owner,
                         const std::function<bool(const std::string&)>& undefine) {
  // undefine is called once and after the loop, because erasing from ports would invalidate the
  // iteration. One call is enough, as it removes all ports of that name.
  bool found = false;
  for (const Port& port : ports) {
    if (port.get_name() != Name) continue;
    found = true;
    LogInfo(source) << "Name >" << Name << "< already defined for block: >" << owner << "<"
                    << std::endl;
    LogInfo(blanks) << "Name will be deleted before redefining" << std::endl;
  }
  if (found) undefine(Name);
}

// Erases all ports with the name, keeps the order of the rest and tells whether one was found.
// Ports behind the erased one move up, so references to them must not be kept across this call.
template <typename Port>
bool RemoveByName(std::vector<Port>& ports, const std::string& Name) {
  const size_t before = ports.size();
  ports.erase(std::remove_if(ports.begin(), ports.end(),
                             [&](const Port& port) { return port.get_name() == Name; }),
              ports.end());
  return ports.size() != before;
}

}  // namespace

// --- Output ports ------------------------------------------------------------------------------

bool Component::DefineOutput(const std::string& Name, const unsigned& OutputNo) {
  // Lines run from 0 to NoOfOutputs - 1, so a component without outputs refuses any number.
  if (OutputNo >= NoOfOutputs) {
    // [sic]
    LogError("DefineOutput") << "Output number out too large for block: >" << GetName() << "<"
                             << std::endl;
    return false;
  }
  return AddOutputPort(Name, PortLines::Range(OutputNo, 1));
}

// Both lines are checked before the port list is touched, so a refused call leaves an existing
// port of that name in place. The two may be the same line.
bool Component::DefineOutput(const std::string& Name, const unsigned& OutputNo_re,
                             const unsigned& OutputNo_im) {
  if (OutputNo_re >= NoOfOutputs) {
    // [sic]
    LogError("DefineOutput") << "Output number (realis) out too large for block: " << GetName()
                             << std::endl;
    return false;
  }
  if (OutputNo_im >= NoOfOutputs) {
    // [sic]
    LogError("DefineOutput") << "Output number (imaginaris) out too large for block: " << GetName()
                             << std::endl;
    return false;
  }
  return AddOutputPort(Name, PortLines{OutputNo_re, OutputNo_im});
}

bool Component::DefineOutput(const std::string& Name, const std::vector<unsigned>& Outputs) {
  return DefineOutputLines(Name, PortLines(Outputs));
}

// Checks all lines before anything is added. An empty list passes and makes a port with no lines,
// which Macro relies on for its joint port when it has no inputs or outputs.
bool Component::DefineOutputLines(const std::string& Name, const PortLines& Outputs) {
  for (size_t i = 0; i < Outputs.size(); ++i) {
    if (Outputs[i] >= NoOfOutputs) {
      // [sic]
      LogError("DefineOutput") << "Output number (" << i
                               << ") out too large for block: " << GetName() << std::endl;
      return false;
    }
  }
  return AddOutputPort(Name, Outputs);
}

// Trusts the callers to have checked the lines. A port of the same name is replaced, and the new
// one goes to the end of the list, not to the old place.
bool Component::AddOutputPort(const std::string& Name, const PortLines& Outputs) {
  RemoveClashingPorts(DefinedOutputs, Name, "DefineOutput", "            ", GetName(),
                      [this](const std::string& n) { return UndefineOutput(n); });
  output port(false);
  // A port without a name is called after the number of ports already defined: with 3 in the list
  // it becomes "3". The clash check above ran on the empty Name, which does not match ports named
  // here.
  port.set_name(Name.empty() ? std::to_string(DefinedOutputs.size()) : Name);
  port.component = this;
  port.Outputs = Outputs;
  // May move the ports to new storage, so a reference obtained from Output should not be held
  // while further ports are defined.
  DefinedOutputs.push_back(std::move(port));
  return true;
}

// An empty name removes all output ports and counts as success even when there were none; any
// other name must exist for the result to be true.
bool Component::UndefineOutput(const std::string& Name) {
  if (Name.empty()) {
    DefinedOutputs.clear();
    return true;
  }
  if (RemoveByName(DefinedOutputs, Name)) return true;
  LogInfo("UndefineOutput") << "Name >" << Name << "< was not defined for block: >" << GetName()
                            << "<" << std::endl;
  return false;
}

// Returns a reference into DefinedOutputs, good until that list changes. For an unknown name the
// available names are logged and the null port is returned, so the caller has to tell the two
// apart.
output& Component::Output(const std::string& Name) {
  for (output& port : DefinedOutputs)
    if (port.get_name() == Name) return port;
  LogError("Sgl::Component::Output")
      << "Block<" << GetName() << "> has no output named <" << Name << ">" << std::endl;
  LogInfo("Sgl::Component::Output") << "Available output names:" << std::endl;
  for (const output& port : DefinedOutputs)
    LogInfo("Sgl::Component::Output") << "   \"" << port.get_name() << "\"" << std::endl;
  LogError("Sgl::Component::Output")
      << "Use one of defined outputs or define new one using Sgl::Component::DefineOutput function"
      << std::endl;
  return output::null();
}

// Stands for components that are not blocks and have no inputs; Block has its own version, which
// searches DefinedInputs.
input& Component::Input(const std::string& /*Name*/) {
  // [sic]
  LogError("Sgl::Block::Input") << "Block<" << GetName()
                                << "> should not have Input() method called." << std::endl;
  return input::null();
}

// --- Input ports -------------------------------------------------------------------------------

namespace {
// Puts the port name into the source part of the error line, so a failing call can be recognized
// in a long log.
std::string DefineInputSource(const std::string& Name) { return "DefineInput(\"" + Name + "\")"; }
}  // namespace

bool Block::DefineInput(const std::string& Name, const unsigned& InputNo) {
  if (InputNo >= NoOfInputs) {
    LogError(DefineInputSource(Name))
        << "Input number:" << InputNo << ", too large for block: " << GetName() << std::endl;
    return false;
  }
  return AddInputPort(Name, PortLines::Range(InputNo, 1));
}

// Each half is checked separately so that the message tells which of the two was out of range, and
// nothing is defined unless both are good.
bool Block::DefineInput(const std::string& Name, const unsigned& InputNo_re,
                        const unsigned& InputNo_im) {
  if (InputNo_re >= NoOfInputs) {
    LogError(DefineInputSource(Name))
        << "Input number:" << InputNo_re << ", (realis) too large for block: " << GetName()
        << std::endl;
    return false;
  }
  if (InputNo_im >= NoOfInputs) {
    LogError(DefineInputSource(Name))
        << "Input number " << InputNo_im << " (imaginaris) too large for block: " << GetName()
        << std::endl;
    return false;
  }
  return AddInputPort(Name, PortLines{InputNo_re, InputNo_im});
}

bool Block::DefineInput(const std::string& Name, const std::vector<unsigned>& Inputs) {
  return DefineInputLines(Name, PortLines(Inputs));
}

// The input counterpart of DefineOutputLines: one bad line refuses the whole port and leaves
// DefinedInputs as it was.
bool Block::DefineInputLines(const std::string& Name, const PortLines& Inputs) {
  for (size_t i = 0; i < Inputs.size(); ++i) {
    if (Inputs[i] >= NoOfInputs) {
      LogError(DefineInputSource(Name))
          << "Input number:" << i << ", too large for block: " << GetName() << std::endl;
      return false;
    }
  }
  return AddInputPort(Name, Inputs);
}

// Reached only after the line checks. The old port is removed first, so the count used for an
// unnamed port is taken from the list as it then stands.
bool Block::AddInputPort(const std::string& Name, const PortLines& Inputs) {
  RemoveClashingPorts(DefinedInputs, Name, "DefineInput", "           ", GetName(),
                      [this](const std::string& n) { return UndefineInput(n); });
  input port(false);
  port.set_name(Name.empty() ? std::to_string(DefinedInputs.size()) : Name);
  port.component = this;
  port.Inputs = Inputs;
  DefinedInputs.push_back(std::move(port));
  return true;
}

// Follows the same rule as UndefineOutput: an empty name clears the list. Lines and connections of
// the block are not touched, only the names.
bool Block::UndefineInput(const std::string& Name) {
  if (Name.empty()) {
    DefinedInputs.clear();
    return true;
  }
  if (RemoveByName(DefinedInputs, Name)) return true;
  LogInfo("UndefineInput") << "Name >" << Name << "< was not defined for block: >" << GetName()
                           << "<" << std::endl;
  return false;
}

// Macro::Input and Macro::MacroOutput end up here through their boundary blocks. The reference
// points into DefinedInputs and is good until a port is defined or removed.
input& Block::Input(const std::string& Name) {
  for (input& port : DefinedInputs)
    if (port.get_name() == Name) return port;
  LogInfo("Sgl::Block::Input") << "Block<" << GetName() << "> has no input named <" << Name << ">"
                               << std::endl;
  LogInfo("Sgl::Block::Input") << "Available input names:" << std::endl;
  for (const input& port : DefinedInputs)
    LogInfo("Sgl::Block::Input") << "   \"" << port.get_name() << "\"" << std::endl;
  LogError("Sgl::Block::Input")
      << "Use one of defined inputs or define new one using Sgl::Block::DefineInput function"
      << std::endl;
  return input::null();
}

}  // namespace Sgl
