// The float coefficient readers on files written here byte by byte: what they return, and that
// sizes taken from a file never reach past its end.
#include <cmath>
#include <cstring>
#include <limits>

#include "example_env.h"

namespace sgltest {
namespace {

void WriteFloats(const std::string& path, const std::vector<float>& values) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (float v : values) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, 4);
    for (int k = 0; k < 4; ++k) out.put(static_cast<char>((bits >> (8 * k)) & 0xFF));
  }
}

// [rate, x, c, 5c fillers, N, h...]
std::vector<float> Resampler(float rate, float c, float N, const std::vector<float>& h) {
  std::vector<float> values = {rate, 0.0f, c};
  for (int k = 0; k < 5 * static_cast<int>(c); ++k) values.push_back(-1.0f);
  values.push_back(N);
  values.insert(values.end(), h.begin(), h.end());
  return values;
}

struct ResamplerCase {
  const char* name;
  std::vector<float> file;
  long asked;         // length handed to the coefficient reader
  int length;         // what the length reader returns
  long rate;          // what the coefficient reader returns
  bool error;         // an error line is written
  bool reads = true;  // the coefficients replace the vector (else it stays as it was)
};

class ResamplerReaderTest : public ExampleTest,
                            public ::testing::WithParamInterface<ResamplerCase> {};

TEST_P(ResamplerReaderTest, ReadsOnlyWhatTheFileHolds) {
  const ResamplerCase& c = GetParam();
  std::filesystem::create_directories("coef");
  WriteFloats("coef/Stage.flt", c.file);
  sgltest::LogCapture log;
  EXPECT_EQ(ReadResamplerCoef("Stage.flt", "coef"), c.length);
  Sgl::Float_vector h = {9.0f};
  EXPECT_EQ(ReadResamplerCoef("Stage.flt", "coef", c.asked, h), c.rate);
  if (c.reads) {
    ASSERT_EQ(h.size(), static_cast<size_t>(c.asked));
    const size_t first = c.file.size() - h.size();
    for (size_t k = 0; k < h.size(); ++k) EXPECT_EQ(h[k], c.file[first + k]) << k;
  } else {
    EXPECT_EQ(h, Sgl::Float_vector{9.0f});
  }
  EXPECT_EQ(log.ErrorCount() > 0, c.error) << log.Dump();
  if (c.error) {
    EXPECT_TRUE(log.HasError("ReadResamplerCoef", "File Stage.flt: ")) << log.Dump();
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Files, ResamplerReaderTest,
    ::testing::Values(
        ResamplerCase{"Valid", Resampler(44100.0f, 2.0f, 3.0f, {0.25f, 0.5f, 0.25f}), 3, 3, 44100,
                      false},
        ResamplerCase{"NoFillers", Resampler(48000.7f, 0.0f, 2.0f, {1.0f, -1.0f}), 2, 2, 48000,
                      false},
        ResamplerCase{"OtherLength", Resampler(44100.0f, 1.0f, 3.0f, {1.0f, 2.0f, 3.0f}), 4, 3, 0,
                      false, false},
        // A length the file cannot hold reads as no filter: nothing is allocated for it.
        ResamplerCase{"LengthPastTheEnd", Resampler(44100.0f, 1.0f, 1e9f, {1.0f, 2.0f}), 1000000000,
                      0, 0, true, false},
        ResamplerCase{"NegativeLength", Resampler(44100.0f, 1.0f, -3.0f, {1.0f}), 1, 0, 0, true,
                      false},
        ResamplerCase{"LengthNotANumber", Resampler(44100.0f, 1.0f, kNaN, {1.0f}), 1, 0, 0, true,
                      false},
        // The length's offset lies past the end: it reads as 0, an empty filter.
        ResamplerCase{"CountPastTheEnd", {44100.0f, 0.0f, 1e8f, 2.0f}, 0, 0, 44100, false},
        ResamplerCase{"RateNotANumber", Resampler(kNaN, 0.0f, 1.0f, {1.0f}), 1, 1, 0, true, false},
        ResamplerCase{"Empty", {}, 0, 0, 0, false}),
    [](const ::testing::TestParamInfo<ResamplerCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(ExampleTest, MissingResamplerFileGivesZeroQuietly) {
  sgltest::LogCapture log;
  EXPECT_EQ(ReadResamplerCoef("none.flt", "coef"), 0);
  Sgl::Float_vector h = {1.0f};
  EXPECT_EQ(ReadResamplerCoef("none.flt", "coef", 0, h), 0);
  EXPECT_EQ(h.size(), 1u);
  EXPECT_EQ(log.lines().size(), 0u) << log.Dump();
}

// [P, a (P+1 pairs), b (P+1 pairs), D]
std::vector<float> IIRFile(float P, unsigned pairs, float D, bool with_delay = true) {
  std::vector<float> values = {P};
  for (unsigned k = 0; k < 4 * pairs; ++k) values.push_back(0.125f * static_cast<float>(k + 1));
  if (with_delay) values.push_back(D);
  return values;
}

struct IIRCase {
  const char* name;
  std::vector<float> file;
  int order;            // what the order reader returns
  unsigned long asked;  // order handed to the coefficient reader
  int delay;            // what the coefficient reader returns
  bool filled;          // A and B were read
  bool error;
};

class IIRReaderTest : public ExampleTest, public ::testing::WithParamInterface<IIRCase> {};

TEST_P(IIRReaderTest, ReadsOnlyWhatTheFileHolds) {
  const IIRCase& c = GetParam();
  std::filesystem::create_directories("coef");
  WriteFloats("coef/IIR_1.flt", c.file);
  sgltest::LogCapture log;
  EXPECT_EQ(ReadIIRCoef("IIR_1.flt", "coef"), c.order);
  Sgl::Complex_vector A(1), B(1);
  EXPECT_EQ(ReadIIRCoef("IIR_1.flt", "coef", c.asked, A, B), c.delay);
  if (c.filled) {
    ASSERT_EQ(A.size(), c.asked + 1);
    ASSERT_EQ(B.size(), c.asked + 1);
    for (size_t k = 0; k <= c.asked; ++k) {
      EXPECT_EQ(A[k].re, c.file[1 + 2 * k]);
      EXPECT_EQ(A[k].im, c.file[2 + 2 * k]);
      EXPECT_EQ(B[k].re, c.file[1 + 2 * (c.asked + 1) + 2 * k]);
      EXPECT_EQ(B[k].im, c.file[2 + 2 * (c.asked + 1) + 2 * k]);
    }
  } else {
    EXPECT_EQ(A.size(), 1u);
    EXPECT_EQ(B.size(), 1u);
  }
  EXPECT_EQ(log.ErrorCount() > 0, c.error) << log.Dump();
  if (c.error) {
    EXPECT_TRUE(log.HasError("ReadIIRCoef", "File IIR_1.flt")) << log.Dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, IIRReaderTest,
    ::testing::Values(IIRCase{"FirstOrder", IIRFile(1.0f, 2, 12.0f), 1, 1, 12, true, false},
                      IIRCase{"SecondOrder", IIRFile(2.9f, 3, 0.0f), 2, 2, 0, true, false},
                      IIRCase{"NoDelay", IIRFile(1.0f, 2, 0.0f, false), 1, 1, 0, true, false},
                      IIRCase{"OrderPastTheEnd", IIRFile(4e9f, 2, 3.0f), 0, 4000000000ul, 0, false,
                              true},
                      IIRCase{"AskedPastTheEnd", IIRFile(1.0f, 2, 3.0f), 1, 5, 0, false, true},
                      IIRCase{"NegativeOrder", IIRFile(-1.0f, 2, 3.0f), 0, 0, 0, true, true},
                      IIRCase{"NegativeDelay", IIRFile(1.0f, 2, -5.0f), 1, 1, 0, true, true},
                      IIRCase{"OrderOnly", {1.0f}, 0, 1, 0, false, true}),
    [](const ::testing::TestParamInfo<IIRCase>& info) { return std::string(info.param.name); });

TEST_F(ExampleTest, MissingIIRFileGivesZeroQuietly) {
  sgltest::LogCapture log;
  EXPECT_EQ(ReadIIRCoef("IIR_9.flt", "coef"), 0);
  Sgl::Complex_vector A, B;
  EXPECT_EQ(ReadIIRCoef("IIR_9.flt", "coef", 1, A, B), 0);
  EXPECT_TRUE(A.empty() && B.empty());
  EXPECT_EQ(log.lines().size(), 0u) << log.Dump();
}

}  // namespace
}  // namespace sgltest
