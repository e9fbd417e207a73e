// Complex-number operators (magnitude, conjugate, angle, differential product, polar and
// Cartesian conversions) and the decision blocks maximum and quantizer.
#pragma once

#include <cstdint>
#include <vector>

#include "Sgl_types.h"
#include "core/component.h"

namespace Sgl {
namespace u {

// Magnitude of a complex pair, or absolute value of one real line.
class ABS final : public Sgl::Block {
 public:
  explicit ABS(bool IsInputComplex);
  ~ABS() override;

 private:
  Sgl::Complex in_value;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Complex conjugate; each line is forwarded the moment it arrives.
class Conjugation final : public Sgl::Block {
 public:
  Conjugation();
  ~Conjugation() override;

 private:
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Argument of a complex pair, in radians.
class Angle final : public Sgl::Block {
 public:
  Angle();
  ~Angle() override;

 private:
  Sgl::Complex in_value;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// x(n) * conj(x(n-1)): a differential phase detector; x(-1) = 0.
class CMPO final : public Sgl::Block {
 public:
  CMPO();
  ~CMPO() override;

 private:
  Sgl::Complex last_value;
  Sgl::Complex in_value;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Cartesian to polar: magnitude on line 0, angle in radians on line 1.
class CCPC final : public Sgl::Block {
 public:
  CCPC();
  ~CCPC() override;

 private:
  Sgl::Complex in_value;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Polar (magnitude, angle in radians) to Cartesian; either input may be constant.
class PCCC final : public Sgl::Block {
 public:
  PCCC();
  ~PCCC() override;

 private:
  Sgl::Float in_value_abs;
  Sgl::Float in_value_phase;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// The largest of N real inputs per cycle and the 1-based number of the input that held it;
// among equal values the first to arrive wins.
class Maximum final : public Sgl::Block {
 public:
  explicit Maximum(unsigned NumberOfInputs);
  ~Maximum() override;

 private:
  Sgl::Float temp_max;
  uint32_t max_ind;
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// One-bit quantizer: L_value at or below the threshold, U_value above it (NaN included).
class Quantizer final : public Sgl::Block {
 public:
  Quantizer(Sgl::Float threshold, Sgl::Float L_value, Sgl::Float U_value);
  ~Quantizer() override;

 private:
  uint32_t B;
  Sgl::Float_vector thresholds;
  Sgl::Float_vector q_levels;
  Sgl::Float output_val;
  static void InputExecute_1bit(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
