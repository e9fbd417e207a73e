// The sampling rate of a wave file, as the wave examples check it before building.
#include "SglE_examples.h"

long CheckFs(const std::string& WaveName, const std::string& Dir) {
  Sgl::T_WAVEchunk params;
  if (Sgl::f::GetWAVEfileParams(WaveName, Dir, &params))
    return static_cast<long>(params.nSamplesPerSec);
  return 0;
}
