// IIR filter block (transposed direct form II, coefficients normalised by a[0]); the state
// updates are the kernels of kit/kernels.h.
#include "Sgl_vector_code.h"
#include "blocks/filters.h"
#include "kit/block_kit.h"
#include "kit/kernels.h"

namespace Sgl {
namespace u {

namespace {

// The order a coefficient pair needs: the longer vector's length minus one, 0 for two empty ones.
template <typename T>
int64_t RequiredOrder(const T& a_in, const T& b_in) {
  // The sizes are cast to signed before the subtraction, so an empty vector gives -1 and not a
  // huge unsigned number. Lengths 3 and 5 give order 4.
  int64_t order = static_cast<int64_t>(a_in.size()) - 1;
  if (order < static_cast<int64_t>(b_in.size()) - 1) order = static_cast<int64_t>(b_in.size()) - 1;
  return order < 0 ? 0 : order;
}

// Copies `in` into `out` (P + 1 entries): the single coefficient 1 for an empty vector, zeros
// after the given entries.
template <typename V>
void FillCoefs(const V& in, V& out, int64_t P) {
  using Value = typename V::value_type;
  // The caller must have checked that `in` has at most P + 1 entries, as both SetCoefs overloads
  // do; the copy below has no bound of its own.
  out.assign(static_cast<size_t>(P + 1), Value(0.0f));
  if (in.empty()) {
    out[0] = Value(1.0f);
    return;
  }
  for (size_t k = 0; k < in.size(); ++k) out[k] = in[k];
}

}  // namespace

// With the single numerator coefficient 1 the filter has feedback terms only.
IIR::IIR(Sgl::Float_vector& a_in) {
  Sgl::Float_vector b_in(1, 1.0f);
  Init(false, false, a_in, b_in);
}

IIR::IIR(Sgl::Float_vector& a_in, Sgl::Float_vector& b_in) { Init(false, false, a_in, b_in); }

IIR::IIR(bool IsInputComplex, Sgl::Float_vector& a_in) {
  Sgl::Float_vector b_in(1, 1.0f);
  Init(IsInputComplex, false, a_in, b_in);
}

IIR::IIR(bool IsInputComplex, Sgl::Float_vector& a_in, Sgl::Float_vector& b_in) {
  Init(IsInputComplex, false, a_in, b_in);
}

IIR::IIR(Sgl::Complex_vector& a_in) {
  Sgl::Complex_vector b_in(1, Sgl::Complex(1.0f, 0.0f));
  Init(false, true, a_in, b_in);
}

IIR::IIR(Sgl::Complex_vector& a_in, Sgl::Complex_vector& b_in) { Init(false, true, a_in, b_in); }

IIR::IIR(bool IsInputComplex, Sgl::Complex_vector& a_in) {
  Sgl::Complex_vector b_in(1, Sgl::Complex(1.0f, 0.0f));
  Init(IsInputComplex, true, a_in, b_in);
}

IIR::IIR(bool IsInputComplex, Sgl::Complex_vector& a_in, Sgl::Complex_vector& b_in) {
  Init(IsInputComplex, true, a_in, b_in);
}

// Sets up lines, order, state and coefficients, then picks the execute routine. The order has to
// be known before State is sized and before SetCoefs runs, because SetCoefs checks against it.
template <typename T>
void IIR::Init(bool IsInputComplex, bool AreCoeficientsComplex, T& a_in, T& b_in) {
  SetName("IIR", false);
  // One complex side, input or coefficients, is enough to make the output complex.
  const bool complex_out = IsInputComplex || AreCoeficientsComplex;
  Sgl::Component::SetNoOfOutputs(complex_out ? 2 : 1, true);
  SetNoOfInputs(IsInputComplex ? 2 : 1, false);
  kit::DefineInputs(*this, kit::Channel("in", IsInputComplex));
  kit::DefineOutputs(*this, kit::Channel("out", complex_out));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  // The order is fixed here for the life of the block. Later SetCoefs calls may bring shorter
  // vectors, which are padded with zeros, but not longer ones.
  FilterOrder = RequiredOrder(a_in, b_in);
  const int64_t P = FilterOrder;
  // Each output line has P state entries. For complex output they are interleaved as re, im, so
  // order 3 takes 6 entries.
  State.assign(static_cast<size_t>(NoOfOutputs * P), 0.0f);
  if (AreCoeficientsComplex) {
    a.clear();
    b.clear();
    aC.assign(static_cast<size_t>(P + 1), Sgl::Complex());
    bC.assign(static_cast<size_t>(P + 1), Sgl::Complex());
  } else {
    a.assign(static_cast<size_t>(P + 1), 0.0f);
    b.assign(static_cast<size_t>(P + 1), 0.0f);
    aC.clear();
    bC.clear();
  }
  // The type T selects the overload, which must agree with AreCoeficientsComplex: the real one
  // fills a and b, the complex one aC and bC.
  SetCoefs(a_in, b_in);

  using Routines = Sgl::vec::Routines<Sgl::Block_Execute_ptr>;
  // The table is indexed by complex input, then complex coefficients, then zero order. Order 0
  // needs routines of its own because State is then empty, while the Step routines read s[0] and
  // write s[P - 1]. The last Pick asks for the wider variant from order 9, where the kernel's P -
  // 1 updates first reach eight.
  static constexpr kit::RoutineTable<Routines> kFilters = {{
      {{SGL_VEC_ROUTINES(Step_real_coefs_real_input),
        Routines::Same(InputExecute_real_coefs_real_input_zero_order)},
       {SGL_VEC_ROUTINES(Step_cplx_coefs_real_input),
        Routines::Same(InputExecute_cplx_coefs_real_input_zero_order)}},
      {{SGL_VEC_ROUTINES(Step_real_coefs_cplx_input),
        Routines::Same(InputExecute_real_coefs_cplx_input_zero_order)},
       {SGL_VEC_ROUTINES(Step_cplx_coefs_cplx_input),
        Routines::Same(InputExecute_cplx_coefs_cplx_input_zero_order)}},
  }};
  // Below eight state entries per pass the wider registers only add set-up (order 4: 105
  // instructions a sample against 100).
  Execute_ptr = kFilters.Pick(NoOfInputs != 1, AreCoeficientsComplex, P == 0).Pick(P >= 9);
}

// Replaces the coefficients of a running filter. A set that is too long returns false before
// anything is changed. State is not cleared, so the next output still carries the history built
// with the old coefficients.
bool IIR::SetCoefs(Sgl::Float_vector& a_in, Sgl::Float_vector& b_in) {
  if (FilterOrder < RequiredOrder(a_in, b_in)) {
    Sgl::LogError("Sgl::u::IIR::SetCoefs<Sgl::Float_vector>")
        << "Too many coefficients for current filter order" << std::endl;
    return false;
  }
  const int64_t P = FilterOrder;
  FillCoefs(a_in, a, P);
  FillCoefs(b_in, b, P);
  // The division below needs a nonzero leading coefficient; {0, 0.5} is therefore treated as {1,
  // 0.5}.
  if (a[0] == 0.0f) a[0] = 1.0f;
  // A copy is needed because the first pass of the loop turns a[0] into 1. With a = {2, 1} and b =
  // {4} the result is a = {1, 0.5} and b = {2, 0}.
  const Sgl::Float a0 = a[0];
  for (int64_t k = 0; k <= P; ++k) {
    a[k] = a[k] / a0;
    b[k] = b[k] / a0;
  }
  return true;
}

// Complex counterpart of the real overload, with the same refusal, padding and untouched State.
bool IIR::SetCoefs(Sgl::Complex_vector& a_in, Sgl::Complex_vector& b_in) {
  if (FilterOrder < RequiredOrder(a_in, b_in)) {
    Sgl::LogError("Sgl::u::IIR::SetCoefs<Sgl::Complex_vector>")
        << "Too many coefficients for current filter order" << std::endl;
    return false;
  }
  const int64_t P = FilterOrder;
  FillCoefs(a_in, aC, P);
  FillCoefs(b_in, bC, P);
  if (aC[0].re == 0.0f && aC[0].im == 0.0f) aC[0] = Sgl::Complex(1.0f, 0.0f);
  // Held by value, since dividing aC[0] in the first pass would otherwise change the divisor for
  // the remaining entries.
  const Sgl::Complex a0 = aC[0];
  for (int64_t k = 0; k <= P; ++k) {
    aC[k].divide_by(a0);
    bC[k].divide_by(a0);
  }
  return true;
}

// Gathers the two input lines into in_value. Callers return at once on false and use in_value only
// after true.
inline bool IIR::TakeComplexInput(uint32_t InputNo, Sgl::Float value) {
  return kit::TakePairLine(in_value, NoOfInputsProcessed, NoOfInputs, InputNo, value);
}

template <Sgl::vec::Variant V>
[[gnu::always_inline]] inline void IIR::Step_real_coefs_real_input(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  self->in_value.re = value;
  const Sgl::Float* __restrict ap = self->a.data();
  const Sgl::Float* __restrict bp = self->b.data();
  Sgl::Float* __restrict s = self->State.data();
  const int64_t P = self->FilterOrder;
  const Sgl::Float x = value;
  // The output must be formed before the update overwrites s[0]. For a = {1, -0.5}, b = {1, 0} and
  // an input of 1 then 0, the first output is 1 and leaves s[0] = 0.5, which becomes the second
  // output. ap[0] is 1 after normalisation.
  const Sgl::Float y = (s[0] + bp[0] * x) * ap[0];
  kit::RecursiveUpdate(s, ap, bp, x, y, P - 1);
  // The last entry has no successor to take over, so it is written apart from the kernel. It comes
  // afterwards because entry P - 2 is built from its old value.
  s[P - 1] = x * bp[P] - y * ap[P];
  self->EmitSample(0, y);
}

template <Sgl::vec::Variant V>
[[gnu::always_inline]] inline void IIR::Step_real_coefs_cplx_input(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Float* __restrict ap = self->a.data();
  const Sgl::Float* __restrict bp = self->b.data();
  Sgl::Float* __restrict s = self->State.data();
  const int64_t P = self->FilterOrder;
  const Sgl::Complex u = self->in_value;
  Sgl::Complex y;
  // Real coefficients do not mix the two parts, so this is two real filters running side by side
  // over the interleaved state.
  y.re = (s[0] + bp[0] * u.re) * ap[0];
  y.im = (s[1] + bp[0] * u.im) * ap[0];
  kit::RecursiveUpdatePairs(s, ap, bp, u, y, P - 1);
  // The last pair sits at 2P - 2 and 2P - 1, which is 4 and 5 for order 3.
  s[2 * P - 2] = u.re * bp[P] - y.re * ap[P];
  s[2 * P - 1] = u.im * bp[P] - y.im * ap[P];
  self->EmitPair(y);
}

template <Sgl::vec::Variant V>
[[gnu::always_inline]] inline void IIR::Step_cplx_coefs_real_input(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  self->in_value.re = value;
  const Sgl::Complex* ap = self->aC.data();
  const Sgl::Complex* bp = self->bC.data();
  Sgl::Float* s = self->State.data();
  const int64_t P = self->FilterOrder;
  const Sgl::Float x = value;
  // The real sample is widened to a complex one so that the complex kernel can serve this case
  // too.
  const Sgl::Complex xc(x, 0.0f);
  Sgl::Complex y;
  y.re = x * bp[0].re + s[0];
  y.im = x * bp[0].im + s[1];
  y = y * ap[0];
  // The coefficients are passed as Float pointers to their first real part, which relies on re and
  // im lying next to each other in Sgl::Complex.
  kit::ComplexRecursiveUpdate(s, &ap[0].re, &bp[0].re, xc, y, P - 1);
  const Sgl::Complex e = ap[P] * y;
  const Sgl::Complex t = xc * bp[P];
  s[2 * P - 2] = t.re - e.re;
  s[2 * P - 1] = t.im - e.im;
  self->EmitPair(y);
}

template <Sgl::vec::Variant V>
[[gnu::always_inline]] inline void IIR::Step_cplx_coefs_cplx_input(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex* ap = self->aC.data();
  const Sgl::Complex* bp = self->bC.data();
  Sgl::Float* s = self->State.data();
  const int64_t P = self->FilterOrder;
  const Sgl::Complex u = self->in_value;
  // Same recursion as the real case, but each product now mixes both parts, so input, output and
  // coefficients go through complex multiplication.
  Sgl::Complex y = u * bp[0];
  y.re += s[0];
  y.im += s[1];
  y = y * ap[0];
  kit::ComplexRecursiveUpdate(s, &ap[0].re, &bp[0].re, u, y, P - 1);
  const Sgl::Complex e = ap[P] * y;
  const Sgl::Complex t = u * bp[P];
  s[2 * P - 2] = t.re - e.re;
  s[2 * P - 1] = t.im - e.im;
  self->EmitPair(y);
}

// At order 0 only a gain is left. The division by a[0] is already contained in b[0]: a = {2} and b
// = {6} give a gain of 3.
void IIR::InputExecute_real_coefs_real_input_zero_order(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  self->EmitSample(0, self->b[0] * value);
}

void IIR::InputExecute_real_coefs_cplx_input_zero_order(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  const Sgl::Complex u = self->in_value;
  self->EmitPair(Sgl::Complex(u.re * self->b[0], u.im * self->b[0]));
}

void IIR::InputExecute_cplx_coefs_real_input_zero_order(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  // Works on a copy, because multiply_by changes its object and bC[0] is needed again for the next
  // sample.
  Sgl::Complex y = self->bC[0];
  y.multiply_by(value);
  self->EmitPair(y);
}

void IIR::InputExecute_cplx_coefs_cplx_input_zero_order(INPUT_EXECUTE_ARGS) {
  IIR* self = static_cast<IIR*>(block);
  if (!self->TakeComplexInput(InputNo, value)) return;
  self->EmitPair(self->in_value * self->bC[0]);
}

}  // namespace u
}  // namespace Sgl
