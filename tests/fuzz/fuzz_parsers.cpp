// libFuzzer target for the sample-file and coefficient-file parsers. The first byte chooses the
// parser, the rest is the file. Built and run by scripts/fuzz.sh, not part of the test suite.
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "Sgl_lib.h"

namespace {

bool Quiet(const std::string&, const std::string&, bool) { return true; }

const std::string& Path() {
  static const std::string path = "/tmp/sgl_fuzz_" + std::to_string(getpid()) + ".bin";
  return path;
}

void Consume(Sgl::Source& source, Sgl::Clock_ptr master, unsigned lines, Sgl::File& file) {
  // A sink on every line, so each emitted sample goes through a real input routine.
  struct Sink final : Sgl::Block {
    explicit Sink(unsigned n) {
      SetNoOfInputs(n, false);
      std::vector<unsigned> all(n);
      for (unsigned k = 0; k < n; ++k) all[k] = k;
      DefineInput("in", all);
      Execute_ptr = [](INPUT_EXECUTE_ARGS) {
        static volatile Sgl::Float last;
        last = value;
      };
    }
  };
  if (lines == 0 || lines > 8) return;
  Sink sink(lines);
  source.Output("out") >> sink.Input("in");
  // Two segments: the data and what follows its end.
  for (int s = 0; s < 2; ++s) {
    Sgl::Clock::Execute(master, Sgl::File_buffer_size);
    (void)file.GetBytesRead();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    Sgl::log.SetLogFunctionPtr(&Quiet);
    Sgl::log.SetLogState(Sgl::e::LogState::user_function);
    return true;
  }();
  (void)quiet;
  if (size < 1) return 0;
  FILE* f = fopen(Path().c_str(), "wb");
  if (f == nullptr) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);

  const uint8_t choice = data[0] % 6;
  if (choice == 4) {
    Sgl::LoadCoef coef;
    if (coef.Open(Path(), "")) {
      for (int v = 0; v < 3; ++v) {
        coef.GetSize(v);
        Sgl::Float_vector real;
        Sgl::Complex_vector cplx;
        coef.Load(real, v);
        coef.Load(cplx, v);
      }
    }
    Sgl::Float_vector plain;
    Sgl::f::ReadCoefficientsFromFile(plain, 64, Path(), "", Sgl::e::SampleType::ST_short, size % 7);
    return 0;
  }
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  if (choice == 5) {
    Sgl::u::WaveInput source(master, Path(), "", 2);
    Consume(source, master, 2, source);
    Sgl::T_WAVEchunk params;
    Sgl::f::GetWAVEfileParams(Path(), "", &params);
  } else {
    const Sgl::e::FileType types[] = {Sgl::e::FileType::FT_wav, Sgl::e::FileType::FT_flt,
                                      Sgl::e::FileType::FT_tape, Sgl::e::FileType::FT_raw};
    const Sgl::e::SampleType sample = static_cast<Sgl::e::SampleType>(size % 12);
    Sgl::u::FileInput source(master, Path(), 0, choice == 2 ? Sgl::e::SampleType::ST_short : sample,
                             types[choice]);
    Consume(source, master, source.GetNoOfOutputs(), source);
  }
  Sgl::Clock::FreeClocks();
  return 0;
}
