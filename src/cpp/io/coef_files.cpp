// Coefficient files, plain coefficient reads and the .flt vector writer.
#include "io/Sgl_coef.h"

#include <algorithm>
#include <new>

#include "Sgl_logstream.h"
#include "encodings.h"
#include "io/Sgl_formats.h"
#include "io_detail.h"

namespace Sgl {

namespace {

const char* const kOpenSource = "Sgl_LoadCoef::Open";
const char* const kLoadSource = "Sgl::LoadCoef::Load";

// One stored number of a coefficient file, rounded to Float; 0.0 for types that are not loaded.
Float CoefNumber(e::SampleType type, const uint8_t* p) {
  switch (type) {
    case e::SampleType::ST_float: return codec::LoadF32(p);
    case e::SampleType::ST_double: return static_cast<Float>(codec::LoadF64(p));
    case e::SampleType::ST_long_double: return static_cast<Float>(codec::LoadF80(p));
    default: return 0.0f;
  }
}

}  // namespace

bool LoadCoef::Open(const std::string& Filename, const std::string& Dir) {
  filename = io_detail::JoinPath(Dir, Filename);
  file_version = 0xFF;
  NoOfVectors = -1;
  Fp = 0;
  type = e::LoadCoef_Type::error;

  FILE* stream = fopen(filename.c_str(), "rb");
  if (stream != nullptr) {
    uint8_t bytes[8] = {};
    size_t got = fread(bytes, 1, 1, stream);
    const uint8_t version = bytes[0];
    bool complete = got == 1;
    bool supported = complete && (version == 0 || version == 1);
    size_t fields_at = 1;
    if (supported && version == 1) {
      complete = fread(bytes + 1, 1, 4, stream) == 4;
      fields_at = 5;
    }
    if (supported && complete) complete = fread(bytes + fields_at, 1, 3, stream) == 3;
    fclose(stream);

    if (!complete) {
      // Never report header fields the file does not hold.
      LogError(kOpenSource) << "Incomplete file header: " << filename << std::endl;
      return false;
    }
    if (supported) {
      const uint8_t dim = bytes[fields_at];
      const e::SampleType stored = static_cast<e::SampleType>(bytes[fields_at + 1]);
      const int32_t width = f::SampleType2SampleSize(stored);
      // Only real or complex entries of numbers with a width: the vector walk depends on both.
      if (dim != 1 && dim != 2) {
        LogError(kOpenSource) << "Unsupported sample dimension " << static_cast<unsigned>(dim)
                              << " (1 or 2 expected): " << filename << std::endl;
        return false;
      }
      if (width <= 0) {
        LogError(kOpenSource) << "Unsupported sample type "
                              << static_cast<unsigned>(bytes[fields_at + 1]) << ": " << filename
                              << std::endl;
        return false;
      }
      file_version = version;
      Fp = version == 1 ? codec::LoadU32(bytes + 1) : 0;
      sample_dim = dim;
      sample_type = stored;
      sample_size = width;
      NoOfVectors = bytes[fields_at + 2];
      header_size = static_cast<int32_t>(fields_at + 3);
      type = sample_dim == 1 ? e::LoadCoef_Type::real : e::LoadCoef_Type::complex;
      if (NoOfVectors == 1) type = type | e::LoadCoef_Type::FIR;
      if (NoOfVectors == 2) type = type | e::LoadCoef_Type::IIR;
    }
  }
  if (NoOfVectors == -1) {
    LogError(kOpenSource) << "File doesn't exist or unsupported file format." << std::endl;
    return false;
  }
  return true;
}

FILE* LoadCoef::SeekVector(int vector_index, uint32_t& length, const char* source) {
  if (NoOfVectors < 0 || sample_size <= 0 || vector_index < 0) return nullptr;
  FILE* stream = fopen(filename.c_str(), "rb");
  if (stream == nullptr) return nullptr;
  const int64_t end = io_detail::Length(stream);
  if (end < header_size || !io_detail::SeekTo(stream, header_size)) {
    fclose(stream);
    return nullptr;
  }
  const uint64_t entry_bytes =
      static_cast<uint64_t>(sample_dim) * static_cast<uint64_t>(sample_size);
  for (int current = 0;; ++current) {
    uint8_t count[2];
    if (fread(count, 1, 2, stream) != 2) break;
    length = codec::LoadU16(count);
    const uint64_t bytes = length * entry_bytes;
    const int64_t here = io_detail::Tell(stream);
    if (here < 0 || bytes > static_cast<uint64_t>(end - here)) {
      if (source != nullptr)
        LogError(source) << "Vector " << current << " of " << filename << " declares " << length
                         << " entries but the file ends before them" << std::endl;
      break;
    }
    if (current == vector_index) return stream;
    if (!io_detail::SeekTo(stream, here + static_cast<int64_t>(bytes))) break;
  }
  fclose(stream);
  return nullptr;
}

int LoadCoef::GetSize(int vector_no) {
  uint32_t length = 0;
  FILE* stream = SeekVector(vector_no, length, nullptr);
  if (stream == nullptr) return -1;
  fclose(stream);
  return static_cast<int>(length);
}

bool LoadCoef::ReadEntries(FILE* stream, uint32_t length, Float* out, unsigned dims) {
  const uint64_t width = static_cast<uint64_t>(sample_size);
  std::vector<uint8_t> raw(static_cast<size_t>(length * sample_dim * width));
  const bool ok = fread(raw.data(), 1, raw.size(), stream) == raw.size();
  fclose(stream);
  if (!ok) return false;
  for (uint64_t entry = 0; entry < length; ++entry) {
    const uint8_t* numbers = raw.data() + entry * sample_dim * width;
    for (unsigned d = 0; d < dims; ++d)
      out[entry * dims + d] = d < sample_dim ? CoefNumber(sample_type, numbers + d * width) : 0.0f;
  }
  return true;
}

bool LoadCoef::Load(Float_vector& FIR_coef, int vector_index) {
  uint32_t length = 0;
  FILE* stream = SeekVector(vector_index, length, kLoadSource);
  if (stream == nullptr) return false;
  Float_vector values(length);
  if (!ReadEntries(stream, length, values.data(), 1)) return false;
  FIR_coef.swap(values);
  return true;
}

bool LoadCoef::Load(Complex_vector& FIR_coef, int vector_index) {
  uint32_t length = 0;
  FILE* stream = SeekVector(vector_index, length, kLoadSource);
  if (stream == nullptr) return false;
  Float_vector values(2 * static_cast<size_t>(length));
  if (!ReadEntries(stream, length, values.data(), 2)) return false;
  FIR_coef.resize(length);
  for (uint32_t k = 0; k < length; ++k) FIR_coef[k] = Complex(values[2 * k], values[2 * k + 1]);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Plain coefficient reads

namespace {

// The entries Buffer gets for a request of N entries of `per_entry` numbers when the file holds
// `held` entries from the offset: N when the file can fill them or they fit the table bound;
// otherwise only what the file holds, with an error line.
uint64_t BufferEntries(unsigned long N, uint64_t held, unsigned per_entry) {
  if (N <= held || N <= MaxTableValues / per_entry) return N;
  LogError("Sgl::f::ReadCoefficientsFromFile")
      << "N (=" << N << ") is more than the file holds (" << held
      << " from the offset) and more than " << MaxTableValues / per_entry
      << " - Buffer gets what the file holds" << std::endl;
  return held;
}

// Runs `allocate` (of `bytes` bytes); when the machine cannot give them, closes `stream` and
// reports instead of throwing.
template <typename Allocate>
bool Allocated(FILE* stream, uint64_t bytes, Allocate allocate) {
  try {
    allocate();
    return true;
  } catch (const std::bad_alloc&) {
    LogError("Sgl::f::ReadCoefficientsFromFile")
        << bytes << " bytes cannot be allocated - nothing is read" << std::endl;
    fclose(stream);
    return false;
  }
}

// Opens FileDir/FileName, resizes Buffer to BufferEntries (only when the file opens) and reads up
// to `wanted` numbers of `type` from `offset`: the raw bytes in `raw` (zero-filled one number past
// the count) and the count read. False when the file does not open (nothing logged) or the
// offset is wrong (logged).
template <typename Vector>
bool ReadPlainNumbers(Vector& Buffer, unsigned long N, const std::string& FileName,
                      const std::string& FileDir, e::SampleType type, unsigned long offset,
                      uint64_t wanted, std::vector<uint8_t>& raw, uint64_t& count) {
  count = 0;
  const std::string path = io_detail::JoinPath(FileDir, FileName);
  FILE* stream = fopen(path.c_str(), "rb");
  if (stream == nullptr) return false;
  const int64_t end = io_detail::Length(stream);
  const int32_t width = f::SampleType2SampleSize(type);
  const unsigned per_entry = sizeof(typename Vector::value_type) / sizeof(Float);
  const uint64_t bytes_left =
      end > 0 && static_cast<uint64_t>(end) > offset ? static_cast<uint64_t>(end) - offset : 0;
  const uint64_t numbers_held = width > 0 ? bytes_left / static_cast<uint64_t>(width) : 0;
  const uint64_t entries = BufferEntries(N, (numbers_held + per_entry - 1) / per_entry, per_entry);
  if (!Allocated(stream, entries * sizeof(typename Vector::value_type),
                 [&] { Buffer.resize(static_cast<size_t>(entries)); }))
    return false;
  if (offset > static_cast<unsigned long>(INT64_MAX) || end < 0 ||
      !io_detail::SeekTo(stream, static_cast<int64_t>(offset))) {
    LogError("Sgl::f::ReadCoefficientsFromFile")
        << "ReadCoefficientsFromFile wrong offset" << std::endl;
    fclose(stream);
    return false;
  }
  const bool readable = type == e::SampleType::ST_float || type == e::SampleType::ST_short ||
                        type == e::SampleType::ST_uchar;
  if (readable) {
    // Sized by what the file can hold, not by the request.
    const uint64_t left =
        end > static_cast<int64_t>(offset) ? static_cast<uint64_t>(end) - offset : 0;
    const uint64_t numbers = std::min<uint64_t>(wanted, left / static_cast<uint64_t>(width));
    const size_t raw_bytes = static_cast<size_t>(numbers + 1) * static_cast<size_t>(width);
    if (!Allocated(stream, raw_bytes, [&] { raw.assign(raw_bytes, 0); })) return false;
    count = fread(raw.data(), static_cast<size_t>(width), static_cast<size_t>(numbers), stream);
  }
  fclose(stream);
  return true;
}

Float PlainNumber(e::SampleType type, const std::vector<uint8_t>& raw, uint64_t index) {
  switch (type) {
    case e::SampleType::ST_float: return codec::LoadF32(raw.data() + 4 * index);
    case e::SampleType::ST_short:
      return static_cast<Float>(codec::LoadI16(raw.data() + 2 * index)) / 32768.0f;
    default:  // ST_uchar
      return static_cast<Float>(static_cast<int>(raw[index]) - 128) / 128.0f;
  }
}

}  // namespace

namespace f {

uint64_t ReadCoefficientsFromFile(Float_vector& Buffer, unsigned long N,
                                  const std::string& FileName, const std::string& FileDir,
                                  e::SampleType type, unsigned long offset) {
  std::vector<uint8_t> raw;
  uint64_t count = 0;
  if (!ReadPlainNumbers(Buffer, N, FileName, FileDir, type, offset, N, raw, count)) return 0;
  for (uint64_t i = 0; i < count; ++i) Buffer[i] = PlainNumber(type, raw, i);
  return count;
}

uint64_t ReadCoefficientsFromFile(Complex_vector& Buffer, unsigned long N,
                                  const std::string& FileName, const std::string& FileDir,
                                  e::SampleType type, unsigned long offset) {
  std::vector<uint8_t> raw;
  uint64_t count = 0;
  const uint64_t wanted =
      static_cast<uint64_t>(N) > UINT64_MAX / 2 ? UINT64_MAX : 2 * static_cast<uint64_t>(N);
  if (!ReadPlainNumbers(Buffer, N, FileName, FileDir, type, offset, wanted, raw, count)) return 0;
  // A final real part without its imaginary part pairs with a zero number (raw is zero-filled).
  for (uint64_t k = 0; k < (count + 1) / 2; ++k)
    Buffer[k] = Complex(PlainNumber(type, raw, 2 * k), PlainNumber(type, raw, 2 * k + 1));
  return count;
}

namespace {
bool SaveFloats(const std::string& filename, const Float* values, size_t count, unsigned channels,
                const unsigned int& Fp) {
  FILE* stream = CreateFLTfile(filename, channels, Fp);
  if (stream == nullptr) return false;
  std::vector<uint8_t> bytes(4 * count);
  codec::EncodeSamples(e::SampleType::ST_float, false, values, count, 1, bytes.data());
  const size_t written = bytes.empty() ? 0 : fwrite(bytes.data(), 1, bytes.size(), stream);
  // A full disk often shows only when the stream's buffer goes out at closing.
  const bool closed = fclose(stream) == 0;
  if (written != bytes.size() || !closed) {
    LogError("Sgl::f::SaveVector") << "Writing \"" << filename << "\" failed (" << written << " of "
                                   << bytes.size() << " data bytes written)" << std::endl;
    return false;
  }
  return true;
}
}  // namespace

bool SaveVector(const std::string& filename, const Float_vector& vector, const unsigned int& Fp) {
  return SaveFloats(filename, vector.data(), vector.size(), 1, Fp);
}

bool SaveVector(const std::string& filename, const Complex_vector& vector, const unsigned int& Fp) {
  // Complex is two floats without a gap: the vector's storage is the interleaved frames.
  static_assert(sizeof(Complex) == 2 * sizeof(Float), "Complex holds re and im only");
  Float_vector frames(2 * vector.size());
  for (size_t k = 0; k < vector.size(); ++k) {
    frames[2 * k] = vector[k].re;
    frames[2 * k + 1] = vector[k].im;
  }
  return SaveFloats(filename, frames.data(), vector.size() * 2, 2, Fp);
}

}  // namespace f
}  // namespace Sgl

FILE* CreateFLTfile(const std::string& filename, const unsigned int& NoOfChannels,
                    const unsigned int& Fp) {
  Sgl::T_FLT_header header = {};
  header.version(0);
  header.sample_type(0);
  header.sampling_rate(Fp);
  if (NoOfChannels > 255) {
    // The header holds one byte; a wrapped count would misdescribe every frame.
    Sgl::LogError("CreateFLTfile") << "NoOfChannels to large (> UCHAR_MAX)" << std::endl;
    header.no_of_channels(255);
  } else {
    header.no_of_channels(static_cast<unsigned char>(NoOfChannels));
  }
  FILE* stream = fopen(filename.c_str(), "wb");
  if (stream != nullptr) fwrite(header.data, 1, Sgl::FLT_header_LEN, stream);
  return stream;
}
