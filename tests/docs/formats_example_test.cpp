// The Python example of docs/formats.md reads what the library writes: each case writes a file
// with the library (or, for .coef, the layout the page gives, checked with LoadCoef) and
// compares the example's result with the values the library holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "oracle.h"

namespace {

using Sgl::Float;

const char* const kPage = SGL_DOCS_DIR "/formats.md";

// The result is one flat list: two leading header numbers, the sample rate first, then the values
// in file order.
std::vector<double> ReadWithPage(const std::string& reader, const std::string& path) {
  return sgltest::RunOracle("formats_doc.py", {}, {kPage, reader, path});
}

// 2-channel frames through a file sink of the given container and type.
void WriteThroughSink(const std::string& path, Sgl::e::SampleType type, Sgl::e::FileType file_type,
                      const std::vector<Float>& frames) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    // The inner scope destroys source and sink before the clocks are freed, and before the caller
    // opens the file for reading.
    sgltest::PlaybackSource source(master, 2, frames);
    Sgl::u::FileOutput sink(path, type, 2, file_type, 16000);
    ASSERT_TRUE(source.Output("out") >> sink.Input("in"));
    // The values are interleaved, two to a frame, so 8 values take 4 clock cycles.
    Sgl::Clock::Execute(master, frames.size() / 2);
  }
  Sgl::Clock::FreeClocks();
}

// What the library's file source reads back from the same file.
std::vector<Float> ReadBack(const std::string& path, Sgl::e::SampleType type,
                            Sgl::e::FileType file_type, size_t frames) {
  std::vector<Float> out;
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    Sgl::u::FileInput source(master, path, 2, type, file_type);
    sgltest::RecordingSink sink(2);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(source.Output("out") >> sink.Input("in"));
    Sgl::Clock::Execute(master, frames);
    // Copied out while the sink still exists; it ends with this scope.
    out = sink.All();
  }
  Sgl::Clock::FreeClocks();
  return out;
}

class FormatsExample : public sgltest::DiagramTest {};

TEST_F(FormatsExample, ReadsTheSampleFilesTheSinkWrites) {
  // Four stereo frames, left and right interleaved. Values such as 0.3 have no exact short or
  // uchar form, so the test compares the page's reader with the library's own reader and not with
  // these numbers.
  const std::vector<Float> frames{0.5f, -0.25f, 0.125f, 0.75f, -1.0f, 0.0f, 0.3f, -0.7f};
  // The sink is given 16000 for each file, but the raw case expects a rate of 0 from the page's
  // reader.
  struct Case {
    const char* file;
    Sgl::e::SampleType type;
    Sgl::e::FileType container;
    const char* reader;
    double rate;
  } cases[] = {
      {"float.flt", Sgl::e::SampleType::ST_float, Sgl::e::FileType::FT_flt, "flt", 16000},
      {"short.flt", Sgl::e::SampleType::ST_short, Sgl::e::FileType::FT_flt, "flt", 16000},
      {"short.wav", Sgl::e::SampleType::ST_short, Sgl::e::FileType::FT_wav, "wav", 16000},
      {"uchar.wav", Sgl::e::SampleType::ST_uchar, Sgl::e::FileType::FT_wav, "wav", 16000},
      {"scaled.wav", Sgl::e::SampleType::ST_scaled_float, Sgl::e::FileType::FT_wav, "wav", 16000},
      {"float.raw", Sgl::e::SampleType::ST_float, Sgl::e::FileType::FT_raw, "raw", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteThroughSink(c.file, c.type, c.container, frames);
    const std::vector<Float> library = ReadBack(c.file, c.type, c.container, frames.size() / 2);
    const std::vector<double> page = ReadWithPage(c.reader, c.file);
    // Two header numbers plus 8 samples make 10; stopping here on another size keeps the indexing
    // of `page` below in range.
    ASSERT_EQ(page.size(), 2 + frames.size());
    EXPECT_EQ(page[0], c.rate);
    EXPECT_EQ(page[1], 2);
    for (size_t k = 0; k < frames.size(); ++k)
      EXPECT_FLOAT_EQ(static_cast<Float>(page[2 + k]), library[k]) << "value " << k;
  }
}

// Each complex entry is read as its real part, then its imaginary part. The values are exact in
// binary floating point, so plain equality holds where the sample files need EXPECT_FLOAT_EQ.
TEST_F(FormatsExample, ReadsTheVectorsOfSaveVector) {
  const Sgl::Complex_vector v{Sgl::Complex(1.5f, -2.0f), Sgl::Complex(0.25f, 4.0f)};
  ASSERT_TRUE(Sgl::f::SaveVector("vector.flt", v, 44100));
  const std::vector<double> page = ReadWithPage("flt", "vector.flt");
  EXPECT_EQ(page, (std::vector<double>{44100, 2, 1.5, -2.0, 0.25, 4.0}));
}

TEST_F(FormatsExample, ReadsACoefficientFileAsLoadCoefDoes) {
  // Version 1, Fp 48000, complex doubles, two vectors of 2 and 1 entries, as the page lays out.
  std::vector<uint8_t> bytes{1, 0x80, 0xBB, 0, 0, 2, 9, 2};
  // Appends the eight bytes as they lie in memory, so the file takes the byte order of the machine
  // that runs the test.
  auto put_double = [&](double d) {
    uint8_t b[8];
    std::memcpy(b, &d, 8);
    bytes.insert(bytes.end(), b, b + 8);
  };
  bytes.insert(bytes.end(), {2, 0});
  // Real and imaginary parts alternate: four doubles make the two entries of the first vector, and
  // the two doubles further down make the single entry of the second.
  for (double d : {1.0, -0.5, 0.25, 2.0}) put_double(d);
  bytes.insert(bytes.end(), {1, 0});
  for (double d : {3.0, -3.0}) put_double(d);
  FILE* f = std::fopen("two.coef", "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);

  Sgl::LoadCoef coef;
  ASSERT_TRUE(coef.Open("two.coef", ""));
  EXPECT_EQ(coef.Fp, 48000u);
  // Built in the shape the page's reader returns, with the header numbers first and then the
  // entries of both vectors without a break between them.
  std::vector<double> library{static_cast<double>(coef.Fp), 2};
  for (int k = 0; k < coef.GetNoOfVectors(); ++k) {
    Sgl::Complex_vector v;
    ASSERT_TRUE(coef.Load(v, k));
    for (const Sgl::Complex& c : v) library.insert(library.end(), {c.re, c.im});
  }
  EXPECT_EQ(ReadWithPage("coef", "two.coef"), library);
}

}  // namespace
