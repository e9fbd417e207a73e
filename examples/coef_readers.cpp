// Readers of the headerless float coefficient files of the resampler and of the IIR band
// filters. Every count, offset and length taken from a file is checked against the file's size
// before anything is allocated or read with it.
#include "SglE_examples.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

namespace {

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  const char last = dir.back();
  if (last == '/' || last == '\\') return dir + name;
  return dir + "/" + name;
}

// Floats the file holds; false when it cannot be opened.
bool FloatsInFile(const std::string& name, const std::string& dir, uint64_t& count) {
  const std::string path = JoinPath(dir, name);
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  if (probe == nullptr) return false;
  std::fclose(probe);
  std::error_code error;
  const uintmax_t bytes = std::filesystem::file_size(path, error);
  count = error ? 0 : static_cast<uint64_t>(bytes / 4);
  return true;
}

// Value `index` of the file; 0 beyond its end.
Sgl::Float ValueAt(const std::string& name, const std::string& dir, uint64_t index,
                   uint64_t floats) {
  if (index >= floats) return 0.0f;
  Sgl::Float_vector one;
  if (Sgl::f::ReadCoefficientsFromFile(one, 1, name, dir, Sgl::e::SampleType::ST_float,
                                       static_cast<unsigned long>(4 * index)) != 1)
    return 0.0f;
  return one[0];
}

// A count read from a file, truncated; false (with an error line) when it is not a number in
// [0, limit].
bool CountFrom(Sgl::Float value, uint64_t limit, const char* source, const char* what,
               const std::string& name, uint64_t& count) {
  const double truncated = std::trunc(static_cast<double>(value));
  if (!std::isfinite(truncated) || truncated < 0.0 || truncated > static_cast<double>(limit)) {
    Sgl::LogError(source) << "File " << name << ": " << what << " " << value
                          << " does not fit the file" << std::endl;
    return false;
  }
  count = static_cast<uint64_t>(truncated);
  return true;
}

// The filter length of a resampler file and where its coefficients start; false when the
// file cannot be opened. A length that does not fit the file gives length 0.
bool ResamplerLayout(const std::string& name, const std::string& dir, uint64_t& floats,
                     uint64_t& first, uint64_t& length) {
  length = 0;
  first = 0;
  if (!FloatsInFile(name, dir, floats)) return false;
  const double c = std::trunc(static_cast<double>(ValueAt(name, dir, 2, floats)));
  // An offset outside the file reads as 0, the same as a value beyond its end.
  if (!std::isfinite(c) || c < 0.0 || 5.0 * c + 3.0 >= static_cast<double>(floats)) return true;
  const uint64_t at = 5 * static_cast<uint64_t>(c) + 3;
  first = at + 1;
  uint64_t N = 0;
  if (CountFrom(ValueAt(name, dir, at, floats), floats - first, "ReadResamplerCoef",
                "filter length", name, N))
    length = N;
  return true;
}

}  // namespace

int ReadResamplerCoef(const std::string& name, const std::string& dir) {
  uint64_t floats = 0, first = 0, length = 0;
  if (!ResamplerLayout(name, dir, floats, first, length)) return 0;
  return static_cast<int>(length);
}

long ReadResamplerCoef(const std::string& name, const std::string& dir, long N_LPF_in,
                       Sgl::Float_vector& h_LPF) {
  uint64_t floats = 0, first = 0, length = 0;
  if (!ResamplerLayout(name, dir, floats, first, length)) return 0;
  if (N_LPF_in < 0 || length != static_cast<uint64_t>(N_LPF_in)) return 0;
  const double rate = std::trunc(static_cast<double>(ValueAt(name, dir, 0, floats)));
  if (!std::isfinite(rate) || rate < 0.0 ||
      rate > static_cast<double>(std::numeric_limits<int32_t>::max())) {
    Sgl::LogError("ReadResamplerCoef")
        << "File " << name << ": sampling rate " << rate << " is not valid" << std::endl;
    return 0;
  }
  Sgl::Float_vector coefficients;
  if (length > 0 &&
      Sgl::f::ReadCoefficientsFromFile(coefficients, static_cast<unsigned long>(length), name, dir,
                                       Sgl::e::SampleType::ST_float,
                                       static_cast<unsigned long>(4 * first)) != length)
    return 0;
  coefficients.resize(static_cast<size_t>(length));
  h_LPF = coefficients;
  return static_cast<long>(rate);
}

int ReadIIRCoef(const std::string& name, const std::string& dir) {
  uint64_t floats = 0;
  if (!FloatsInFile(name, dir, floats) || floats == 0) return 0;
  // The order is followed by 2(P+1) complex coefficients, four floats per order step.
  uint64_t P = 0;
  const uint64_t limit = floats >= 5 ? (floats - 1) / 4 - 1 : 0;
  if (floats < 5 ||
      !CountFrom(ValueAt(name, dir, 0, floats), limit, "ReadIIRCoef", "order", name, P)) {
    if (floats < 5)
      Sgl::LogError("ReadIIRCoef") << "File " << name << " holds no filter" << std::endl;
    return 0;
  }
  return static_cast<int>(P);
}

int ReadIIRCoef(const std::string& name, const std::string& dir, unsigned long Order,
                Sgl::Complex_vector& A, Sgl::Complex_vector& B) {
  uint64_t floats = 0;
  if (!FloatsInFile(name, dir, floats)) return 0;
  const uint64_t pairs = static_cast<uint64_t>(Order) + 1;
  if (Order >= std::numeric_limits<uint32_t>::max() || 1 + 4 * pairs > floats) {
    Sgl::LogError("ReadIIRCoef") << "File " << name << " is too short for order " << Order
                                 << std::endl;
    return 0;
  }
  Sgl::Complex_vector a, b;
  if (Sgl::f::ReadCoefficientsFromFile(a, static_cast<unsigned long>(pairs), name, dir,
                                       Sgl::e::SampleType::ST_float, 4) != 2 * pairs ||
      Sgl::f::ReadCoefficientsFromFile(b, static_cast<unsigned long>(pairs), name, dir,
                                       Sgl::e::SampleType::ST_float,
                                       static_cast<unsigned long>(8 * pairs + 4)) != 2 * pairs)
    return 0;
  A = a;
  B = b;
  uint64_t delay = 0;
  const uint64_t at = 1 + 4 * pairs;
  if (at >= floats) return 0;
  if (!CountFrom(ValueAt(name, dir, at, floats),
                 static_cast<uint64_t>(std::numeric_limits<int32_t>::max()), "ReadIIRCoef", "delay",
                 name, delay))
    return 0;
  return static_cast<int>(delay);
}
