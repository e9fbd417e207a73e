// PSK encoder and decoder.
#include "comm/psk_coding.h"

#include <cmath>

#include "Sgl_logstream.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

namespace {

// A bit sample is a 1 above the half way level; 0.5 itself and NaN are 0.
inline bool IsOne(Sgl::Float value) { return value > 0.5f; }

// Maps a bit to its antipodal level: 1 to +1 and 0 to -1.
inline Sgl::Float Sign(bool one) { return one ? 1.0f : -1.0f; }

// Both constructors use this as a gate and replace an unlisted type by BPSK, so the default branch
// of their handler switches stands for BPSK alone.
bool IsSupported(Sgl::e::PSK_type type) {
  switch (type) {
    case Sgl::e::PSK_type::BPSK:
    case Sgl::e::PSK_type::DEBPSK:
    case Sgl::e::PSK_type::DBPSK:
    case Sgl::e::PSK_type::QPSK_A:
    case Sgl::e::PSK_type::QPSK_B: return true;
    default: return false;
  }
}

// Decides between one and two bit lines per symbol.
bool IsQPSK(Sgl::e::PSK_type type) {
  return type == Sgl::e::PSK_type::QPSK_A || type == Sgl::e::PSK_type::QPSK_B;
}

// The four-point PSK constellation with zero offset, by symbol number ("in1" least significant).
const Sgl::Float kQPSK_A_re[4] = {1.0f, 0.0f, 0.0f, -1.0f};
// Around the circle the symbols run 0, 1, 3, 2, so neighbouring points differ in one bit.
// Mistaking a point for its neighbour costs a single bit error. The decoder's decisions must stay
// in step with these tables.
const Sgl::Float kQPSK_A_im[4] = {0.0f, 1.0f, -1.0f, 0.0f};

}  // namespace

// ---------------------------------------------------------------------------------------------
// PSKencoder

PSKencoder::PSKencoder(Sgl::e::PSK_type type)
    : Type(type), State_re(1), State_im(0), tmp_re(0), tmp_im(0), symbol_index(0) {
  SetName("PSK encoder", false);
  if (!IsSupported(Type)) {
    Sgl::LogError("Sgl::u::PSKencoder::PSKencoder")
        << "Unsupported modulation type, falling back to BPSK" << std::endl;
    // Replaced before the line count is taken, so ports and handler agree with the type in use.
    Type = Sgl::e::PSK_type::BPSK;
  }
  const unsigned bit_lines = IsQPSK(Type) ? 2 : 1;
  Sgl::Component::SetNoOfOutputs(2, true);
  SetNoOfInputs(bit_lines, false);
  kit::DefineOutputs(*this, kit::Channel("out", true));
  kit::PortList inputs;
  kit::AddAll(inputs, "in", bit_lines);
  kit::AddNumbered(inputs, "in", bit_lines, false, false);
  kit::DefineInputs(*this, inputs);
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  // Both differential types are encoded alike; they differ in how the decoder compares symbols.
  switch (Type) {
    case Sgl::e::PSK_type::DEBPSK:
    case Sgl::e::PSK_type::DBPSK: Execute_ptr = InputExecute_DBPSK; break;
    case Sgl::e::PSK_type::QPSK_A: Execute_ptr = InputExecute_QPSK_A; break;
    case Sgl::e::PSK_type::QPSK_B: Execute_ptr = InputExecute_QPSK_B; break;
    default: Execute_ptr = InputExecute_BPSK; break;
  }
}

PSKencoder::~PSKencoder() {}

void PSKencoder::InputExecute_BPSK(INPUT_EXECUTE_ARGS) {
  PSKencoder* self = static_cast<PSKencoder*>(block);
  // There is a single bit line, so each arrival makes a symbol at once, and no count of inputs is
  // needed.
  self->EmitPair(Sgl::Complex(Sign(IsOne(value)), 0.0f));
}

void PSKencoder::InputExecute_DBPSK(INPUT_EXECUTE_ARGS) {
  PSKencoder* self = static_cast<PSKencoder*>(block);
  self->tmp_re = IsOne(value) ? 1 : -1;
  // State_re holds the last sign sent. A 1 keeps it and a 0 flips it: from the initial +1 the bits
  // 1, 0, 0, 1 give +1, -1, +1, +1.
  self->State_re *= self->tmp_re;
  self->EmitPair(Sgl::Complex(Sign(self->State_re > 0), 0.0f));
}

void PSKencoder::InputExecute_QPSK_A(INPUT_EXECUTE_ARGS) {
  PSKencoder* self = static_cast<PSKencoder*>(block);
  // Each line owns one bit of the symbol number, so a line that arrives twice in one set
  // overwrites its bit instead of pushing the number past the table.
  const int32_t bit = InputNo == 0 ? 1 : 2;
  if (IsOne(value))
    self->symbol_index |= bit;
  else
    self->symbol_index &= ~bit;
  // The symbol is held back until both bits are in, because neither output part can be told from
  // one bit alone.
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  const int32_t s = self->symbol_index & 3;
  // With "in1" at 1 and "in2" at 0 the symbol number is 1 and the point sent is (0, 1).
  self->EmitPair(Sgl::Complex(kQPSK_A_re[s], kQPSK_A_im[s]));
  self->symbol_index = 0;
}

void PSKencoder::InputExecute_QPSK_B(INPUT_EXECUTE_ARGS) {
  PSKencoder* self = static_cast<PSKencoder*>(block);
  self->EmitSample(InputNo == 0 ? 0u : 1u, Sign(IsOne(value)));
}

// ---------------------------------------------------------------------------------------------
// PSKdecoder

PSKdecoder::PSKdecoder(Sgl::e::PSK_type type)
    : Type(type),
      State_re(1),
      State_im(0),
      f_State_re(1.0f),
      f_State_im(0.0f),
      f_tmp_re(0.0f),
      f_tmp_im(0.0f),
      i_tmp_re(0),
      i_tmp_im(0) {
  SetName("PSK decoder", false);
  if (!IsSupported(Type)) {
    Sgl::LogError("Sgl::u::PSKdecoder::PSKdecoder")
        << "Unsupported modulation type, falling back to BPSK" << std::endl;
    Type = Sgl::e::PSK_type::BPSK;
  }
  // The number of output lines mirrors the encoder's input lines, while the received symbol takes
  // two lines for every type.
  const unsigned bit_lines = IsQPSK(Type) ? 2 : 1;
  Sgl::Component::SetNoOfOutputs(bit_lines, true);
  SetNoOfInputs(2, false);
  // The bit outputs count from 0.
  kit::PortList outputs;
  kit::AddAll(outputs, "out", bit_lines);
  for (unsigned k = 0; k < bit_lines; ++k) outputs.push_back({kit::Numbered("out", k), k, 1});
  kit::DefineOutputs(*this, outputs);
  kit::DefineInputs(*this, kit::Channel("in", true));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  // Here the differential types part: DEBPSK compares hard sign decisions, DBPSK compares the
  // received complex values.
  switch (Type) {
    case Sgl::e::PSK_type::DEBPSK: Execute_ptr = InputExecute_DEBPSK; break;
    case Sgl::e::PSK_type::DBPSK: Execute_ptr = InputExecute_DBPSK; break;
    case Sgl::e::PSK_type::QPSK_A: Execute_ptr = InputExecute_QPSK_A; break;
    case Sgl::e::PSK_type::QPSK_B: Execute_ptr = InputExecute_QPSK_B; break;
    default: Execute_ptr = InputExecute_BPSK; break;
  }
}

PSKdecoder::~PSKdecoder() {}

namespace {
inline Sgl::Float Bit(bool one) { return one ? 1.0f : 0.0f; }
}  // namespace

void PSKdecoder::InputExecute_BPSK(INPUT_EXECUTE_ARGS) {
  // The real part alone carries the bit; the imaginary line is accepted and ignored.
  if (InputNo != 0) return;
  PSKdecoder* self = static_cast<PSKdecoder*>(block);
  self->EmitSample(0, Bit(value > 0.0f));
}

void PSKdecoder::InputExecute_DEBPSK(INPUT_EXECUTE_ARGS) {
  if (InputNo != 0) return;
  PSKdecoder* self = static_cast<PSKdecoder*>(block);
  // A value of exactly 0, or NaN, counts as -1.
  self->i_tmp_re = value > 0.0f ? 1 : -1;
  // Equal signs in succession decode to 1, a change to 0. The signs +, -, +, + after the initial
  // +1 return the encoder's bits 1, 0, 0, 1.
  self->EmitSample(0, Bit(self->State_re * self->i_tmp_re > 0));
  // The new sign is stored after the comparison; stored earlier, it would be compared with itself
  // and give 1 each time.
  self->State_re = self->i_tmp_re;
}

void PSKdecoder::InputExecute_DBPSK(INPUT_EXECUTE_ARGS) {
  PSKdecoder* self = static_cast<PSKdecoder*>(block);
  // Both parts are needed, since the comparison below uses the full phase of the symbol.
  if (!kit::TakePairLine(self->f_tmp_re, self->f_tmp_im, self->NoOfInputsProcessed,
                         self->NoOfInputs, InputNo, value, self->InitialNoOfInputsProcessed))
    return;
  // Real part of the current symbol times the conjugate of the previous one.
  const Sgl::Float c = self->f_tmp_re * self->f_State_re + self->f_tmp_im * self->f_State_im;
  // Positive means that the phase moved by less than 90 degrees since the previous symbol. A
  // rotation common to both symbols cancels out: (0, 1) followed by (0, -1) gives -1 and so the
  // bit 0. The first symbol is compared with (1, 0).
  self->EmitSample(0, Bit(c > 0.0f));
  // The raw values are kept as the next reference, without a decision or scaling.
  self->f_State_re = self->f_tmp_re;
  self->f_State_im = self->f_tmp_im;
}

void PSKdecoder::InputExecute_QPSK_A(INPUT_EXECUTE_ARGS) {
  PSKdecoder* self = static_cast<PSKdecoder*>(block);
  if (!kit::TakePairLine(self->f_tmp_re, self->f_tmp_im, self->NoOfInputsProcessed,
                         self->NoOfInputs, InputNo, value, self->InitialNoOfInputsProcessed))
    return;
  const Sgl::Float re = self->f_tmp_re;
  const Sgl::Float im = self->f_tmp_im;
  // Symbols 0 (+re), 3 (-re), 1 (+im), 2 (-im); a NaN magnitude falls to the imaginary test.
  bool bit0, bit1;
  // The larger magnitude picks the nearest axis, and a tie goes to the real one. (-0.8, 0.3) gives
  // both bits 1, symbol 3; (0.5, -0.9) goes to the imaginary branch and gives bits 0 and 1, symbol
  // 2.
  if (std::fabs(re) >= std::fabs(im)) {
    bit0 = bit1 = !(re >= 0.0f);
  } else {
    const bool positive = im >= 0.0f;
    bit0 = positive;
    bit1 = !positive;
  }
  // Output 0 is the low bit of the symbol number, matching "in1" of the encoder.
  self->EmitSample(0, Bit(bit0));
  self->EmitSample(1, Bit(bit1));
}

void PSKdecoder::InputExecute_QPSK_B(INPUT_EXECUTE_ARGS) {
  PSKdecoder* self = static_cast<PSKdecoder*>(block);
  // Undoes the encoder line by line: each part's sign gives its own bit at once, and a level of
  // exactly 0 gives 0.
  self->EmitSample(InputNo == 0 ? 0u : 1u, Bit(value > 0.0f));
}

}  // namespace u
}  // namespace Sgl
