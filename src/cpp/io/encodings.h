// The sample encodings of the sample files, internal to the io layer: one row per sample type
// (width, writer rules, block encoders and decoder, .flt header code) that the file sink, the file
// sources and the buffer blocks read, and the per-value writer rules.
//
// Stored numbers are little-endian whatever the host. The per-value writer rules are inline so
// a sink's input routine can encode straight into its segment buffer; the readers decode a whole
// block of bytes at once, so a source touches its file once per segment.
#pragma once

#include "Sgl_types.h"

#include <stdint.h>
#include <string.h>

namespace Sgl {
namespace codec {

// --- Little-endian loads and stores -------------------------------------------------------------

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | (static_cast<uint64_t>(LoadU32(p + 4)) << 32);
}
inline int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }
inline float LoadF32(const uint8_t* p) {
  const uint32_t bits = LoadU32(p);
  float value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
inline double LoadF64(const uint8_t* p) {
  const uint64_t bits = LoadU64(p);
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}
// The 80-bit extended format (64-bit mantissa with explicit integer bit, 15-bit exponent, sign)
// in the first 10 bytes, decoded arithmetically so the host's long double layout does not matter.
long double LoadF80(const uint8_t* p);

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void StoreF32(uint8_t* p, float v) {
  uint32_t bits;
  memcpy(&bits, &v, sizeof bits);
  StoreU32(p, bits);
}

// --- Writer rules: one value to its stored form -------------------------------------------------
// Every clip holds for any input, also far outside [-1, 1]; NaN is written as 0.0 would be, since
// converting NaN to an integer is undefined.

namespace detail {
inline double ClipTrunc(double v, double lo, double hi) {
  if (v != v) return 0.0;
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline Float NoNaN(Float x) { return x != x ? 0.0f : x; }
}  // namespace detail

inline float EncodeFloat(Float x) { return x; }
inline float EncodeScaledFloat(Float x) { return 32768.0f * x; }
inline uint8_t EncodeUchar(Float x) {
  const Float v = 128.0f * detail::NoNaN(x) + 128.0f;
  return static_cast<uint8_t>(detail::ClipTrunc(v, 0.0, 255.0));
}
// Also the rule of ST_tchar.
inline uint8_t EncodeUcharUnscaled(Float x) {
  return static_cast<uint8_t>(detail::ClipTrunc(detail::NoNaN(x), 0.0, 255.0));
}
inline int16_t EncodeShort(Float x) {
  return static_cast<int16_t>(detail::ClipTrunc(32768.0f * detail::NoNaN(x), -32768.0, 32767.0));
}
inline int16_t EncodeShortUnscaled(Float x) {
  return static_cast<int16_t>(detail::ClipTrunc(detail::NoNaN(x), -32768.0, 32767.0));
}
inline int32_t EncodeInt(Float x) {
  return static_cast<int32_t>(
      detail::ClipTrunc(2147483648.0f * detail::NoNaN(x), -2147483648.0, 2147483647.0));
}
inline int32_t EncodeIntUnscaled(Float x) {
  return static_cast<int32_t>(detail::ClipTrunc(detail::NoNaN(x), -2147483648.0, 2147483647.0));
}
// A set bit for a positive value; 0.0 gives a clear bit.
inline bool EncodeBit(Float x) { return x > 0.0f; }
inline uint8_t EncodeBitText(Float x) { return x > 0.0f ? 0x31 : 0x30; }

// --- The per-sample writer rules of the file sink ------------------------------------------------

// One input routine of the file sink each; `bit` stores one byte (0 or 1) per sample, packed into
// the bit stream when the segment is written.
enum class Rule : uint8_t {
  none,
  float32,
  scaled_float,
  uchar,
  uchar_unscaled,
  short16,
  short_unscaled,
  int32,
  int_unscaled,
  bit_text,
  bit
};

// Bytes a sample takes in the sink's frame buffer under rule R.
constexpr unsigned RuleBytes(Rule r) {
  return r == Rule::float32 || r == Rule::scaled_float || r == Rule::int32 ||
                 r == Rule::int_unscaled
             ? 4
             : (r == Rule::short16 || r == Rule::short_unscaled ? 2 : (r == Rule::none ? 0 : 1));
}

// Stores `value` by rule R as sample `index` of `out`.
template <Rule R>
inline void StoreSample(uint8_t* out, uint64_t index, Float value) {
  switch (R) {
    case Rule::float32: StoreF32(out + 4 * index, EncodeFloat(value)); break;
    case Rule::scaled_float: StoreF32(out + 4 * index, EncodeScaledFloat(value)); break;
    case Rule::uchar: out[index] = EncodeUchar(value); break;
    case Rule::uchar_unscaled: out[index] = EncodeUcharUnscaled(value); break;
    case Rule::short16: StoreU16(out + 2 * index, static_cast<uint16_t>(EncodeShort(value))); break;
    case Rule::short_unscaled:
      StoreU16(out + 2 * index, static_cast<uint16_t>(EncodeShortUnscaled(value)));
      break;
    case Rule::int32: StoreU32(out + 4 * index, static_cast<uint32_t>(EncodeInt(value))); break;
    case Rule::int_unscaled:
      StoreU32(out + 4 * index, static_cast<uint32_t>(EncodeIntUnscaled(value)));
      break;
    case Rule::bit_text: out[index] = EncodeBitText(value); break;
    case Rule::bit: out[index] = EncodeBit(value) ? 1 : 0; break;
    case Rule::none: break;
  }
}

// --- One row per sample type
// ----------------------------------------------------------------------

// Encodes `count` values taken at values[0], values[stride], ... into `out`; returns the bytes
// written. Bits are packed across the values in stream order, the last byte completed with clear
// bits.
using BlockEncoder = uint64_t (*)(const Float* values, uint64_t count, uint64_t stride,
                                  uint8_t* out);
// Decodes `frames` frames of `channels` samples (see DecodeFrames).
using BlockDecoder = void (*)(const uint8_t* raw, uint64_t frames, unsigned channels, Float* out,
                              unsigned lines, uint64_t out_stride);

struct TypeCodec {
  unsigned bits;  // stored width of one sample in a sample file; 0: no sample-file encoding
  // Writer rules and block encoders of raw, FT_flt and .wav files, and of FT_flt_no_scaling
  // files; Rule::none and nullptr where the type has no rule in that form.
  Rule rule;
  Rule rule_no_scaling;
  BlockEncoder encode;
  BlockEncoder encode_no_scaling;
  BlockDecoder decode;  // the reader rule; nullptr: not decoded
  uint16_t flt_code;    // code in a .flt header; 0xFFFF: a .flt header cannot name the type
  bool wav;             // a valid .wav encoding (a .wav header names it by its width)
  bool whole_buffer;    // the sink's whole-buffer write takes it
  bool client;          // the buffer blocks exchange it with client code
};

// The row of `type`; values outside the enumeration get the row of ST_none.
const TypeCodec& Of(e::SampleType type);

// The valid .wav encoding of that width; ST_none when there is none.
e::SampleType WavType(unsigned bits);

// --- Shorthands over the rows
// ---------------------------------------------------------------------

inline unsigned SampleBits(e::SampleType type) { return Of(type).bits; }

// Bytes of `count` samples of `type`, the last byte of a bit stream included.
inline uint64_t BytesFor(e::SampleType type, uint64_t count) {
  return (SampleBits(type) * count + 7) / 8;
}

// Whether `type` has a writer rule in that form (`scaled` false: the rule of FT_flt_no_scaling).
inline bool CanEncode(e::SampleType type, bool scaled) {
  return (scaled ? Of(type).encode : Of(type).encode_no_scaling) != nullptr;
}

// Encodes by the row's block encoder into `out`, which must hold BytesFor(type, count) bytes;
// 0 when the type has no writer rule in that form.
uint64_t EncodeSamples(e::SampleType type, bool scaled, const Float* values, uint64_t count,
                       uint64_t stride, uint8_t* out);

// Whether `type` has a reader rule.
inline bool CanDecode(e::SampleType type) { return Of(type).decode != nullptr; }

// Decodes `frames` frames of `channels` samples from `raw` (frames * channels samples in stream
// order; the caller guarantees the bytes) into `out`: frame f, line k goes to
// out[f * out_stride + k] for k below `lines`; lines at or beyond `channels` receive 0.0, and the
// stride's remaining slots are left alone. Types without a reader rule give 0.0 on every line.
// Bit streams start at the first bit of raw[0].
void DecodeFrames(e::SampleType type, const uint8_t* raw, uint64_t frames, unsigned channels,
                  Float* out, unsigned lines, uint64_t out_stride);

// Clears every stored bit of the `bytes` bytes of `raw` from stream bit `first_bit` on, so that
// samples from there decode as zero bytes do.
void ClearFrom(e::SampleType type, uint8_t* raw, uint64_t first_bit, uint64_t bytes);

}  // namespace codec
}  // namespace Sgl
