// What every block constructor and routine needs beyond the component model: port lists as
// data, the single "all" clock group, the complex-pair input accumulator and routine tables.
// Internal to the library; clients never see it. Blocks report through the log, so it comes along.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Sgl_logstream.h"
#include "Sgl_types.h"
#include "core/clock_groups.h"
#include "core/component.h"

namespace Sgl {
namespace kit {

// ---------------------------------------------------------------------------------------------
// Ports
//
// A block's ports are a list defined in order: port look-up and listings follow the order of
// definition, so a list is built in the order the block documents its ports.

// Every port of the library spans consecutive lines. Names stay short enough to live inside the
// string itself, so a list costs few allocations while a block is built.
struct Port {
  std::string name;
  unsigned first;
  unsigned count;
  // Defined through the list form even when it has one or two lines (ports spanning "all lines"
  // of a block); otherwise one line or a pair uses the single-line or the pair form.
  bool listed = false;
};
// A list of ports that holds its first ports in itself: a block's lists are built on the stack
// while it is constructed, most of them without touching the heap.
class PortList {
 public:
  PortList() = default;
  PortList(std::initializer_list<Port> ports) {
    for (const Port& port : ports) push_back(port);
  }

  void push_back(Port port) {
    if (heap_.empty() && size_ < kInline) {
      inline_[size_++] = std::move(port);
      return;
    }
    if (heap_.empty()) {
      heap_.reserve(2 * kInline);
      for (Port& kept : inline_) heap_.push_back(std::move(kept));
    }
    heap_.push_back(std::move(port));
  }
  size_t size() const { return heap_.empty() ? size_ : heap_.size(); }
  bool empty() const { return size() == 0; }
  const Port* begin() const { return heap_.empty() ? inline_ : heap_.data(); }
  const Port* end() const { return begin() + size(); }
  Port* begin() { return heap_.empty() ? inline_ : heap_.data(); }
  Port* end() { return begin() + size(); }
  const Port& operator[](size_t k) const { return begin()[k]; }
  Port& operator[](size_t k) { return begin()[k]; }

 private:
  static constexpr size_t kInline = 8;
  Port inline_[kInline];
  size_t size_ = 0;  // ports in inline_ while heap_ is empty
  std::vector<Port> heap_;
};

// ("in", 3) -> "in3", ("out", 2, ".re") -> "out2.re".
inline std::string Numbered(const std::string& stem, unsigned number, const char* suffix = "") {
  return stem + std::to_string(number) + suffix;
}

// One channel named `stem` starting at line `first`: a real line gives `stem` (and `stem.re`
// with `with_re`); a complex pair gives `stem` on both lines, then `stem.re` and `stem.im`.
inline void AddChannel(PortList& ports, const std::string& stem, bool complex, unsigned first,
                       bool with_re = true) {
  if (complex) {
    ports.push_back({stem, first, 2});
    ports.push_back({stem + ".re", first, 1});
    ports.push_back({stem + ".im", first + 1, 1});
    return;
  }
  ports.push_back({stem, first, 1});
  if (with_re) ports.push_back({stem + ".re", first, 1});
}

// The common layout of a block with one channel on line 0 (or lines 0 and 1).
inline PortList Channel(const std::string& stem, bool complex, bool with_re = true) {
  PortList ports;
  AddChannel(ports, stem, complex, 0, with_re);
  return ports;
}

// Channels "stem1" .. "stemN", each one line or one pair, side by side from line 0.
inline void AddNumbered(PortList& ports, const std::string& stem, unsigned count, bool complex,
                        bool with_re = true) {
  const unsigned width = complex ? 2 : 1;
  for (unsigned k = 1; k <= count; ++k)
    AddChannel(ports, Numbered(stem, k), complex, (k - 1) * width, with_re);
}

// One port spanning lines 0 .. lines-1.
inline void AddAll(PortList& ports, const std::string& name, unsigned lines) {
  ports.push_back({name, 0, lines, true});
}

// The common numbered layout: "stem1" .. "stemN" (a line or a pair each), then "stem" for all
// of their lines.
inline void AddNumberedWithAll(PortList& ports, const std::string& stem, unsigned count,
                               bool complex, bool with_re) {
  AddNumbered(ports, stem, count, complex, with_re);
  AddAll(ports, stem, complex ? 2 * count : count);
}
inline PortList NumberedWithAll(const std::string& stem, unsigned count, bool complex,
                                bool with_re) {
  PortList ports;
  AddNumberedWithAll(ports, stem, count, complex, with_re);
  return ports;
}

// The inputs of a block taking real lines first, then complex pairs (adder, multiplier): every
// input answers to its own kind's number ("real_in<k>", "cplx_in<k>" with ".re"/".im") and to
// its place among all inputs ("in<m>", with ".re", and ".im" for a pair).
inline PortList RealAndComplexInputs(unsigned real_count, unsigned complex_count) {
  PortList inputs;
  for (unsigned k = 1; k <= real_count; ++k) {
    inputs.push_back({Numbered("real_in", k), k - 1, 1});
    inputs.push_back({Numbered("in", k), k - 1, 1});
    inputs.push_back({Numbered("in", k, ".re"), k - 1, 1});
  }
  for (unsigned k = 1; k <= complex_count; ++k) {
    const unsigned m = real_count + k;
    const unsigned r = real_count + 2 * (k - 1);
    const unsigned i = r + 1;
    inputs.push_back({Numbered("cplx_in", k), r, 2});
    inputs.push_back({Numbered("in", m), r, 2});
    inputs.push_back({Numbered("cplx_in", k, ".re"), r, 1});
    inputs.push_back({Numbered("cplx_in", k, ".im"), i, 1});
    inputs.push_back({Numbered("in", m, ".re"), r, 1});
    inputs.push_back({Numbered("in", m, ".im"), i, 1});
  }
  return inputs;
}

// The forms keep the component model's own refusal messages for lines out of range. The port
// tables get their room once, and no line list is built on the way.
struct PortAccess {
  template <typename Owner, typename Ports, typename Single, typename Pair, typename Listed>
  static void Define(Owner& owner, Ports& table, const PortList& ports, Single single, Pair pair,
                     Listed listed) {
    table.reserve(table.size() + ports.size());
    for (const Port& port : ports) {
      if (port.listed || port.count == 0 || port.count > 2)
        listed(owner, port.name, PortLines::Range(port.first, port.count));
      else if (port.count == 1)
        single(owner, port.name, port.first);
      else
        pair(owner, port.name, port.first, port.first + 1);
    }
  }
  static void DefineInputs(Block& block, const PortList& ports) {
    Define(
        block, block.DefinedInputs, ports,
        [](Block& b, const std::string& n, unsigned line) { b.DefineInput(n, line); },
        [](Block& b, const std::string& n, unsigned re, unsigned im) { b.DefineInput(n, re, im); },
        [](Block& b, const std::string& n, const PortLines& lines) {
          b.DefineInputLines(n, lines);
        });
  }
  static void DefineOutputs(Component& component, const PortList& ports) {
    Define(
        component, component.DefinedOutputs, ports,
        [](Component& c, const std::string& n, unsigned line) { c.DefineOutput(n, line); },
        [](Component& c, const std::string& n, unsigned re, unsigned im) {
          c.DefineOutput(n, re, im);
        },
        [](Component& c, const std::string& n, const PortLines& lines) {
          c.DefineOutputLines(n, lines);
        });
  }
};

// Defines the ports in list order; the line counts must be set before.
inline void DefineInputs(Block& block, const PortList& ports) {
  PortAccess::DefineInputs(block, ports);
}
inline void DefineOutputs(Component& component, const PortList& ports) {
  PortAccess::DefineOutputs(component, ports);
}

// ---------------------------------------------------------------------------------------------
// Sizes taken from arguments
//
// A count past its bound (a negative number passed as unsigned, a typing slip) is refused with
// an error line under `where` before anything is sized by it; the caller then builds the block
// with the fallback it names, so the diagram keeps running.

// Line counts: at most Sgl::MaxNoOfLines.
inline bool LinesFit(const char* where, uint64_t lines, uint64_t fallback) {
  if (lines <= MaxNoOfLines) return true;
  LogError(where) << "number of lines (=" << lines << ") must be at most " << MaxNoOfLines
                  << " - built with " << fallback << " instead" << std::endl;
  return false;
}

// Tables of samples or coefficients: at most Sgl::MaxTableValues floats.
inline bool TableFits(const char* where, const char* what, uint64_t values, const char* instead) {
  if (values <= MaxTableValues) return true;
  LogError(where) << what << " (=" << values << " values) must be at most " << MaxTableValues
                  << " - " << instead << std::endl;
  return false;
}

// ---------------------------------------------------------------------------------------------
// Clock groups

// Every input and output line in the one group "all": the block runs on one clock.
inline void ClockGroupAll(clock_groups& groups, unsigned NoOfInputs, unsigned NoOfOutputs) {
  groups.AddInputs2Group("all", 0, static_cast<int>(NoOfInputs) - 1);
  groups.AddOutputs2Group("all", 0, static_cast<int>(NoOfOutputs) - 1);
}

// ---------------------------------------------------------------------------------------------
// Complex-pair input

// Stores one line of a complex pair (line 0 the real part, any other line the imaginary part)
// and counts it; true once `needed` lines have arrived, the count then restarting at `restart`.
inline bool TakePairLine(Float& re, Float& im, uint32_t& arrived, uint32_t needed, uint32_t line,
                         Float value, uint32_t restart = 0) {
  if (line == 0)
    re = value;
  else
    im = value;
  if (++arrived < needed) return false;
  arrived = restart;
  return true;
}
inline bool TakePairLine(Complex& pair, uint32_t& arrived, uint32_t needed, uint32_t line,
                         Float value) {
  return TakePairLine(pair.re, pair.im, arrived, needed, line, value);
}

// ---------------------------------------------------------------------------------------------
// Routine tables

// The routine of a filter-like block, chosen by whether its input and its coefficients are
// complex and whether it has a single tap (or order zero), which skips the state.
template <typename Routine>
struct RoutineTable {
  Routine routines[2][2][2];  // [complex input][complex coefficients][single tap]

  constexpr Routine Pick(bool complex_input, bool complex_coefs, bool single) const {
    return routines[complex_input ? 1 : 0][complex_coefs ? 1 : 0][single ? 1 : 0];
  }
};

}  // namespace kit
}  // namespace Sgl
