// Coefficient files (.coef) and vectors written as .flt files.
#pragma once

#include "Sgl_misc.h"
#include "Sgl_types.h"

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace Sgl {

// Reads the header of a coefficient file and loads its vectors. No file stays open between
// calls; every operation reopens `filename`.
class LoadCoef {
 public:
  std::string filename;
  uint8_t file_version;  // 0 or 1; 0xFF when no supported file has been opened
  e::LoadCoef_Type type;
  e::SampleType sample_type;
  int32_t sample_size;  // bytes per number
  uint8_t sample_dim;   // numbers per entry: 1 real, 2 complex
  int32_t NoOfVectors;  // -1 when no file has been opened
  uint32_t Fp;          // Hz; 0 for version 0 files
  int32_t header_size;  // bytes before the first vector

  LoadCoef()
      : file_version(0xFF),
        type(e::LoadCoef_Type::error),
        sample_type(e::SampleType::ST_none),
        sample_size(-1),
        sample_dim(0),
        NoOfVectors(-1),
        Fp(0),
        header_size(0) {}
  ~LoadCoef() {}

  bool Open(const std::string& Filename, const std::string& Dir);
  int GetNoOfVectors() { return NoOfVectors; }
  // Entry count of vector vector_no (from 0), or -1.
  int GetSize(int vector_no);
  // Real parts of vector vector_index.
  bool Load(Float_vector& FIR_coef, int vector_index);
  // Vector vector_index as complex values (a real file gives imaginary parts 0).
  bool Load(Complex_vector& FIR_coef, int vector_index);

 private:
  // Opens `filename` and walks to vector `vector_index`: its entry count in `length` and the
  // stream at its first entry, the whole vector checked to lie inside the file. Null otherwise.
  FILE* SeekVector(int vector_index, uint32_t& length, const char* source);
  // Reads the vector the stream stands at and converts it: `dims` values per entry go to out.
  bool ReadEntries(FILE* stream, uint32_t length, Float* out, unsigned dims);
};

namespace f {
// N numbers of `type` (ST_float, ST_short or ST_uchar) from byte `offset`; the count read.
uint64_t ReadCoefficientsFromFile(Float_vector& Buffer, unsigned long N,
                                  const std::string& FileName, const std::string& FileDir,
                                  e::SampleType type, unsigned long offset);
// N complex values stored as (re, im) pairs; the count of numbers read.
uint64_t ReadCoefficientsFromFile(Complex_vector& Buffer, unsigned long N,
                                  const std::string& FileName, const std::string& FileDir,
                                  e::SampleType type, unsigned long offset);
// Writes a vector as a one-channel (real) or two-channel (complex) float .flt file.
bool SaveVector(const std::string& filename, const Float_vector& vector, const unsigned int& Fp);
bool SaveVector(const std::string& filename, const Complex_vector& vector, const unsigned int& Fp);
}  // namespace f

}  // namespace Sgl

// Creates (truncating) a .flt file for float samples with its header written; the open stream,
// or null. The caller writes the frames and closes it.
FILE* CreateFLTfile(const std::string& filename, const unsigned int& NoOfChannels,
                    const unsigned int& Fp);
