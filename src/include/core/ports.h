// Named ports: ordered groups of line numbers of one component, looked up by exact name.
#pragma once

#include "Sgl_types.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Sgl {

// Forward iterator over a container that answers `lines[k]` by value (a range kept as its first
// element and count): the element at position k, computed when read.
template <typename Lines, typename Value>
class IndexedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  using pointer = const Value*;
  using reference = Value;
  IndexedIterator(const Lines* lines, size_t k) : lines_(lines), k_(k) {}
  Value operator*() const { return (*lines_)[k_]; }
  IndexedIterator& operator++() {
    ++k_;
    return *this;
  }
  IndexedIterator operator++(int) {
    IndexedIterator before = *this;
    ++k_;
    return before;
  }
  bool operator==(const IndexedIterator& other) const { return k_ == other.k_; }
  bool operator!=(const IndexedIterator& other) const { return k_ != other.k_; }

 private:
  const Lines* lines_;
  size_t k_;
};

// The line numbers of a port, read like a std::vector<unsigned>. Nearly every port spans
// consecutive lines, kept as the first line and the count; any other order goes on the heap.
class PortLines {
 public:
  using value_type = unsigned;
  using size_type = size_t;
  using const_iterator = IndexedIterator<PortLines, unsigned>;
  using iterator = const_iterator;

  PortLines() = default;
  PortLines(const std::vector<unsigned>& lines) { Assign(lines.data(), lines.size()); }
  PortLines(std::initializer_list<unsigned> lines) { Assign(lines.begin(), lines.size()); }
  PortLines(const unsigned* lines, size_t count) { Assign(lines, count); }
  PortLines(const PortLines& other);
  PortLines(PortLines&& other) noexcept
      : heap_(other.heap_), first_(other.first_), count_(other.count_) {
    other.heap_ = nullptr;
    other.count_ = 0;
  }
  PortLines& operator=(PortLines other) noexcept {
    std::swap(heap_, other.heap_);
    std::swap(first_, other.first_);
    std::swap(count_, other.count_);
    return *this;
  }
  ~PortLines() { delete[] heap_; }
  // `count` consecutive lines from `first`.
  static PortLines Range(unsigned first, unsigned count) {
    PortLines lines;
    lines.first_ = first;
    lines.count_ = count;
    return lines;
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  unsigned operator[](size_t k) const {
    return heap_ != nullptr ? heap_[k] : first_ + static_cast<unsigned>(k);
  }
  unsigned front() const { return (*this)[0]; }
  unsigned back() const { return (*this)[count_ - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, count_); }
  operator std::vector<unsigned>() const { return std::vector<unsigned>(begin(), end()); }

 private:
  void Assign(const unsigned* lines, size_t count);

  unsigned* heap_ = nullptr;  // null for a run of consecutive lines
  uint32_t first_ = 0;
  uint32_t count_ = 0;
};

bool operator==(const PortLines& a, const PortLines& b);
bool operator==(const PortLines& a, const std::vector<unsigned>& b);
inline bool operator==(const std::vector<unsigned>& a, const PortLines& b) { return b == a; }
inline bool operator!=(const PortLines& a, const PortLines& b) { return !(a == b); }
inline bool operator!=(const PortLines& a, const std::vector<unsigned>& b) { return !(a == b); }
inline bool operator!=(const std::vector<unsigned>& a, const PortLines& b) { return !(b == a); }

// Port names are few and repeat in every block of a kind, so each distinct name is kept once
// for the library's lifetime; a port holds its number, a clock group a pointer to it.
const std::string* InternPortName(const std::string& name);
uint32_t PortNameIndex(const std::string& name);
const std::string& PortNameAt(uint32_t index);

// A named group of output lines of a component. A failed lookup returns the shared null port,
// so that `lookup >> lookup` always completes and the connection reports the failure.
class output {
 public:
  explicit output(const bool& create_null = false);

  const std::string& get_name() const { return PortNameAt(_name); }
  // Refused (with an error) on the null port.
  void set_name(const std::string& name);
  bool is_null() const { return _is_null; }
  static output& null();

 private:
  bool _is_null;
  uint32_t _name;
  static output _null;

 public:
  Component_ptr component;  // owner; null in the null port
  PortLines Outputs;        // line numbers in port order (real part first)
};

// A named group of input lines of a block; the twin of Sgl::output.
class input {
 public:
  explicit input(const bool& create_null = false);

  const std::string& get_name() const { return PortNameAt(_name); }
  void set_name(const std::string& name);
  bool is_null() const { return _is_null; }
  static input& null();

 private:
  bool _is_null;
  uint32_t _name;
  static input _null;

 public:
  Component_ptr component;  // the Component part of the owning block; null in the null port
  PortLines Inputs;         // line numbers in port order (real part first)
};

}  // namespace Sgl
