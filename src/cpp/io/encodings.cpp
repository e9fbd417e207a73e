// The sample encodings: the row of every sample type, its block encoders and decoders.
#include "encodings.h"

#include <math.h>

namespace Sgl {
namespace codec {

// Assembles the ten bytes by arithmetic, so the result doesn't depend on how the host lays out its
// own long double: eight bytes of mantissa come first, then sign and exponent share the last two.
long double LoadF80(const uint8_t* p) {
  const uint64_t mantissa = LoadU64(p);
  const unsigned sign_exponent = LoadU16(p + 8);
  const int exponent = static_cast<int>(sign_exponent & 0x7FFF);
  const bool negative = (sign_exponent & 0x8000) != 0;
  long double value;
  if (exponent == 0x7FFF) {
    // Infinity when the fraction below the integer bit is clear, NaN otherwise.
    value = (mantissa << 1) == 0 ? HUGE_VALL : NAN;
  } else {
    // Denormals use the smallest exponent with the integer bit clear.
    const int e = (exponent == 0 ? 1 : exponent) - 16383 - 63;
    // The integer bit is stored in the mantissa, so no implied one is added, and the extra -63
    // puts the binary point just below the top bit. Mantissa 0x8000000000000000 with exponent
    // 16383 gives 2^63 * 2^-63 = 1.0.
    value = ldexpl(static_cast<long double>(mantissa), e);
  }
  // Applied last so that the sign also reaches zero and infinity.
  return negative ? -value : value;
}

namespace {

// --- Block encoders
// ---------------------------------------------------------------------------------

template <Rule R>
uint64_t EncodeBlock(const Float* values, uint64_t count, uint64_t stride, uint8_t* out) {
  // Only the input is strided; the output is packed. A stride equal to the channel count therefore
  // pulls one channel out of interleaved frames.
  for (uint64_t i = 0; i < count; ++i) StoreSample<R>(out, i, values[i * stride]);
  return count * RuleBytes(R);
}

// Packs eight samples into a byte and leaves the unused bits of the last one zero. Ten samples
// take (10 + 7) / 8 = 2 bytes; sample 9 lands in byte 1 as 0x40 with MsbFirst, else as 0x02.
template <bool MsbFirst>
uint64_t EncodeBitStream(const Float* values, uint64_t count, uint64_t stride, uint8_t* out) {
  const uint64_t bytes = (count + 7) / 8;
  // The loop below only ORs ones in, so old contents must go first. This also means a later call
  // cannot continue a partly filled byte.
  for (uint64_t b = 0; b < bytes; ++b) out[b] = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (!EncodeBit(values[i * stride])) continue;
    const unsigned bit = static_cast<unsigned>(i % 8);
    out[i / 8] |= static_cast<uint8_t>(MsbFirst ? (0x80u >> bit) : (0x01u << bit));
  }
  return bytes;
}

// --- Block decoders
// ---------------------------------------------------------------------------------

// One loop per encoding: `sample(i)` decodes stream sample i. The common case (every line a file
// channel, no gaps) runs as one flat loop the compiler can vectorise.
template <typename Sample>
void DecodeLoop(uint64_t frames, unsigned channels, Float* out, unsigned lines, uint64_t out_stride,
                Sample sample) {
  const unsigned used = lines < channels ? lines : channels;
  // Output index equals stream index only when every channel is wanted and the rows touch.
  if (used == channels && out_stride == channels) {
    const uint64_t n = frames * channels;
    for (uint64_t i = 0; i < n; ++i) out[i] = sample(i);
  } else {
    for (uint64_t f = 0; f < frames; ++f) {
      Float* row = out + f * out_stride;
      // Counts all channels, including those not copied: with 4 channels, frame 3 starts at sample
      // 12 even if only 2 lines are used.
      const uint64_t first = f * channels;
      for (unsigned k = 0; k < used; ++k) row[k] = sample(first + k);
    }
  }
  // Lines without a file channel become silent. out_stride must be at least `lines`, or these
  // zeros would land on the next frame's decoded samples.
  if (lines > channels) {
    for (uint64_t f = 0; f < frames; ++f)
      for (unsigned k = channels; k < lines; ++k) out[f * out_stride + k] = 0.0f;
  }
}

// Stream sample i of each reader rule.
Float FloatAt(const uint8_t* raw, uint64_t i) { return LoadF32(raw + 4 * i); }
Float ScaledFloatAt(const uint8_t* raw, uint64_t i) { return LoadF32(raw + 4 * i) / 32768.0f; }
// Byte 128 is the zero level: 0 gives -1.0 and 255 gives 0.9921875.
Float UcharAt(const uint8_t* raw, uint64_t i) {
  return static_cast<Float>(static_cast<int>(raw[i]) - 128) / 128.0f;
}
Float ShortAt(const uint8_t* raw, uint64_t i) {
  return static_cast<Float>(LoadI16(raw + 2 * i)) / 32768.0f;
}
// Not scaled to the -1..1 range, unlike the short and uchar readers.
Float IntAt(const uint8_t* raw, uint64_t i) { return static_cast<Float>(LoadI32(raw + 4 * i)); }
Float BitAt(const uint8_t* raw, uint64_t i) {
  return ((raw[i / 8] >> (7 - i % 8)) & 1) ? 1.0f : -1.0f;
}
Float BitReversedAt(const uint8_t* raw, uint64_t i) {
  return ((raw[i / 8] >> (i % 8)) & 1) ? 1.0f : -1.0f;
}
// Only the character '0' gives -1.0; any other byte, not just '1', counts as 1.0.
Float BitTextAt(const uint8_t* raw, uint64_t i) { return raw[i] == 0x30 ? -1.0f : 1.0f; }

// The reader is a template argument, so the table's function pointer is called once per block, not
// once per sample.
template <Float (*SampleAt)(const uint8_t*, uint64_t)>
void DecodeBlock(const uint8_t* raw, uint64_t frames, unsigned channels, Float* out, unsigned lines,
                 uint64_t out_stride) {
  DecodeLoop(frames, channels, out, lines, out_stride,
             [raw](uint64_t i) { return SampleAt(raw, i); });
}

// --- The rows, in the order of e::SampleType
// --------------------------------------------------------

constexpr uint16_t kNoFltCode = 0xFFFF;

const TypeCodec kRows[] = {
    // ST_none
    {0, Rule::none, Rule::none, nullptr, nullptr, nullptr, kNoFltCode, false, false, false},
    // ST_float
    {32, Rule::float32, Rule::float32, EncodeBlock<Rule::float32>, EncodeBlock<Rule::float32>,
     DecodeBlock<FloatAt>, 0, false, true, true},
    // ST_scaled_float: no unscaled form; a .wav file names it by its 32 bits
    {32, Rule::scaled_float, Rule::none, EncodeBlock<Rule::scaled_float>, nullptr,
     DecodeBlock<ScaledFloatAt>, kNoFltCode, true, true, false},
    // ST_uchar
    {8, Rule::uchar, Rule::uchar_unscaled, EncodeBlock<Rule::uchar>,
     EncodeBlock<Rule::uchar_unscaled>, DecodeBlock<UcharAt>, 1, true, true, true},
    // ST_short
    {16, Rule::short16, Rule::short_unscaled, EncodeBlock<Rule::short16>,
     EncodeBlock<Rule::short_unscaled>, DecodeBlock<ShortAt>, 2, true, true, true},
    // ST_int
    {32, Rule::int32, Rule::int_unscaled, EncodeBlock<Rule::int32>, EncodeBlock<Rule::int_unscaled>,
     DecodeBlock<IntAt>, 3, false, false, false},
    // ST_bit: most significant bit first
    {1, Rule::bit, Rule::bit, EncodeBitStream<true>, EncodeBitStream<true>, DecodeBlock<BitAt>,
     kNoFltCode, false, false, false},
    // ST_bit_reversed: least significant bit first
    {1, Rule::bit, Rule::bit, EncodeBitStream<false>, EncodeBitStream<false>,
     DecodeBlock<BitReversedAt>, kNoFltCode, false, false, false},
    // ST_bit_text
    {8, Rule::bit_text, Rule::bit_text, EncodeBlock<Rule::bit_text>, EncodeBlock<Rule::bit_text>,
     DecodeBlock<BitTextAt>, kNoFltCode, false, false, false},
    // ST_double, ST_long_double: coefficient files only
    {0, Rule::none, Rule::none, nullptr, nullptr, nullptr, kNoFltCode, false, false, false},
    {0, Rule::none, Rule::none, nullptr, nullptr, nullptr, kNoFltCode, false, false, false},
    // ST_tchar: written unscaled in every container, not decoded
    {8, Rule::uchar_unscaled, Rule::uchar_unscaled, EncodeBlock<Rule::uchar_unscaled>,
     EncodeBlock<Rule::uchar_unscaled>, nullptr, kNoFltCode, false, true, false},
};
// Catches a missing or surplus row, but not two rows in swapped order.
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(e::SampleType::ST_tchar) + 1,
              "one row per sample type");

}  // namespace

// The unsigned cast turns negative values into large ones, so any value outside the table gets the
// ST_none row with its null coders.
const TypeCodec& Of(e::SampleType type) {
  const auto index = static_cast<uint32_t>(type);
  return index < sizeof kRows / sizeof kRows[0] ? kRows[index] : kRows[0];
}

// The first matching row wins, so a second wav row of the same width would never be found. An
// unmatched width gives ST_none.
e::SampleType WavType(unsigned bits) {
  for (uint32_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i)
    if (kRows[i].wav && kRows[i].bits == bits) return static_cast<e::SampleType>(i);
  return e::SampleType::ST_none;
}

// Returns the bytes written; 0 with `out` untouched when the type lacks the requested form, such
// as ST_scaled_float unscaled.
uint64_t EncodeSamples(e::SampleType type, bool scaled, const Float* values, uint64_t count,
                       uint64_t stride, uint8_t* out) {
  const BlockEncoder encode = scaled ? Of(type).encode : Of(type).encode_no_scaling;
  return encode == nullptr ? 0 : encode(values, count, stride, out);
}

// A type without a decoder, such as ST_tchar, still fills the requested lines with zeros, so `out`
// doesn't keep stale values.
void DecodeFrames(e::SampleType type, const uint8_t* raw, uint64_t frames, unsigned channels,
                  Float* out, unsigned lines, uint64_t out_stride) {
  const BlockDecoder decode = Of(type).decode;
  if (decode != nullptr)
    decode(raw, frames, channels, out, lines, out_stride);
  else
    DecodeLoop(frames, channels, out, lines, out_stride, [](uint64_t) { return 0.0f; });
}

// Zeroes `raw` from first_bit up to `bytes` while keeping the samples before it. For first_bit 11,
// byte 1 keeps 3 bits: mask 0x07 for ST_bit_reversed, 0xE0 otherwise.
void ClearFrom(e::SampleType type, uint8_t* raw, uint64_t first_bit, uint64_t bytes) {
  uint64_t byte = first_bit / 8;
  const unsigned kept = static_cast<unsigned>(first_bit % 8);
  if (kept != 0 && byte < bytes) {
    // Only the bit types share a byte between samples.
    const unsigned keep =
        type == e::SampleType::ST_bit_reversed ? (1u << kept) - 1 : (0xFFu << (8 - kept)) & 0xFFu;
    // The increment steps past the shared byte; otherwise the loop below would wipe the bits just
    // kept.
    raw[byte++] &= static_cast<uint8_t>(keep);
  }
  for (; byte < bytes; ++byte) raw[byte] = 0;
}

}  // namespace codec
}  // namespace Sgl
