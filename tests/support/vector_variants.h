// Runs code in each variant of the vector kernels this processor supports.
#pragma once

#include <string>
#include <vector>

#include "Sgl_vector_code.h"

namespace sgltest {

inline std::vector<Sgl::vec::Variant> AllVariants() {
  return {Sgl::vec::Variant::baseline, Sgl::vec::Variant::avx2};
}

inline std::string VariantName(Sgl::vec::Variant v) {
  return v == Sgl::vec::Variant::avx2 ? "avx2" : "baseline";
}

// Selects a variant for its lifetime; supported() is false (and nothing changed) when the
// processor cannot run it.
class ScopedVariant {
 public:
  explicit ScopedVariant(Sgl::vec::Variant v)
      : previous_(Sgl::vec::Active()), ok_(Sgl::vec::Select(v)) {}
  ~ScopedVariant() { Sgl::vec::Select(previous_); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  bool supported() const { return ok_; }

 private:
  Sgl::vec::Variant previous_;
  bool ok_;
};

}  // namespace sgltest
