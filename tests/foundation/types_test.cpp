// The value types, enumerations and constants: complex arithmetic and the enumeration values.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "Sgl_lib.h"

namespace {

using Sgl::Complex;
using Sgl::Float;

// With the default tolerance of 0 the parts must compare equal, which suits values that floats
// hold exactly; results that may be rounded pass a tolerance of their own. A NaN part fails
// whatever the tolerance.
void ExpectComplex(const Complex& value, Float re, Float im, Float tol = 0) {
  EXPECT_NEAR(value.re, re, tol);
  EXPECT_NEAR(value.im, im, tol);
}

TEST(Complex, ConstructionAndSet) {
  ExpectComplex(Complex(), 0, 0);
  ExpectComplex(Complex(2.5f), 2.5f, 0);
  // A double and a long double together: both are narrowed to Float, and 1.5 and 2.25 survive that
  // unchanged.
  ExpectComplex(Complex(1.5, 2.25L), 1.5f, 2.25f);
  Complex from_float = Float(2.5);  // implicit
  ExpectComplex(from_float, 2.5f, 0);
  // Starts with a nonzero imaginary part, so that set with one argument has to clear it.
  Complex c(7, 8);
  c.set(2.5f);
  ExpectComplex(c, 2.5f, 0);
  c.set(1.0, -2.0);
  ExpectComplex(c, 1, -2);
  c.set(Complex(3, 4));
  ExpectComplex(c, 3, 4);
  // Equal sizes leave no room for padding or a virtual table pointer.
  static_assert(sizeof(Complex) == 2 * sizeof(Float), "re and im with nothing between");
  static_assert(
      std::is_same<Sgl::Float, float>::value && std::is_same<Sgl::Prec_Float, long double>::value,
      "");
}

TEST(Complex, Arithmetic) {
  Complex a(0, 1);
  a.multiply_by(Complex(0, 1));
  ExpectComplex(a, -1, 0);

  Complex x(1.25f, -0.75f);
  Complex y = x;
  // A value times its own conjugate is its squared magnitude: 1.5625 + 0.5625 = 2.125, with
  // imaginary part 0.
  y.multiply_by_conj(x);
  ExpectComplex(y, Sgl::abs2(x), 0, 1e-6f);

  Complex d(25, 0);
  // 25 / (3 + 4i) is 25 (3 - 4i) / 25, that is 3 - 4i.
  d.divide_by(Complex(3, 4));
  ExpectComplex(d, 3, -4, 1e-5f);
  Complex z(1, 1);
  // Division by zero has to come back with a non-finite real part; the imaginary part is left
  // open.
  z.divide_by(Complex(0, 0));
  EXPECT_FALSE(std::isfinite(z.re));

  EXPECT_FLOAT_EQ(Complex(3, 4).abs(), 5);
  EXPECT_FLOAT_EQ(Sgl::abs(Complex(3, 4)), 5);
  EXPECT_FLOAT_EQ(Sgl::abs2(Complex(3, 4)), 25);
  EXPECT_FLOAT_EQ(Complex(-1, 0).angle(), Sgl::M_PIx1);
  EXPECT_EQ(Complex(0, 0).angle(), 0);

  // (1 + 2i)(3 - i) = 3 - i + 6i + 2 = 5 + 5i.
  Complex p = Complex(1, 2) * Complex(3, -1);
  ExpectComplex(p, 5, 5);
  ExpectComplex(Complex(1, 2) - Complex(3, -1), -2, 3);
  Complex s(1, 1);
  s += Complex(2, 3);
  ExpectComplex(s, 3, 4);
  // The steps build on one another: (3, 4) plus (1, 1) is (4, 5), less (0, 2) is (4, 3), and
  // doubled below it is (8, 6).
  s.add(Complex(1, 1));
  s.sub(Complex(0, 2));
  ExpectComplex(s, 4, 3);
  s.multiply_by(Float(2));
  ExpectComplex(s, 8, 6);
}

TEST(Enumerations, ValuesAndBitOperators) {
  using namespace Sgl::e;
  // Comparing with an enumerator also shows that the operators return the enumeration type and not
  // a bare integer.
  EXPECT_EQ(LogState::file | LogState::append, LogState::file_append);
  EXPECT_EQ((LogState::file_append & LogState::append), LogState::append);
  EXPECT_EQ(ComponentType::block | ComponentType::source, ComponentType::mixed);
  EXPECT_EQ(ComponentType::mixed & ComponentType::source, ComponentType::source);
  EXPECT_EQ(LoadCoef_Type::FIR | LoadCoef_Type::complex, LoadCoef_Type::FIR_complex);
  // Two options without a common bit give none, the zero value.
  EXPECT_EQ(GardnerSamplingOptions::OQPSK & GardnerSamplingOptions::use_delay_output,
            GardnerSamplingOptions::none);
  static_assert(std::is_unsigned<std::underlying_type<LogState>::type>::value, "");
  static_assert(std::is_unsigned<std::underlying_type<ComponentType>::type>::value, "");
  // Signed because one of its values is -1, checked below.
  static_assert(std::is_signed<std::underlying_type<DOTmode>::type>::value, "");
  // These numbers are pinned: inserting an enumerator ahead of one of them shifts its value and
  // fails here.
  EXPECT_EQ(static_cast<int>(FileType::FT_flt_no_scaling), 3);
  EXPECT_EQ(static_cast<int>(SampleType::ST_tchar), 11);
  EXPECT_EQ(static_cast<int>(DOTmode::DOT_macro_inactive), -1);
  EXPECT_EQ(static_cast<int>(AM_MutedState::MUTED_INACTIVE), -1);
  EXPECT_EQ(static_cast<int>(PSK_type::pi4_QPSK), 6);
  EXPECT_EQ(static_cast<int>(LogMode::Error), 5);
}

TEST(Constants, Values) {
  EXPECT_EQ(Sgl::M_PIx2, 6.2831855f);
  EXPECT_EQ(Sgl::M_PIx1, static_cast<float>(M_PI));
  EXPECT_EQ(Sgl::M_SQRT1_2_f, static_cast<float>(M_SQRT1_2));
  EXPECT_EQ(Sgl::M_LN10_f, static_cast<float>(M_LN10));
  // The long double constants carry the precision of a double: the expected value is a double
  // literal, widened. A more precise pi would fail wherever long double is wider than double.
  EXPECT_EQ(Sgl::M_PIx1_prec, static_cast<long double>(3.141592653589793));
  EXPECT_EQ(Sgl::M_PIx2_prec, 2 * static_cast<long double>(3.141592653589793));
  // The largest index lies one below FO_TheOnlyOutput, so that marker cannot be mistaken for an
  // index.
  EXPECT_EQ(Sgl::MaxOutputIndex, 0xFFFFFFFDu);
  EXPECT_EQ(Sgl::FO_TheOnlyOutput, 0xFFFFFFFEu);
  EXPECT_EQ(Sgl::CallbackID_signal_stop, 0x02FFFFFFu);
  EXPECT_EQ(MAX_NO_OF_SIGNAL_ACTIVATED_CLOCKS, 100);
  EXPECT_EQ(Sgl_FILE_READING_NOT_STARTED, 0xFFFFFFFFu);
  EXPECT_EQ(Sgl::File_buffer_size, 8192ul);
  EXPECT_EQ(Sgl::TAPE_header_LEN, 1388ul);
}

}  // namespace
