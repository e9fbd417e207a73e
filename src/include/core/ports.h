// Named ports: ordered groups of line numbers of one component, looked up by exact name.
#pragma once

#include "Sgl_types.h"

#include <string>
#include <vector>

namespace Sgl {

// A named group of output lines of a component. A failed lookup returns the shared null port,
// so that `lookup >> lookup` always completes and the connection reports the failure.
class output {
 public:
  explicit output(const bool& create_null = false);

  const std::string& get_name() const { return _name; }
  // Refused (with an error) on the null port.
  void set_name(const std::string& name);
  bool is_null() const { return _is_null; }
  static output& null();

 private:
  bool _is_null;
  std::string _name;
  static output _null;

 public:
  Component_ptr component;        // owner; null in the null port
  std::vector<unsigned> Outputs;  // line numbers in port order (real part first)
};

// A named group of input lines of a block; the twin of Sgl::output.
class input {
 public:
  explicit input(const bool& create_null = false);

  const std::string& get_name() const { return _name; }
  void set_name(const std::string& name);
  bool is_null() const { return _is_null; }
  static input& null();

 private:
  bool _is_null;
  std::string _name;
  static input _null;

 public:
  Component_ptr component;       // the Component part of the owning block; null in the null port
  std::vector<unsigned> Inputs;  // line numbers in port order (real part first)
};

}  // namespace Sgl
