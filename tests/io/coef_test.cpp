// Coefficient files, plain coefficient reads and the .flt vector writer.
#include <limits>

#include "io_test_util.h"

namespace {

using Sgl::e::LoadCoef_Type;
using Sgl::e::SampleType;
using sgltest::Bytes;
using sgltest::IoTest;

class CoefTest : public IoTest {};

// Copies the bit pattern through memcpy and emits the low 32 bits before the high ones, so the
// value keeps all its bits and is not narrowed to float.
Bytes Doubles(const std::vector<double>& values) {
  Bytes b;
  for (double v : values) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    sgltest::Put32(b, static_cast<uint32_t>(bits));
    sgltest::Put32(b, static_cast<uint32_t>(bits >> 32));
  }
  return b;
}
Bytes Floats(const std::vector<float>& values) {
  Bytes b;
  for (float v : values) sgltest::PutFloat(b, v);
  return b;
}
// One vector record is a 16-bit length followed by the raw numbers. The length counts entries, not
// numbers: a complex vector of length 4 is followed by 8 numbers.
Bytes Vector(uint16_t length, const Bytes& numbers) {
  Bytes b;
  sgltest::Put16(b, length);
  return sgltest::Concat(b, numbers);
}

TEST_F(CoefTest, VersionZeroRealFir) {
  // Version 0 header of four bytes: version, sample dimension, sample type, number of vectors. It
  // has no room for a rate, which is why Fp is expected to be 0.
  Bytes file{0, 1, 1, 1};
  file = sgltest::Concat(file, Vector(3, Floats({0.5f, -0.25f, 2.0f})));
  sgltest::WriteFile(Name(".coef"), file);
  Sgl::LoadCoef coef;
  ASSERT_TRUE(coef.Open(Name(".coef"), ""));
  EXPECT_EQ(coef.header_size, 4);
  EXPECT_EQ(coef.type, LoadCoef_Type::FIR_real);
  EXPECT_EQ(coef.Fp, 0u);
  EXPECT_EQ(coef.sample_size, 4);
  EXPECT_EQ(coef.GetNoOfVectors(), 1);
  EXPECT_EQ(coef.GetSize(0), 3);
  // An index past the last vector gives -1, which keeps it apart from a length. Neither this call
  // nor the failing Load(h, 1) below may log an error.
  EXPECT_EQ(coef.GetSize(1), -1);
  Sgl::Float_vector h;
  ASSERT_TRUE(coef.Load(h, 0));
  EXPECT_EQ(h, (Sgl::Float_vector{0.5f, -0.25f, 2.0f}));
  // A real file loaded as complex values has imaginary parts 0.
  Sgl::Complex_vector c;
  ASSERT_TRUE(coef.Load(c, 0));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[2].re, 2.0f);
  EXPECT_EQ(c[2].im, 0.0f);
  EXPECT_FALSE(coef.Load(h, 1));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// Version 1 puts a 32-bit rate after the version byte, so the header is 1 + 4 + 3 = 8 bytes.
// Dimension 2 with two vectors is reported as a complex IIR, where dimension 1 with one vector was
// a real FIR.
TEST_F(CoefTest, VersionOneComplexIirOfDoubles) {
  const std::vector<double> a{0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
  const std::vector<double> b{1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2.0};
  Bytes file{1};
  sgltest::Put32(file, 48000);
  file = sgltest::Concat(file, Bytes{2, 9, 2});
  file = sgltest::Concat(file, Vector(4, Doubles(a)));
  file = sgltest::Concat(file, Vector(5, Doubles(b)));
  sgltest::WriteFile(Name(".coef"), file);
  Sgl::LoadCoef coef;
  ASSERT_TRUE(coef.Open(Name(".coef"), ""));
  EXPECT_EQ(coef.header_size, 8);
  EXPECT_EQ(coef.type, LoadCoef_Type::IIR_complex);
  EXPECT_EQ(coef.Fp, 48000u);
  EXPECT_EQ(coef.GetSize(0), 4);
  EXPECT_EQ(coef.GetSize(1), 5);
  EXPECT_EQ(coef.GetSize(2), -1);
  Sgl::Complex_vector c;
  // Vector 1 is loaded first to show that loads need no order. Its record starts at byte 74: 8 of
  // header, 2 of length and 4 * 2 * 8 of numbers belonging to vector 0.
  ASSERT_TRUE(coef.Load(c, 1));
  ASSERT_EQ(c.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(c[k].re, static_cast<float>(b[2 * k]));
    EXPECT_EQ(c[k].im, static_cast<float>(b[2 * k + 1]));
  }
  Sgl::Float_vector re;
  ASSERT_TRUE(coef.Load(re, 0));
  // Loading complex data into a real vector keeps the real parts and drops the imaginary ones, so
  // a[0], a[2], a[4] and a[6] remain.
  EXPECT_EQ(re, (Sgl::Float_vector{0.1f, 0.3f, 0.5f, 0.7f}));
}

TEST_F(CoefTest, LongDoubleAndNonLoadedTypes) {
  // The test data is copied from the host's own long double, which has the expected layout only
  // when its mantissa is 64 bits wide.
  if (std::numeric_limits<long double>::digits != 64)
    GTEST_SKIP() << "host long double is not x87 extended";
  Bytes numbers;
  for (long double v : {0.1L, -3.5L}) {
    uint8_t bytes[16] = {};
    // Only 10 of the 16 stored bytes carry the value. The other six stay zero from the
    // initialiser, so no indeterminate padding reaches the file.
    std::memcpy(bytes, &v, 10);
    numbers.insert(numbers.end(), bytes, bytes + 16);
  }
  sgltest::WriteFile(Name("ld.coef"), sgltest::Concat(Bytes{0, 1, 10, 1}, Vector(2, numbers)));
  Sgl::LoadCoef coef;
  ASSERT_TRUE(coef.Open(Name("ld.coef"), ""));
  Sgl::Float_vector h;
  ASSERT_TRUE(coef.Load(h, 0));
  EXPECT_EQ(h, (Sgl::Float_vector{static_cast<float>(0.1L), -3.5f}));
  // Short numbers open and report sizes but load as zeros.
  sgltest::WriteFile(Name("s.coef"),
                     sgltest::Concat(Bytes{0, 1, 4, 1}, Vector(2, sgltest::Shorts({1000, 2000}))));
  // The same object is opened again on another file, so the state of the first one must be
  // replaced.
  ASSERT_TRUE(coef.Open(Name("s.coef"), ""));
  EXPECT_EQ(coef.GetSize(0), 2);
  ASSERT_TRUE(coef.Load(h, 0));
  EXPECT_EQ(h, (Sgl::Float_vector{0.0f, 0.0f}));
}

// Each case must fail in Open with exactly one logged error and leave the object in its error
// state. The cut headers end before the last header field, while the dimension and type cases have
// a full header with one bad byte.
TEST_F(CoefTest, RefusedFiles) {
  struct Case {
    const char* name;
    Bytes file;
    std::string error;  // under "Sgl_LoadCoef::Open"
  };
  const Case cases[] = {
      {"version_2", Bytes{2, 1, 1, 1, 0, 0}, "File doesn't exist or unsupported file format."},
      {"empty", Bytes{}, "Incomplete file header"},
      {"header_cut_v0", Bytes{0, 1}, "Incomplete file header"},
      {"header_cut_v1", Bytes{1, 0x80, 0xBB}, "Incomplete file header"},
      {"dimension_3", Bytes{0, 3, 1, 1, 1, 0, 0, 0, 0, 0},
       "Unsupported sample dimension 3 (1 or 2 expected)"},
      {"dimension_0", Bytes{0, 0, 1, 1, 1, 0}, "Unsupported sample dimension 0"},
      {"bit_type", Bytes{0, 1, 6, 1, 1, 0}, "Unsupported sample type 6"},
      {"int_type", Bytes{0, 1, 5, 1, 1, 0}, "Unsupported sample type 5"},
      {"type_out_of_range", Bytes{0, 1, 200, 1, 1, 0}, "Unsupported sample type 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    sgltest::WriteFile(Name(".coef"), c.file);
    Sgl::LoadCoef coef;
    EXPECT_FALSE(coef.Open(Name(".coef"), ""));
    EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
    EXPECT_TRUE(log_.HasError("Sgl_LoadCoef::Open", c.error)) << log_.Dump();
    EXPECT_EQ(coef.NoOfVectors, -1);
    EXPECT_EQ(coef.file_version, 0xFF);
    EXPECT_EQ(coef.type, LoadCoef_Type::error);
    EXPECT_EQ(coef.GetSize(0), -1);
    // The value 7 is a marker: a refused Load must leave the caller's vector alone, neither
    // clearing nor resizing it.
    Sgl::Float_vector h{7.0f};
    EXPECT_FALSE(coef.Load(h, 0));
    EXPECT_EQ(h, (Sgl::Float_vector{7.0f}));
  }
  log_.clear();
  Sgl::LoadCoef missing;
  EXPECT_FALSE(missing.Open("none.coef", "nodir"));
  // The joined path is kept even though the open failed.
  EXPECT_EQ(missing.filename, "nodir/none.coef");
  EXPECT_TRUE(
      log_.HasError("Sgl_LoadCoef::Open", "File doesn't exist or unsupported file format."));
}

TEST_F(CoefTest, VectorLongerThanTheFileIsAnError) {
  // Declares 1000 floats and holds 2.
  sgltest::WriteFile(Name(".coef"),
                     sgltest::Concat(Bytes{0, 1, 1, 2}, Vector(1000, Floats({1.0f, 2.0f}))));
  Sgl::LoadCoef coef;
  // Open succeeds because the header is complete. The shortage shows only when the vector is asked
  // for: 1000 floats need 4000 bytes and 8 are there.
  ASSERT_TRUE(coef.Open(Name(".coef"), ""));
  EXPECT_EQ(coef.GetSize(0), -1);
  Sgl::Float_vector h{7.0f};
  EXPECT_FALSE(coef.Load(h, 0));
  EXPECT_EQ(h, (Sgl::Float_vector{7.0f}));
  EXPECT_TRUE(
      log_.HasError("Sgl::LoadCoef::Load", "declares 1000 entries but the file ends before them"))
      << log_.Dump();
  // A later vector behind the truncated one cannot be reached either.
  EXPECT_FALSE(coef.Load(h, 1));
}

TEST_F(CoefTest, ReadCoefficientsFromFile) {
  sgltest::WriteFile(Name("s.bin"), sgltest::Concat(Bytes{9, 9}, sgltest::Shorts({-32768, 16384})));
  Sgl::Float_vector buffer{5, 5, 5};
  // Offset 2 skips the two leading 9 bytes. The shorts are divided by 32768, giving -1 and 0.5,
  // and the result is the count read. The third element was asked for but not in the file, so it
  // keeps its 5.
  EXPECT_EQ(Sgl::f::ReadCoefficientsFromFile(buffer, 3, Name("s.bin"), "", SampleType::ST_short, 2),
            2u);
  EXPECT_EQ(buffer, (Sgl::Float_vector{-1.0f, 0.5f, 5.0f}));
  sgltest::WriteFile(Name("u.bin"), Bytes{0, 128, 255});
  EXPECT_EQ(Sgl::f::ReadCoefficientsFromFile(buffer, 3, Name("u.bin"), "", SampleType::ST_uchar, 0),
            3u);
  // Unsigned bytes are centred on 128: (255 - 128) / 128 = 0.9921875, and byte 0 gives -1.
  EXPECT_EQ(buffer, (Sgl::Float_vector{-1.0f, 0.0f, 0.9921875f}));
  EXPECT_EQ(
      Sgl::f::ReadCoefficientsFromFile(buffer, 2, Name("u.bin"), "", SampleType::ST_double, 0), 0u);
  // Three bytes cannot hold a double, so nothing is read, yet the buffer has already been resized
  // to the requested 2.
  EXPECT_EQ(buffer.size(), 2u);
  // Missing file: the buffer stays as it was.
  Sgl::Float_vector untouched{1, 2};
  EXPECT_EQ(Sgl::f::ReadCoefficientsFromFile(untouched, 9, "none.bin", "", SampleType::ST_float, 0),
            0u);
  EXPECT_EQ(untouched.size(), 2u);
  // An offset no file can have.
  EXPECT_EQ(
      Sgl::f::ReadCoefficientsFromFile(untouched, 4, Name("u.bin"), "", SampleType::ST_uchar, ~0ul),
      0u);
  EXPECT_TRUE(
      log_.HasError("Sgl::f::ReadCoefficientsFromFile", "ReadCoefficientsFromFile wrong offset"));
  // Unlike the missing file, a bad offset is found after the resize, so the size is now 4 although
  // the result is 0.
  EXPECT_EQ(untouched.size(), 4u);
}

TEST_F(CoefTest, ReadComplexCoefficients) {
  sgltest::WriteFile(Name("4.bin"), sgltest::Concat(Bytes{0xEE}, Floats({1, 2, 3, 4})));
  sgltest::WriteFile(Name("3.bin"), Floats({1, 2, 3}));
  Sgl::Complex_vector c;
  // The result counts single numbers, not complex pairs: two entries give 4. Offset 1 skips the
  // 0xEE byte.
  EXPECT_EQ(Sgl::f::ReadCoefficientsFromFile(c, 2, Name("4.bin"), "", SampleType::ST_float, 1), 4u);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[1].re, 3.0f);
  EXPECT_EQ(c[1].im, 4.0f);
  EXPECT_EQ(Sgl::f::ReadCoefficientsFromFile(c, 2, Name("3.bin"), "", SampleType::ST_float, 0), 3u);
  EXPECT_EQ(c[0].re, 1.0f);
  EXPECT_EQ(c[0].im, 2.0f);
  EXPECT_EQ(c[1].re, 3.0f);
  // With an odd count the last imaginary part has no number in the file. It becomes 0 here,
  // replacing the 4 left by the previous read.
  EXPECT_EQ(c[1].im, 0.0f);
  sgltest::WriteFile(Name("u.bin"), Bytes{255});
  EXPECT_EQ(Sgl::f::ReadCoefficientsFromFile(c, 1, Name("u.bin"), "", SampleType::ST_uchar, 0), 1u);
  EXPECT_EQ(c[0].re, 0.9921875f);
  // The absent imaginary part is -1, not 0, because a zero byte decodes to (0 - 128) / 128 for
  // this type.
  EXPECT_EQ(c[0].im, -1.0f);
}

TEST_F(CoefTest, SaveVectorWritesAFloatFltFile) {
  const Sgl::Complex_vector v{Sgl::Complex(1.0f, 2.0f), Sgl::Complex(3.0f, 4.0f)};
  ASSERT_TRUE(Sgl::f::SaveVector(Name("c.flt"), v, 8000));
  // The header is eight bytes: the fourth holds the channel count, 2 for complex data, and the
  // next four hold the rate, 8000 = 0x1F40, low byte first. Real and imaginary parts follow
  // interleaved.
  EXPECT_EQ(sgltest::ReadFile(Name("c.flt")),
            sgltest::Concat(Bytes{0, 0, 0, 2, 0x40, 0x1F, 0, 0}, Floats({1, 2, 3, 4})));
  const Sgl::Float_vector r{0.5f, -0.5f, 0.25f};
  ASSERT_TRUE(Sgl::f::SaveVector(Name("r.flt"), r, 44100));
  // Played back by the file source.
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput source(master, Name("r.flt"), 0, SampleType::ST_float,
                           Sgl::e::FileType::FT_flt);
  EXPECT_EQ(source.GetSamplingRate(), 44100u);
  // Four samples are requested from a file of three, so the last one shows that playback past the
  // end gives 0.
  EXPECT_EQ(sgltest::Play(source, master, 1, 4),
            (std::vector<Sgl::Float>{0.5f, -0.5f, 0.25f, 0.0f}));
  EXPECT_FALSE(Sgl::f::SaveVector("no/such/dir/x.flt", r, 8000));
  EXPECT_EQ(CreateFLTfile("no/such/dir/x.flt", 1, 8000), nullptr);
  // Paths that cannot be created are reported through the return values alone, so the log must
  // still be empty.
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// 300 channels do not fit the single header byte. The value is capped at 255 instead of wrapping
// to 300 - 256 = 44, and the file is still created with an error logged.
TEST_F(CoefTest, CreateFltFileCapsTheChannelByte) {
  FILE* f = CreateFLTfile(Name(".flt"), 300, 8000);
  ASSERT_NE(f, nullptr);
  // The caller owns the returned handle. Closing it flushes the header, which must reach the disk
  // before ReadFile looks at it.
  std::fclose(f);
  EXPECT_EQ(sgltest::ReadFile(Name(".flt"))[3], 255);
  EXPECT_TRUE(log_.HasError("CreateFLTfile", "NoOfChannels to large (> UCHAR_MAX)"));
}

}  // namespace
