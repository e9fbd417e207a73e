// Noise, random-bit and shift-register sources, and the shift-register tester.
#include "blocks/random_sources.h"

#include <cstdlib>
#include <ctime>

#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {

// Every draw is scaled by 2^31, not by RAND_MAX + 1: stored sequences rely on it.
static constexpr Sgl::Float kRandScale = 2147483648.0f;
// Draws up to this value count as the lower half (0 bit): 2^30 - 1 of the 2^31 values.
static constexpr int kLowerHalfLimit = 0x3FFFFFFE;

// Shared by all instances, so constructing further objects does not restart the random sequence.
bool Randomization::Initialized = false;

Randomization::Randomization() { InitRandGenerator(false); }

// Without forced, only the first call seeds. The seed is the current time, usually counted in
// whole seconds, so forced calls within the same second restart the same sequence. std::rand has
// one global state, hence reseeding here affects every user of it.
void Randomization::InitRandGenerator(bool forced) {
  if (Initialized && !forced) return;
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  Initialized = true;
}

Sgl::Float Randomization::randu() { return static_cast<Sgl::Float>(std::rand()) / kRandScale; }

// A null buffer is accepted when len is 0, as nothing is written then. The refusal happens before
// any draw, so it does not advance the shared random sequence.
void Randomization::randu(unsigned len, Sgl::Float_ptr buffer) {
  if (buffer == nullptr && len > 0) {
    Sgl::LogError("Sgl::Randomization::randu") << "buffer == NULL - nothing drawn" << std::endl;
    return;
  }
  for (unsigned i = 0; i < len; ++i) buffer[i] = static_cast<Sgl::Float>(std::rand()) / kRandScale;
}

// Approximates a normal variable by a sum of twelve uniform draws. If RAND_MAX is 2^31 - 1, each
// scaled draw has mean 1/2 and variance 1/12, so the sum has mean 6 and variance 1, and
// subtracting 6 centres it. Results stay within -6 to 6, so there are no tails beyond that.
Sgl::Float Randomization::randn() {
  Sgl::Float x = static_cast<Sgl::Float>(std::rand());
  for (int k = 0; k < 11; ++k) x = static_cast<Sgl::Float>(std::rand()) + x;
  return x / kRandScale - 6;
}

void Randomization::randn(unsigned len, Sgl::Float_ptr buffer) {
  if (buffer == nullptr && len > 0) {
    Sgl::LogError("Sgl::Randomization::randn") << "buffer == NULL - nothing drawn" << std::endl;
    return;
  }
  for (unsigned i = 0; i < len; ++i) buffer[i] = randn();
}

namespace u {

// ---------------------------------------------------------------------------------------------
// Rand, BinRand

Rand::Rand(Sgl::Clock_ptr ParentClock) {
  SetName("rand", false);
  Sgl::Source::SetNoOfOutputs(1);
  kit::DefineOutputs(*this, kit::Channel("out", false));
  IsMultiClock = false;
  Init(ParentClock);
  OutputExecute_ptr = OutputExecute;
}

Rand::Rand(Sgl::Clock_ptr ParentClock, bool IsComplex) {
  SetName("rand", false);
  Sgl::Source::SetNoOfOutputs(IsComplex ? 2 : 1);
  if (IsComplex) {
    kit::DefineOutputs(*this, kit::Channel("out", true));
  } else {
    kit::DefineOutputs(*this, kit::Channel("out", false));
  }
  IsMultiClock = false;
  Init(ParentClock);
  OutputExecute_ptr = OutputExecute;
}

Rand::~Rand() = default;

void Rand::Init(Sgl::Clock_ptr ParentClock) { RegisterOutputClock(ParentClock, 0); }

bool Rand::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  Rand* self = static_cast<Rand*>(source);
  // The real part is drawn before the imaginary part. A complex source uses two values of the
  // shared sequence per tick, so changing the order or number of draws changes what every later
  // draw returns.
  self->EmitSample(0, static_cast<Sgl::Float>(std::rand()) / kRandScale);
  if (self->NoOfOutputs == 2)
    self->EmitSample(1, static_cast<Sgl::Float>(std::rand()) / kRandScale);
  return true;
}

BinRand::BinRand(Sgl::Clock_ptr ParentClock, Sgl::Float L_value_in, Sgl::Float U_value_in) {
  SetName("binrand", false);
  Sgl::Source::SetNoOfOutputs(1);
  DefineOutput("out", 0u);
  IsMultiClock = false;
  Init(ParentClock, L_value_in, U_value_in);
  OutputExecute_ptr = OutputExecute;
}

BinRand::~BinRand() = default;

void BinRand::Init(Sgl::Clock_ptr ParentClock, Sgl::Float L_value_in, Sgl::Float U_value_in) {
  RegisterOutputClock(ParentClock, 0);
  L_value = L_value_in;
  U_value = U_value_in;
}

bool BinRand::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  BinRand* self = static_cast<BinRand*>(source);
  // The limit is inclusive: a draw of 0x3FFFFFFE gives L_value and 0x3FFFFFFF gives U_value.
  self->EmitSample(0, std::rand() <= kLowerHalfLimit ? self->L_value : self->U_value);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Shift register shared by the LFSR and its tester. Stages 1 .. reg_len; stage s sits at
// distance d = reg_len - s from the last stage, which is bit 0 of the last word.

namespace {

// A configuration both classes refuse: no stages, a missing tap table, or a tap outside the
// register (it would index outside the words).
bool ValidRegister(const char* where, unsigned reg_length, unsigned no_of_taps,
                   const unsigned* taps_idx) {
  if (reg_length == 0) {
    Sgl::LogError(where) << "reg_length == 0 - the register needs at least one stage" << std::endl;
    return false;
  }
  if (no_of_taps > 0 && taps_idx == nullptr) {
    Sgl::LogError(where) << "taps_idx == NULL for " << no_of_taps << " taps" << std::endl;
    return false;
  }
  for (unsigned i = 0; i < no_of_taps; ++i) {
    if (taps_idx[i] < 1 || taps_idx[i] > reg_length) {
      Sgl::LogError(where) << "tap " << taps_idx[i] << " outside the stages 1.." << reg_length
                           << std::endl;
      return false;
    }
  }
  return true;
}

struct RegisterLayout {
  uint32_t buffer_size;
  uint64_t msb_mask;
};

// Stages are packed 64 to a word, with any unused bits at the top of word 0. For reg_len 70 this
// gives 69 / 64 + 1 = 2 words and mask bit 69 % 64 = 5, which is the place of stage 1 in word 0.
// Requires reg_len of at least 1.
inline RegisterLayout Layout(uint32_t reg_len) {
  return {(reg_len - 1) / 64 + 1, uint64_t{1} << ((reg_len - 1) % 64)};
}

// Words are counted from the end because distance 0 lies in the last one. With two words, distance
// 69 reads bit 5 of word 0. The result is masked to 0 or 1 so that callers can XOR it directly.
inline uint64_t StageAtDistance(const uint64_t* words, uint32_t size, uint32_t d) {
  return (words[size - 1 - d / 64] >> (d % 64)) & 1u;
}

// The taps passed here are distances from the last stage, not stage numbers. A tap listed twice
// cancels itself out, and no taps give 0.
inline uint64_t TapsXor(const uint64_t* words, uint32_t size, const uint32_t* taps,
                        uint32_t taps_no) {
  uint64_t f = 0;
  for (uint32_t i = 0; i < taps_no; ++i) f ^= StageAtDistance(words, size, taps[i]);
  return f;
}

// Every stage takes the value of the one before it; stage 1 becomes 0.
inline void ShiftOneStage(uint64_t* words, uint32_t size, uint64_t msb) {
  // Goes from the last word to the first, so that bit 0 of words[w - 1] is still unshifted when it
  // is carried into the top bit of words[w]. The opposite direction would lose the bit crossing
  // the word boundary.
  for (uint32_t w = size - 1; w > 0; --w) {
    words[w] >>= 1;
    if (words[w - 1] & 1u) words[w] |= msb;
  }
  words[0] >>= 1;
}

// Only sets bits and never clears them, so it relies on the buffer having been zeroed beforehand.
inline void SetStage(uint64_t* words, uint32_t size, uint32_t reg_len, uint32_t stage) {
  const uint32_t d = reg_len - stage;
  words[size - 1 - d / 64] |= uint64_t{1} << (d % 64);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LFSR

LFSR::LFSR(Sgl::Clock_ptr ParentClock, unsigned reg_length, unsigned no_of_taps, unsigned* taps_idx,
           bool* state, Sgl::Float L_value_in, Sgl::Float U_value_in)
    : L_value(L_value_in),
      U_value(U_value_in),
      reg_len(0),
      taps_no(0),
      buffer_size(0),
      buffer_MSB_mask(0),
      ULL_MSB(uint64_t{1} << 63) {
  SetName("LFSR", false);
  Sgl::Source::SetNoOfOutputs(1);
  DefineOutput("out", 0u);
  IsMultiClock = false;
  Init(ParentClock, reg_length, no_of_taps, taps_idx, state, L_value_in, U_value_in);
}

LFSR::~LFSR() = default;

void LFSR::Init(Sgl::Clock_ptr ParentClock, unsigned reg_length, unsigned no_of_taps,
                unsigned* taps_idx, bool* state, Sgl::Float L_value_in, Sgl::Float U_value_in) {
  RegisterOutputClock(ParentClock, 0);
  L_value = L_value_in;
  U_value = U_value_in;
  // The clock and levels are already set, so a refused source still emits L_value on every tick.
  // The refused handler is essential here: buffer is empty, and the normal one would index before
  // its start.
  if (!ValidRegister("Sgl::u::LFSR::LFSR", reg_length, no_of_taps, taps_idx)) {
    OutputExecute_ptr = OutputExecute_refused;
    return;
  }
  reg_len = reg_length;
  taps_no = no_of_taps;
  taps.resize(taps_no);
  // Converting to distances once spares a subtraction on each tick. With reg_len 5, tap 5 becomes
  // distance 0 and tap 1 becomes distance 4.
  for (uint32_t i = 0; i < taps_no; ++i) taps[i] = reg_len - taps_idx[i];
  const RegisterLayout layout = Layout(reg_len);
  buffer_size = layout.buffer_size;
  buffer_MSB_mask = layout.msb_mask;
  buffer.assign(buffer_size, 0);
  if (state != nullptr) {
    // The array must hold at least reg_len entries, as its length cannot be checked. Entry 0
    // belongs to stage 1.
    for (uint32_t s = 1; s <= reg_len; ++s)
      if (state[s - 1]) SetStage(buffer.data(), buffer_size, reg_len, s);
  } else {
    bool any_set = false;
    // Filling repeats until at least one stage is set, because an all-zero register would feed
    // back 0 forever and the output would never leave L_value.
    while (!any_set) {
      for (uint32_t s = 1; s <= reg_len; ++s) {
        if (std::rand() <= kLowerHalfLimit) {
          SetStage(buffer.data(), buffer_size, reg_len, s);
          any_set = true;
        }
      }
    }
  }
  OutputExecute_ptr = OutputExecute;
}

bool LFSR::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  LFSR* self = static_cast<LFSR*>(source);
  uint64_t* words = self->buffer.data();
  const uint32_t size = self->buffer_size;
  self->EmitSample(0, (words[size - 1] & 1u) ? self->U_value : self->L_value);
  // Feedback is taken from the register before the shift, and its bit enters stage 1, which the
  // shift has just cleared. With 3 stages, taps 3 and 2, and only stage 2 set (word 010), the
  // output is L_value and the feedback 0 XOR 1 = 1, so the word becomes 001 | 100 = 101.
  const uint64_t f = TapsXor(words, size, self->taps.data(), self->taps_no);
  ShiftOneStage(words, size, self->ULL_MSB);
  if (f) words[0] |= self->buffer_MSB_mask;
  return true;
}

bool LFSR::OutputExecute_refused(OUTPUT_EXECUTE_ARGS) {
  LFSR* self = static_cast<LFSR*>(source);
  self->EmitSample(0, self->L_value);
  return true;
}

// ---------------------------------------------------------------------------------------------
// LFSR_tester

LFSR_tester::LFSR_tester(unsigned reg_length, unsigned no_of_taps, unsigned* taps_idx,
                         Sgl::Float L_value_in, Sgl::Float U_value_in)
    : L_value(L_value_in),
      U_value(U_value_in),
      reg_len(0),
      taps_no(0),
      buffer_size(0),
      ULL_MSB(uint64_t{1} << 63),
      buffer_MSB_mask(0) {
  SetName("LFSR tester", false);
  Sgl::Component::SetNoOfOutputs(1, true);
  DefineOutput("out", 0u);
  SetNoOfInputs(1, false);
  DefineInput("in", 0u);
  IsMultiClock = false;
  if (!ValidRegister("Sgl::u::LFSR_tester::LFSR_tester", reg_length, no_of_taps, taps_idx)) {
    Execute_ptr = InputExecute_refused;
    return;
  }
  reg_len = reg_length;
  taps_no = no_of_taps;
  taps.resize(taps_no);
  for (uint32_t i = 0; i < taps_no; ++i) taps[i] = reg_len - taps_idx[i];
  const RegisterLayout layout = Layout(reg_len);
  buffer_size = layout.buffer_size;
  buffer_MSB_mask = layout.msb_mask;
  buffer.assign(buffer_size, 0);
  Execute_ptr = InputExecute;
}

LFSR_tester::~LFSR_tester() = default;

// The register holds the received bits, so the XOR of the taps predicts the next bit of an LFSR
// with the same length and taps. L_value means the sample matched, U_value that it differed. The
// register starts at zero, so mismatches may show until reg_len samples have filled it.
void LFSR_tester::InputExecute(INPUT_EXECUTE_ARGS) {
  LFSR_tester* self = static_cast<LFSR_tester*>(block);
  uint64_t* words = self->buffer.data();
  const uint32_t size = self->buffer_size;
  uint64_t p = TapsXor(words, size, self->taps.data(), self->taps_no);
  ShiftOneStage(words, size, self->ULL_MSB);
  // The comparison is exact, and any value other than U_value counts as a 0 bit. The received bit
  // is stored, not the predicted one, so a single wrong sample is reported on arrival and again
  // whenever it stands at a tap.
  if (value == self->U_value) {
    words[0] |= self->buffer_MSB_mask;
    p ^= 1u;
  }
  self->EmitSample(0, p ? self->U_value : self->L_value);
}

void LFSR_tester::InputExecute_refused(INPUT_EXECUTE_ARGS) {
  LFSR_tester* self = static_cast<LFSR_tester*>(block);
  self->EmitSample(0, self->L_value);
}

}  // namespace u
}  // namespace Sgl
