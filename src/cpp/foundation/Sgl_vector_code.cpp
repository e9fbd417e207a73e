// Which vector variant of the kernels runs: detected from the processor, or selected.
#include "Sgl_vector_code.h"

namespace Sgl {
namespace vec {

namespace {

Variant Detect() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  if (__builtin_cpu_supports("avx2")) return Variant::avx2;
#endif
  return Variant::baseline;
}

// Read on first use, so that kernels called during static initialisation see the choice too.
Variant& Chosen() {
  static Variant variant = Detect();
  return variant;
}

}  // namespace

Variant Active() { return Chosen(); }

bool Supported(Variant variant) {
  if (variant == Variant::baseline) return true;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool Select(Variant variant) {
  if (!Supported(variant)) return false;
  Chosen() = variant;
  return true;
}

}  // namespace vec
}  // namespace Sgl
