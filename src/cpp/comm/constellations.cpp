// Constellations, symbol mapper and symbol demapper.
#include "comm/constellations.h"

#include <cmath>

#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace {

// Symbol numbers are 32-bit and one bit line per bit: wider symbols cannot be numbered.
const unsigned int kMaxBitsPerSymbol = 31;

// Rotates every point by (cos phi, sin phi), the factor rounded to single precision first.
void Rotate(Sgl::Complex_vector& points, Sgl::Float phi) {
  const Sgl::Complex factor(std::cos(static_cast<double>(phi)), std::sin(static_cast<double>(phi)));
  for (auto& point : points) point = point * factor;
}

}  // namespace

// Returns the number of points implied by the bit count, which does not prove that the
// constellation was filled: apart from the bit count that is too large, which returns 0, the
// refused cases return M and leave the vector as it was. Callers have to compare its size, as
// IsUsable does.
uint32_t getConstellation(Sgl::Complex_vector& constellation, Sgl::e::ModulationType type,
                          const Sgl::Float& constellation_phase_offset,
                          const unsigned int& bits_per_symbol, bool& is_real) {
  // Stays true on every refused path as well, so the blocks below then get a single real line.
  is_real = true;
  // Comes before the power so that M fits into 32 bits; the largest accepted count, 31, gives
  // 2147483648.
  if (bits_per_symbol > kMaxBitsPerSymbol) {
    Sgl::LogError("getConstellation") << "Unsupported bits_per_symbol value " << bits_per_symbol
                                      << " (at most " << kMaxBitsPerSymbol << ")" << std::endl;
    return 0;
  }
  const uint32_t M =
      static_cast<uint32_t>(std::llround(std::pow(2.0, static_cast<double>(bits_per_symbol))));
  // Two values a point.
  if (!Sgl::kit::TableFits("getConstellation", "constellation", 2 * uint64_t{M},
                           "constellation left unchanged"))
    return M;
  const Sgl::Float phi = constellation_phase_offset;
  const bool zero_offset = phi == 0.0f;  // false for NaN

  switch (type) {
    case Sgl::e::ModulationType::PSK: {
      constellation.resize(M);
      const Sgl::Float Mf = static_cast<Sgl::Float>(M);
      for (uint32_t n = 0; n < M; ++n) {
        // Symbol n sits at angle step n ^ (n >> 1), not at step n. With M = 4 the symbols 0, 1, 2,
        // 3 take the steps 0, 1, 3, 2, which without an offset are 0, 90, 270 and 180 degrees.
        const uint32_t g = n ^ (n >> 1);
        const Sgl::Float step = static_cast<Sgl::Float>(g) * Sgl::M_PIx2;
        const Sgl::Float theta = phi + step / Mf;
        constellation[n] = Sgl::Complex(std::cos(static_cast<double>(theta)),
                                        std::sin(static_cast<double>(theta)));
      }
      // The two points are then 1 and -1. The sine of the rounded angle leaves a tiny imaginary
      // part in the second one, which is ignored by treating the set as real. Any other M or a
      // phase offset needs both parts.
      is_real = M == 2 && zero_offset;
      break;
    }
    case Sgl::e::ModulationType::ASK: {
      // One amplitude alone would divide by zero.
      if (M < 2) {
        Sgl::LogError("getConstellation")
            << "Unsupported modulation ASK bits_per_symbol value " << bits_per_symbol << std::endl;
        return M;
      }
      constellation.resize(M);
      // Amplitudes are evenly spaced from 0 to 1 in plain symbol order: M = 4 gives 0, 1/3, 2/3
      // and 1.
      const Sgl::Float top = static_cast<Sgl::Float>(M - 1);
      for (uint32_t n = 0; n < M; ++n)
        constellation[n] = Sgl::Complex(static_cast<Sgl::Float>(n) / top, 0.0f);
      if (!zero_offset) {
        // Any offset other than zero makes the set complex, even one that would leave the points
        // on the real axis.
        Rotate(constellation, phi);
        is_real = false;
      }
      break;
    }
    case Sgl::e::ModulationType::QAM: {
      // The bits are split evenly between the two axes, so an odd count has no square grid.
      if (bits_per_symbol % 2 != 0) {
        Sgl::LogError("getConstellation")
            << "Unsupported modulation QAM bits_per_symbol value " << bits_per_symbol << std::endl;
        return M;
      }
      const unsigned int h = bits_per_symbol / 2;
      uint32_t mask = 0;
      // Builds h low one-bits: for h = 2 the mask goes 1, 3.
      for (unsigned int k = 0; k < h; ++k) mask = 2 * mask + 1;
      // Centres the grid on zero. With M = 16, c is 1.5 and each axis has the values -1.5, -0.5,
      // 0.5 and 1.5; the spacing stays 1 for every M, so the power grows with M.
      const Sgl::Float c = (std::sqrt(static_cast<Sgl::Float>(M)) - 1.0f) / 2.0f;
      constellation.resize(M);
      for (uint32_t n = 0; n < M; ++n) {
        // The low half of g selects the real part and the high half the imaginary part. For M = 16
        // and n = 7, g is 4, so i = 0 and q = 1, which is the point (-1.5, -0.5).
        const uint32_t g = n ^ (n >> 1);
        const uint32_t i = g & mask;
        const uint32_t q = (g >> h) & mask;
        constellation[n] =
            Sgl::Complex(static_cast<Sgl::Float>(i) - c, static_cast<Sgl::Float>(q) - c);
      }
      if (!zero_offset) Rotate(constellation, phi);
      is_real = false;
      break;
    }
    default: Sgl::LogError("getConstellation") << "Unsupported modulation type" << std::endl; break;
  }
  return M;
}

namespace Sgl {
namespace u {

namespace {

// A constellation the blocks can index by every symbol number of their bit lines.
bool IsUsable(const Sgl::Complex_vector& constellation, uint32_t bits_per_symbol) {
  // The bit count is tested first, since a shift by the width of size_t or more is undefined. The
  // size test then rejects a vector that getConstellation left empty.
  return bits_per_symbol <= kMaxBitsPerSymbol &&
         constellation.size() == (static_cast<size_t>(1) << bits_per_symbol);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SymbolMapper

SymbolMapper::SymbolMapper(Sgl::e::ModulationType type, const unsigned int& bits_per_symbol_in,
                           const Sgl::Float& constellation_phase_offset)
    : Type(type), is_output_real(false), bits_per_symbol(bits_per_symbol_in) {
  SetName("Symbol Mapper", false);
  // Too many bit lines: one line and no constellation.
  const bool fits = kit::LinesFit("Sgl::u::SymbolMapper::SymbolMapper", bits_per_symbol, 1);
  // The member is changed, not just a local value, because the lines, the bit buffer and the input
  // routine all use it.
  if (!fits) bits_per_symbol = 1;
  input_bits.assign(bits_per_symbol, 0);
  if (fits)
    getConstellation(current_constellation, Type, constellation_phase_offset, bits_per_symbol,
                     is_output_real);

  // The constellation must be known by now, as is_output_real decides between one output and a
  // pair. If it was skipped the flag is still false and the block has two outputs.
  Sgl::Component::SetNoOfOutputs(is_output_real ? 1 : 2, true);
  SetNoOfInputs(bits_per_symbol, false);
  kit::DefineOutputs(*this, kit::Channel("out", !is_output_real));
  kit::PortList inputs;
  kit::AddNumbered(inputs, "in", bits_per_symbol, false, false);
  kit::AddAll(inputs, "in", bits_per_symbol);
  kit::DefineInputs(*this, inputs);
  IsMultiClock = false;
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  Execute_ptr = IsUsable(current_constellation, bits_per_symbol) ? InputExecute_bits
                                                                 : InputExecute_no_constellation;
}

SymbolMapper::~SymbolMapper() {}

void SymbolMapper::InputExecute_bits(INPUT_EXECUTE_ARGS) {
  SymbolMapper* self = static_cast<SymbolMapper*>(block);
  // A soft threshold: everything from 0.5 up is a one, and NaN counts as zero.
  self->input_bits[InputNo] = value >= 0.5f ? 1 : 0;
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  uint32_t s = 0;
  for (uint32_t k = self->bits_per_symbol; k-- > 0;) s = 2 * s + self->input_bits[k];
  const Sgl::Complex& point = self->current_constellation[s];
  if (self->NoOfOutputs == 2)
    self->EmitPair(point);
  else
    self->EmitSample(0, point.re);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

void SymbolMapper::InputExecute_no_constellation(INPUT_EXECUTE_ARGS) {
  SymbolMapper* self = static_cast<SymbolMapper*>(block);
  // Still waits for a full set of bits, so the zeros come at the same rate as symbols would.
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
}

// ---------------------------------------------------------------------------------------------
// SymbolDemapper

SymbolDemapper::SymbolDemapper(Sgl::e::ModulationType type, const unsigned int& bits_per_symbol_in,
                               const Sgl::Float& constellation_phase_offset)
    : Type(type), input(0.0f, 0.0f), is_input_real(false), bits_per_symbol(bits_per_symbol_in) {
  SetName("Symbol Demapper", false);
  // Too many bit lines: one line and no constellation.
  const bool fits = kit::LinesFit("Sgl::u::SymbolDemapper::SymbolDemapper", bits_per_symbol, 1);
  if (!fits) bits_per_symbol = 1;
  if (fits)
    getConstellation(current_constellation, Type, constellation_phase_offset, bits_per_symbol,
                     is_input_real);
  Sgl::Component::SetNoOfOutputs(bits_per_symbol, true);
  // Mirrors the mapper: a real constellation arrives on one line, any other as a pair.
  SetNoOfInputs(is_input_real ? 1 : 2, false);
  kit::PortList outputs;
  kit::AddNumbered(outputs, "out", bits_per_symbol, false, false);
  kit::AddAll(outputs, "out", bits_per_symbol);
  kit::DefineOutputs(*this, outputs);
  kit::DefineInputs(*this, kit::Channel("in", !is_input_real));
  IsMultiClock = false;
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  Execute_ptr = IsUsable(current_constellation, bits_per_symbol) ? InputExecute_constellation
                                                                 : InputExecute_no_constellation;
}

SymbolDemapper::~SymbolDemapper() {}

void SymbolDemapper::InputExecute_constellation(INPUT_EXECUTE_ARGS) {
  SymbolDemapper* self = static_cast<SymbolDemapper*>(block);
  // Nothing is decided until the whole sample is there, so the search runs once per symbol and not
  // once per line.
  if (!kit::TakePairLine(self->input.re, self->input.im, self->NoOfInputsProcessed,
                         self->NoOfInputs, InputNo, value, self->InitialNoOfInputsProcessed))
    return;

  const Sgl::Complex_vector& points = self->current_constellation;
  const Sgl::Complex x = self->input;
  // The squared distance orders the points like the distance itself and saves a square root per
  // point.
  auto distance = [&x](const Sgl::Complex& p) {
    const Sgl::Float dr = p.re - x.re;
    const Sgl::Float di = p.im - x.im;
    return dr * dr + di * di;
  };
  // A strict test keeps the lower number on ties and never picks a NaN distance.
  uint32_t best = 0;
  // Point 0 exists, because this routine is chosen only for a constellation of exactly
  // 2^bits_per_symbol points. If the sample is NaN no later comparison succeeds, and the result is
  // symbol 0.
  Sgl::Float best_distance = distance(points[0]);
  const uint32_t M = static_cast<uint32_t>(points.size());
  for (uint32_t n = 1; n < M; ++n) {
    const Sgl::Float d = distance(points[n]);
    if (d < best_distance) {
      best_distance = d;
      best = n;
    }
  }
  for (uint32_t k = 0; k < self->bits_per_symbol; ++k)
    self->EmitSample(k, ((best >> k) & 1u) != 0 ? 1.0f : 0.0f);
}

void SymbolDemapper::InputExecute_no_constellation(INPUT_EXECUTE_ARGS) {
  SymbolDemapper* self = static_cast<SymbolDemapper*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
}

}  // namespace u
}  // namespace Sgl
