// Sample encodings: stored bytes to values and values to stored bytes, for every sample type.
#include <cmath>
#include <limits>

#include "io/encodings.h"
#include "io_test_util.h"

namespace {

using Sgl::e::SampleType;
using sgltest::Bytes;

// The tests check the sample codec in both directions against tables of literal bytes. Each table
// row becomes one parameterised test: EncodeCases turns values into bytes and DecodeCases turns
// bytes into values. The two directions have separate tables because their rules differ for some
// types, such as int. Separate tests cover strides, channel layout, round trips and extended
// precision, which a single row cannot express.
struct EncodeCase {
  const char* name;
  SampleType type;
  // Passed on to the encoder. For short, true stores 0.5 as 16384, while false stores 5.7 as 5.
  bool scaled;
  std::vector<Sgl::Float> values;
  Bytes bytes;
};

// NaN has no integer value, and the short row expects it to be stored as 0.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Scaled integers are multiplied by full scale and clipped: for short, 1.0 gives 32768, which is
// stored as 32767. Unscaled values are cut toward zero, so -5.7 becomes -5. Scaled uchar adds 128
// after multiplying by 128, so 0.5 gives 192 = 0xC0. Tchar is cut and clipped without scaling even
// when scaled is true. Only values above zero set a bit: 1, -1, -1, 1, 1, 1, 1, -1 packs to 0x9E
// with the first value in the top bit, or to 0x79 with it in the lowest.
const EncodeCase kEncodeCases[] = {
    {"float",
     SampleType::ST_float,
     true,
     {1.5f, -2.0f},
     {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0}},
    {"scaled_float",
     SampleType::ST_scaled_float,
     true,
     {0.5f, 2.0f},
     {0x00, 0x00, 0x80, 0x46, 0x00, 0x00, 0x80, 0x47}},
    {"short",
     SampleType::ST_short,
     true,
     {1.0f, -1.0f, 2.0f, 0.5f, -3e9f, kNaN, 0.99999f},
     {0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x7F}},
    {"short_unscaled",
     SampleType::ST_short,
     false,
     {5.7f, -5.7f, -40000.0f, 40000.0f},
     {0x05, 0x00, 0xFB, 0xFF, 0x00, 0x80, 0xFF, 0x7F}},
    {"uchar",
     SampleType::ST_uchar,
     true,
     {1.0f, -1.0f, 300.0f, 0.0f, -kInf, 0.5f},
     {0xFF, 0x00, 0xFF, 0x80, 0x00, 0xC0}},
    {"uchar_unscaled", SampleType::ST_uchar, false, {300.0f, -5.0f, 5.7f}, {0xFF, 0x00, 0x05}},
    {"tchar", SampleType::ST_tchar, true, {300.0f, -5.0f, 65.9f}, {0xFF, 0x00, 0x41}},
    {"int",
     SampleType::ST_int,
     true,
     {0.5f, 1.0f, -1.0f, kInf},
     {0x00, 0x00, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF,
      0x7F}},
    {"int_unscaled",
     SampleType::ST_int,
     false,
     {5.7f, -1e12f},
     {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
    {"bit_text", SampleType::ST_bit_text, true, {0.5f, 0.0f, -1.0f}, {0x31, 0x30, 0x30}},
    {"bit", SampleType::ST_bit, true, {1, -1, -1, 1, 1, 1, 1, -1, 1}, {0x9E, 0x80}},
    {"bit_reversed",
     SampleType::ST_bit_reversed,
     true,
     {1, -1, -1, 1, 1, 1, 1, -1, 1},
     {0x79, 0x01}},
    {"bit_zero_is_clear", SampleType::ST_bit, true, {0.0f, 1e-30f}, {0x40}},
};

class EncodeCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeCases, StoresTheWriterRule) {
  const EncodeCase& c = GetParam();
  // The 0xAA fill exposes bytes that were not written. It also proves that the unused bits of a
  // last, partly filled byte are cleared: nine bit values must end in 0x80, with no trace of the
  // fill.
  Bytes out(Sgl::codec::BytesFor(c.type, c.values.size()), 0xAA);
  // This has to stop the test on a mismatch, since the encoder writes into a buffer sized by
  // BytesFor.
  ASSERT_EQ(out.size(), c.bytes.size());
  EXPECT_EQ(
      Sgl::codec::EncodeSamples(c.type, c.scaled, c.values.data(), c.values.size(), 1, out.data()),
      c.bytes.size());
  EXPECT_EQ(out, c.bytes);
}

// The row name becomes part of the test name, so it must be unique in its table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, EncodeCases, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Encodings, TypesWithoutWriterRuleWriteNothing) {
  const Sgl::Float value = 0.25f;
  uint8_t out[16] = {};
  for (SampleType type : {SampleType::ST_none, SampleType::ST_double, SampleType::ST_long_double})
    EXPECT_EQ(Sgl::codec::EncodeSamples(type, true, &value, 1, 1, out), 0u);
  // Scaled float has only the scaled rule.
  EXPECT_EQ(Sgl::codec::EncodeSamples(SampleType::ST_scaled_float, false, &value, 1, 1, out), 0u);
}

TEST(Encodings, StrideTakesEveryNthValue) {
  const std::vector<Sgl::Float> values{0.5f, 9.0f, -0.5f, 9.0f};
  Bytes out(4);
  // The count of 2 is the number of values stored, not the length of the input. With stride 2 the
  // encoder takes indexes 0 and 2; a 9.0 taken by mistake would clip and show up as 0xFF, 0x7F.
  EXPECT_EQ(Sgl::codec::EncodeSamples(SampleType::ST_short, true, values.data(), 2, 2, out.data()),
            4u);
  EXPECT_EQ(out, (Bytes{0x00, 0x40, 0x00, 0xC0}));
}

struct DecodeCase {
  const char* name;
  SampleType type;
  Bytes bytes;
  std::vector<Sgl::Float> values;
};

// Short is divided by 32768, so 0x7FFF gives 32767 / 32768 and not quite 1. Int is returned
// unscaled, although the encoder stores 0.5 as these same bytes 0x40000000. In bit text, 0x30
// gives -1 and the other bytes listed give 1, even 0x00. The bit rows hold two bytes and so give
// 16 values, the clear padding bits reading as -1. Types that are not decoded give zeros, and the
// double row has just two bytes behind it.
const DecodeCase kDecodeCases[] = {
    {"float", SampleType::ST_float, {0x00, 0x00, 0xC0, 0x3F}, {1.5f}},
    {"scaled_float", SampleType::ST_scaled_float, {0x00, 0x00, 0x80, 0x46}, {0.5f}},
    {"short",
     SampleType::ST_short,
     {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x40},
     {-1.0f, 0.999969482421875f, 0.0f, 0.5f}},
    {"uchar", SampleType::ST_uchar, {0x00, 0xFF, 0x80}, {-1.0f, 0.9921875f, 0.0f}},
    {"int_not_scaled",
     SampleType::ST_int,
     {0x00, 0x00, 0x00, 0x40, 0xFB, 0xFF, 0xFF, 0xFF},
     {1073741824.0f, -5.0f}},
    {"bit_text", SampleType::ST_bit_text, {0x30, 0x31, 'x'}, {-1.0f, 1.0f, 1.0f}},
    {"bit",
     SampleType::ST_bit,
     {0x9E, 0x80},
     {1, -1, -1, 1, 1, 1, 1, -1, 1, -1, -1, -1, -1, -1, -1, -1}},
    {"bit_reversed",
     SampleType::ST_bit_reversed,
     {0x79, 0x01},
     {1, -1, -1, 1, 1, 1, 1, -1, 1, -1, -1, -1, -1, -1, -1, -1}},
    {"tchar_not_decoded", SampleType::ST_tchar, {0x41, 0x42}, {0.0f, 0.0f}},
    {"double_not_decoded", SampleType::ST_double, {0x41, 0x42}, {0.0f}},
    {"zero_bytes_uchar", SampleType::ST_uchar, {0x00}, {-1.0f}},
    {"zero_bytes_bit_text", SampleType::ST_bit_text, {0x00}, {1.0f}},
};

class DecodeCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeCases, ReadsTheReaderRule) {
  const DecodeCase& c = GetParam();
  // The 42 fill separates a zero written by the decoder from an element it never touched, which
  // matters for the rows that expect zeros.
  std::vector<Sgl::Float> out(c.values.size(), 42.0f);
  Sgl::codec::DecodeFrames(c.type, c.bytes.data(), c.values.size(), 1, out.data(), 1, 1);
  EXPECT_EQ(out, c.values);
}

INSTANTIATE_TEST_SUITE_P(Encodings, DecodeCases, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Encodings, DecodeSpreadsChannelsOverLinesAndStride) {
  // Two frames of two 16-bit channels.
  const Bytes raw = sgltest::Shorts({16384, -16384, 8192, -8192});
  // Three lines (the third beyond the file's channels) and one pad slot per frame.
  std::vector<Sgl::Float> out(8, 7.0f);
  Sgl::codec::DecodeFrames(SampleType::ST_short, raw.data(), 2, 2, out.data(), 3, 4);
  EXPECT_EQ(out, (std::vector<Sgl::Float>{0.5f, -0.5f, 0.0f, 7.0f, 0.25f, -0.25f, 0.0f, 7.0f}));
  // One line: the second channel is dropped.
  std::vector<Sgl::Float> one(2, 7.0f);
  Sgl::codec::DecodeFrames(SampleType::ST_short, raw.data(), 2, 2, one.data(), 1, 1);
  EXPECT_EQ(one, (std::vector<Sgl::Float>{0.5f, 0.25f}));
}

// Every type with both rules: encoding then decoding gives the value back within the
// quantisation step (exactly for float and the bit types).
TEST(Encodings, RoundTripEveryReadableType) {
  struct Trip {
    SampleType type;
    // Largest error allowed. Cutting toward zero or clipping at full scale loses up to one step,
    // so short gets 1 / 32768. Scaled float gets 0 because multiplying by a power of two is exact
    // here. Int is absent because its decoder does not undo the scaling.
    double step;
  };
  // 257 is 32 * 8 + 1, so the bit types also have to handle a last byte that holds a single value.
  const std::vector<Sgl::Float> values = sgltest::Noise(257, 3);
  for (const Trip& t :
       {Trip{SampleType::ST_float, 0.0}, Trip{SampleType::ST_scaled_float, 0.0},
        Trip{SampleType::ST_short, 1.0 / 32768}, Trip{SampleType::ST_uchar, 1.0 / 128},
        Trip{SampleType::ST_bit, 0.0}, Trip{SampleType::ST_bit_reversed, 0.0},
        Trip{SampleType::ST_bit_text, 0.0}}) {
    Bytes raw(Sgl::codec::BytesFor(t.type, values.size()));
    Sgl::codec::EncodeSamples(t.type, true, values.data(), values.size(), 1, raw.data());
    std::vector<Sgl::Float> back(values.size());
    Sgl::codec::DecodeFrames(t.type, raw.data(), values.size(), 1, back.data(), 1, 1);
    for (size_t i = 0; i < values.size(); ++i) {
      const bool bits = t.type == SampleType::ST_bit || t.type == SampleType::ST_bit_reversed ||
                        t.type == SampleType::ST_bit_text;
      // Bit types keep only whether the value was above zero, so 0 itself comes back as -1.
      const double expected = bits ? (values[i] > 0 ? 1.0 : -1.0) : values[i];
      ASSERT_NEAR(back[i], expected, t.step) << static_cast<int>(t.type) << " at " << i;
    }
  }
}

TEST(Encodings, ExtendedPrecisionMatchesTheHostLongDouble) {
  if (std::numeric_limits<long double>::digits != 64)
    GTEST_SKIP() << "host long double is not x87 extended";
  // 3.0e-4000 and 1.0e4000 lie outside the range of double, so a loader that went through double
  // would return 0 and infinity for them.
  for (long double x : {1.0L, -2.5L, 3.0e-4000L, 1.0e4000L, 0.1L, -0.0L}) {
    uint8_t bytes[16] = {};
    std::memcpy(bytes, &x, 10);
    EXPECT_EQ(Sgl::codec::LoadF80(bytes), x);
  }
  // Infinity has all exponent bits set and, in the mantissa, only the explicit leading bit, the
  // 0x80 in byte 7. Further mantissa bits would make it a NaN.
  uint8_t inf[16] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x7F};
  EXPECT_TRUE(std::isinf(Sgl::codec::LoadF80(inf)));
}

}  // namespace
