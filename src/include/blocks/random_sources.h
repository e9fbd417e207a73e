// Random sources: uniform noise, random bits and linear-feedback shift registers, all drawing
// from the C library's generator, which the first of them seeds once per process.
#pragma once

#include <cstdint>
#include <vector>

#include "Sgl_types.h"
#include "core/component.h"

namespace Sgl {

// Seeds the C library's generator once per process from the calendar time and draws uniform
// and approximately normal numbers from it. Every draw is scaled by 1/2^31.
class Randomization {
 public:
  Randomization();
  virtual ~Randomization() = default;

  // Seeds when not seeded yet, or always when forced.
  void InitRandGenerator(bool forced);
  // Uniform in [0, 1].
  Sgl::Float randu();
  void randu(unsigned len, Sgl::Float_ptr buffer);
  // Sum of twelve uniform draws minus 6: mean 0, variance 1, within [-6, 6].
  Sgl::Float randn();
  void randn(unsigned len, Sgl::Float_ptr buffer);

 private:
  static bool Initialized;
};

namespace u {

// Uniform noise in [0, 1] on one line, or on two independent lines (complex noise).
class Rand final : public Sgl::Source, public Sgl::Randomization {
 public:
  explicit Rand(Sgl::Clock_ptr ParentClock);
  Rand(Sgl::Clock_ptr ParentClock, bool IsComplex);
  ~Rand() override;

 private:
  void Init(Sgl::Clock_ptr ParentClock);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

// Emits L_value or U_value with probability one half each.
class BinRand final : public Sgl::Source, public Sgl::Randomization {
 public:
  BinRand(Sgl::Clock_ptr ParentClock, Sgl::Float L_value_in, Sgl::Float U_value_in);
  ~BinRand() override;

 private:
  Sgl::Float L_value;
  Sgl::Float U_value;

  void Init(Sgl::Clock_ptr ParentClock, Sgl::Float L_value_in, Sgl::Float U_value_in);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

// Fibonacci shift register of reg_length stages: the bit of the last stage is emitted as
// L_value (0) or U_value (1), and the XOR of the tapped stages enters stage 1, so the output
// follows x[n] = XOR over the taps t of x[n - t]. Taps are stage numbers 1 .. reg_length;
// state (reg_length flags for stages 1 .. reg_length) may be null for a random non-zero start.
class LFSR final : public Sgl::Source, public Sgl::Randomization {
 public:
  LFSR(Sgl::Clock_ptr ParentClock, unsigned reg_length, unsigned no_of_taps, unsigned* taps_idx,
       bool* state, Sgl::Float L_value_in, Sgl::Float U_value_in);
  ~LFSR() override;

 private:
  Sgl::Float L_value;
  Sgl::Float U_value;
  uint32_t reg_len;
  uint32_t taps_no;
  std::vector<uint32_t> taps;
  uint32_t buffer_size;
  std::vector<uint64_t> buffer;
  uint64_t buffer_MSB_mask;
  uint64_t ULL_MSB;

  void Init(Sgl::Clock_ptr ParentClock, unsigned reg_length, unsigned no_of_taps,
            unsigned* taps_idx, bool* state, Sgl::Float L_value_in, Sgl::Float U_value_in);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
  // Installed for a refused configuration: a constant stream of 0 bits.
  static bool OutputExecute_refused(OUTPUT_EXECUTE_ARGS);
};

// Predicts each received bit from the previous ones with the taps of an LFSR and emits U_value
// where the received bit breaks the recurrence, L_value elsewhere.
class LFSR_tester final : public Sgl::Block, public Sgl::Randomization {
 public:
  LFSR_tester(unsigned reg_length, unsigned no_of_taps, unsigned* taps_idx, Sgl::Float L_value_in,
              Sgl::Float U_value_in);
  ~LFSR_tester() override;

 private:
  Sgl::Float L_value;
  Sgl::Float U_value;
  uint32_t reg_len;
  uint32_t taps_no;
  std::vector<uint32_t> taps;
  uint32_t buffer_size;
  std::vector<uint64_t> buffer;
  uint64_t ULL_MSB;
  uint64_t buffer_MSB_mask;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  // Installed for a refused configuration: flags nothing.
  static void InputExecute_refused(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
