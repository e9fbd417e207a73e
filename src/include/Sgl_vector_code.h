// Vector code chosen at run time: the hot kernels are built for the x86-64 baseline and for AVX2
// (never with FMA, so every variant gives the same bits), and the variant is picked once from
// what the processor supports.
#pragma once

namespace Sgl {
namespace vec {

enum class Variant { baseline, avx2 };

// The variant the kernels run.
Variant Active();
// Whether this processor can run the variant.
bool Supported(Variant variant);
// Runs the kernels in `variant` from now on (for tests that compare the variants); false, and
// nothing changes, when the processor cannot run it.
bool Select(Variant variant);

}  // namespace vec
}  // namespace Sgl
