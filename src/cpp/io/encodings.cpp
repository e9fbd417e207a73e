// Sample encodings: block encoders and decoders.
#include "io/Sgl_encodings.h"

#include <math.h>

namespace Sgl {
namespace codec {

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
    value = ldexpl(static_cast<long double>(mantissa), e);
  }
  return negative ? -value : value;
}

unsigned SampleBits(e::SampleType type) {
  switch (type) {
    case e::SampleType::ST_float:
    case e::SampleType::ST_scaled_float:
    case e::SampleType::ST_int: return 32;
    case e::SampleType::ST_short: return 16;
    case e::SampleType::ST_uchar:
    case e::SampleType::ST_bit_text:
    case e::SampleType::ST_tchar: return 8;
    case e::SampleType::ST_bit:
    case e::SampleType::ST_bit_reversed: return 1;
    default: return 0;
  }
}

uint64_t BytesFor(e::SampleType type, uint64_t count) { return (SampleBits(type) * count + 7) / 8; }

bool CanEncode(e::SampleType type, bool scaled) {
  switch (type) {
    case e::SampleType::ST_float:
    case e::SampleType::ST_uchar:
    case e::SampleType::ST_short:
    case e::SampleType::ST_int:
    case e::SampleType::ST_bit:
    case e::SampleType::ST_bit_reversed:
    case e::SampleType::ST_bit_text: return true;
    case e::SampleType::ST_scaled_float: return scaled;
    case e::SampleType::ST_tchar: return true;
    default: return false;
  }
}

namespace {

template <typename Encode>
uint64_t EncodeBytes(const Float* values, uint64_t count, uint64_t stride, uint8_t* out,
                     Encode encode) {
  for (uint64_t i = 0; i < count; ++i) out[i] = encode(values[i * stride]);
  return count;
}

uint64_t EncodeBitStream(const Float* values, uint64_t count, uint64_t stride, uint8_t* out,
                         bool msb_first) {
  const uint64_t bytes = (count + 7) / 8;
  for (uint64_t b = 0; b < bytes; ++b) out[b] = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (!EncodeBit(values[i * stride])) continue;
    const unsigned bit = static_cast<unsigned>(i % 8);
    out[i / 8] |= static_cast<uint8_t>(msb_first ? (0x80u >> bit) : (0x01u << bit));
  }
  return bytes;
}

}  // namespace

uint64_t EncodeSamples(e::SampleType type, bool scaled, const Float* values, uint64_t count,
                       uint64_t stride, uint8_t* out) {
  if (!CanEncode(type, scaled)) return 0;
  switch (type) {
    case e::SampleType::ST_float:
      for (uint64_t i = 0; i < count; ++i) StoreF32(out + 4 * i, EncodeFloat(values[i * stride]));
      return 4 * count;
    case e::SampleType::ST_scaled_float:
      for (uint64_t i = 0; i < count; ++i)
        StoreF32(out + 4 * i, EncodeScaledFloat(values[i * stride]));
      return 4 * count;
    case e::SampleType::ST_uchar:
      return scaled ? EncodeBytes(values, count, stride, out, EncodeUchar)
                    : EncodeBytes(values, count, stride, out, EncodeUcharUnscaled);
    case e::SampleType::ST_tchar:
      return EncodeBytes(values, count, stride, out, EncodeUcharUnscaled);
    case e::SampleType::ST_bit_text: return EncodeBytes(values, count, stride, out, EncodeBitText);
    case e::SampleType::ST_short:
      for (uint64_t i = 0; i < count; ++i) {
        const Float x = values[i * stride];
        StoreU16(out + 2 * i,
                 static_cast<uint16_t>(scaled ? EncodeShort(x) : EncodeShortUnscaled(x)));
      }
      return 2 * count;
    case e::SampleType::ST_int:
      for (uint64_t i = 0; i < count; ++i) {
        const Float x = values[i * stride];
        StoreU32(out + 4 * i, static_cast<uint32_t>(scaled ? EncodeInt(x) : EncodeIntUnscaled(x)));
      }
      return 4 * count;
    case e::SampleType::ST_bit: return EncodeBitStream(values, count, stride, out, true);
    case e::SampleType::ST_bit_reversed: return EncodeBitStream(values, count, stride, out, false);
    default: return 0;
  }
}

bool CanDecode(e::SampleType type) {
  switch (type) {
    case e::SampleType::ST_float:
    case e::SampleType::ST_scaled_float:
    case e::SampleType::ST_uchar:
    case e::SampleType::ST_short:
    case e::SampleType::ST_int:
    case e::SampleType::ST_bit:
    case e::SampleType::ST_bit_reversed:
    case e::SampleType::ST_bit_text: return true;
    default: return false;
  }
}

namespace {

// One loop per encoding: `sample(i)` decodes stream sample i. The common case (every line a file
// channel, no gaps) runs as one flat loop the compiler can vectorise.
template <typename Sample>
void DecodeLoop(uint64_t frames, unsigned channels, Float* out, unsigned lines, uint64_t out_stride,
                Sample sample) {
  const unsigned used = lines < channels ? lines : channels;
  if (used == channels && out_stride == channels) {
    const uint64_t n = frames * channels;
    for (uint64_t i = 0; i < n; ++i) out[i] = sample(i);
  } else {
    for (uint64_t f = 0; f < frames; ++f) {
      Float* row = out + f * out_stride;
      const uint64_t first = f * channels;
      for (unsigned k = 0; k < used; ++k) row[k] = sample(first + k);
    }
  }
  if (lines > channels) {
    for (uint64_t f = 0; f < frames; ++f)
      for (unsigned k = channels; k < lines; ++k) out[f * out_stride + k] = 0.0f;
  }
}

}  // namespace

void DecodeFrames(e::SampleType type, const uint8_t* raw, uint64_t frames, unsigned channels,
                  Float* out, unsigned lines, uint64_t out_stride) {
  switch (type) {
    case e::SampleType::ST_float:
      DecodeLoop(frames, channels, out, lines, out_stride,
                 [raw](uint64_t i) { return LoadF32(raw + 4 * i); });
      return;
    case e::SampleType::ST_scaled_float:
      DecodeLoop(frames, channels, out, lines, out_stride,
                 [raw](uint64_t i) { return LoadF32(raw + 4 * i) / 32768.0f; });
      return;
    case e::SampleType::ST_uchar:
      DecodeLoop(frames, channels, out, lines, out_stride, [raw](uint64_t i) {
        return static_cast<Float>(static_cast<int>(raw[i]) - 128) / 128.0f;
      });
      return;
    case e::SampleType::ST_short:
      DecodeLoop(frames, channels, out, lines, out_stride,
                 [raw](uint64_t i) { return static_cast<Float>(LoadI16(raw + 2 * i)) / 32768.0f; });
      return;
    case e::SampleType::ST_int:
      DecodeLoop(frames, channels, out, lines, out_stride,
                 [raw](uint64_t i) { return static_cast<Float>(LoadI32(raw + 4 * i)); });
      return;
    case e::SampleType::ST_bit:
      DecodeLoop(frames, channels, out, lines, out_stride,
                 [raw](uint64_t i) { return ((raw[i / 8] >> (7 - i % 8)) & 1) ? 1.0f : -1.0f; });
      return;
    case e::SampleType::ST_bit_reversed:
      DecodeLoop(frames, channels, out, lines, out_stride,
                 [raw](uint64_t i) { return ((raw[i / 8] >> (i % 8)) & 1) ? 1.0f : -1.0f; });
      return;
    case e::SampleType::ST_bit_text:
      DecodeLoop(frames, channels, out, lines, out_stride,
                 [raw](uint64_t i) { return raw[i] == 0x30 ? -1.0f : 1.0f; });
      return;
    default:
      DecodeLoop(frames, channels, out, lines, out_stride, [](uint64_t) { return 0.0f; });
      return;
  }
}

}  // namespace codec
}  // namespace Sgl
