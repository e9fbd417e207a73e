// Vector code chosen at run time: the hot kernels are built for the x86-64 baseline and for AVX2
// (never with FMA, so every variant gives the same bits), and the variant is picked from what the
// processor supports.
//
// One way to write a variant: a routine's body is a function template on `Variant` (inline,
// always_inline); `SGL_VEC_ROUTINES(Body)` compiles it once per variant (the AVX2 one with the
// AVX2 target) and gives the pair as a `Routines`. The variant is picked when the object that
// runs the routine is set up (a block at construction or Init, the transform when it builds its
// tables) and kept as a plain function pointer: nothing is checked per call.
#pragma once

namespace Sgl {
namespace vec {

enum class Variant { baseline, avx2 };

// The variant that objects set up from now on pick.
Variant Active();
// Whether this processor can run the variant.
bool Supported(Variant variant);
// Objects set up after this call (blocks constructed or set up again, transforms that build
// their tables) run `variant`; objects set up before keep the variant they picked. For tests
// that compare the variants; false, and nothing changes, when the processor cannot run it.
bool Select(Variant variant);

#if defined(__GNUC__) && defined(__x86_64__)
#define SGL_VEC_TARGET_AVX2 [[gnu::target("avx2,no-fma")]]
#else
#define SGL_VEC_TARGET_AVX2
#endif

// Body<V> compiled for variant V: the body is inlined into a function built for V's target.
template <Variant V, auto Body>
struct Compiled;
template <typename R, typename... A, R (*Body)(A...)>
struct Compiled<Variant::baseline, Body> {
  static R Run(A... args) { return Body(args...); }
};
template <typename R, typename... A, R (*Body)(A...)>
struct Compiled<Variant::avx2, Body> {
  SGL_VEC_TARGET_AVX2 static R Run(A... args) { return Body(args...); }
};

// The variants of one routine.
template <typename Routine>
struct Routines {
  Routine baseline;
  Routine avx2;

  // The active variant's routine; the baseline where the wider registers would not pay
  // (`worth` false).
  Routine Pick(bool worth = true) const {
    return worth && Active() == Variant::avx2 ? avx2 : baseline;
  }
  // A routine without vector code: the same in every variant.
  static constexpr Routines Same(Routine routine) { return {routine, routine}; }
};

}  // namespace vec
}  // namespace Sgl

// The variants of the body template `Body` (Body<Variant::baseline>, Body<Variant::avx2>).
#define SGL_VEC_ROUTINES(Body)                                           \
  (::Sgl::vec::Routines<decltype(&Body<::Sgl::vec::Variant::baseline>)>{ \
      &::Sgl::vec::Compiled<::Sgl::vec::Variant::baseline,               \
                            &Body<::Sgl::vec::Variant::baseline>>::Run,  \
      &::Sgl::vec::Compiled<::Sgl::vec::Variant::avx2, &Body<::Sgl::vec::Variant::avx2>>::Run})
