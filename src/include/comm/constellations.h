// PSK, ASK and QAM constellations and the blocks that map bit groups onto them and back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/component.h"

// Fills `constellation` with the 2^bits_per_symbol points of `type` (entry n = point of symbol
// number n, Gray-labelled for PSK and QAM), rotated by constellation_phase_offset radians, and
// sets is_real when every point lies on the real axis. Returns the number of points; on an
// unsupported request it logs an error and leaves the constellation unchanged.
uint32_t getConstellation(Sgl::Complex_vector& constellation, Sgl::e::ModulationType type,
                          const Sgl::Float& constellation_phase_offset,
                          const unsigned int& bits_per_symbol, bool& is_real);

namespace Sgl {
namespace u {

// One bit per input line "in1" .. "in<N>" (a sample of at least 0.5 is a 1, "in1" the least
// significant bit); each complete set emits the point of that symbol number on "out" (one line
// for a real constellation, else "out.re" and "out.im").
class SymbolMapper final : public Sgl::Block {
 public:
  SymbolMapper(Sgl::e::ModulationType type, const unsigned int& bits_per_symbol_in,
               const Sgl::Float& constellation_phase_offset = 0.0f);
  ~SymbolMapper() override;

  bool isOutputReal() const { return is_output_real; }
  unsigned int getBitsPerSymbol() const { return bits_per_symbol; }

  static void InputExecute_bits(INPUT_EXECUTE_ARGS);

 private:
  Sgl::e::ModulationType Type;
  bool is_output_real;
  uint32_t bits_per_symbol;
  Sgl::Complex_vector current_constellation;
  std::vector<uint8_t> input_bits;

  // Without a usable constellation every complete set emits zeros.
  static void InputExecute_no_constellation(INPUT_EXECUTE_ARGS);
};

// The nearest constellation point to the sample on "in" (one line for a real constellation,
// else "in.re" and "in.im"), emitted as its symbol number on "out1" .. "out<N>", least
// significant bit first.
class SymbolDemapper final : public Sgl::Block {
 public:
  SymbolDemapper(Sgl::e::ModulationType type, const unsigned int& bits_per_symbol_in,
                 const Sgl::Float& constellation_phase_offset = 0.0f);
  ~SymbolDemapper() override;

  bool isInputReal() const { return is_input_real; }
  unsigned int getBitsPerSymbol() const { return bits_per_symbol; }

  static void InputExecute_constellation(INPUT_EXECUTE_ARGS);

 private:
  Sgl::e::ModulationType Type;
  Sgl::Complex input;
  bool is_input_real;
  uint32_t bits_per_symbol;
  Sgl::Complex_vector current_constellation;

  // Without a usable constellation every complete set decides symbol 0.
  static void InputExecute_no_constellation(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
