// The wave source (opening, segment reads, emission) and the .wav header query.
#include "io/Sgl_wave_input.h"

#include <algorithm>

#include "Sgl_logstream.h"
#include "encodings.h"
#include "io_detail.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

// Plays a PCM wave file, one frame for each output call, and answers header queries without
// building a block. The constructor settles the line count and names, then Init opens the file,
// checks the header and sizes the buffers. From then on OutputExecute emits from AudioBuffer and
// calls ReadAudioSegment whenever BufferIndex is back at 0. FileEnd stays true until Init has
// passed all its checks, so a block whose file cannot be used still runs and emits zeros.
WaveInput::WaveInput(Clock_ptr ParentClock, const std::string& FileName_in,
                     const std::string& FileDir_in, unsigned int OutputsNo)
    : FileEnd(true),
      ReadBufferLen(0),
      AudioBufferLen(0),
      BufferIndex(0),
      BytesRemainingInFile(0),
      BytesRead(0),
      SegmentSize(static_cast<uint32_t>(File_buffer_size)),
      SamplingRate(static_cast<uint32_t>(DefaultSamplingFrequency)) {
  SetName("WaveInput", false);
  // Every line has a segment of samples.
  const char* const where = "Sgl::u::WaveInput::WaveInput";
  // Both limits are checked before anything is allocated, with the product in 64 bits so that it
  // cannot wrap.
  if (!kit::LinesFit(where, OutputsNo, 1) ||
      !kit::TableFits(where, "audio buffer", uint64_t{OutputsNo} * SegmentSize,
                      "built with 1 line"))
    OutputsNo = 1;
  Sgl::Source::SetNoOfOutputs(OutputsNo);
  io_detail::DefineFileOutputPorts(*this, OutputsNo);
  RegisterOutputClock(ParentClock, 0);
  FileName = FileName_in;
  FileDir = FileDir_in;
  // Init sizes AudioBuffer from the line count and opens the stored names, so it must come after
  // both are set.
  Init();
  OutputExecute_ptr = OutputExecute;
}

WaveInput::~WaveInput() {
  CloseFile();
  ReadBuffer.clear();
  AudioBuffer.clear();
}

bool WaveInput::SetSkip(long long Offset) {
  (void)Offset;
  LogError("Sgl::u::FileInput::SetSkip") << "not implemented yet" << std::endl;
  return false;
}

// Resetting the handle lets the destructor call this again after Init has already closed the file
// on a failure.
bool WaveInput::CloseFile() {
  if (FileHandle != nullptr) {
    fclose(FileHandle);
    FileHandle = nullptr;
  }
  return true;
}

bool WaveInput::Init() {
  const char* const source = "Sgl::u::WaveInput::Init";
  BufferIndex = 0;
  const uint64_t lines = NoOfOutputs;
  // This length counts four bytes per sample and is capped at 32 bits, while the buffer on the
  // next line is sized in samples.
  AudioBufferLen = static_cast<uint32_t>(std::min<uint64_t>(lines * SegmentSize * 4, UINT32_MAX));
  AudioBuffer.assign(lines * SegmentSize, 0.0f);
  FileEnd = true;
  ReadBufferLen = 0;
  ReadBuffer.clear();
  BytesRead = 0;

  const std::string path = io_detail::JoinPath(FileDir, FileName);
  FileHandle = fopen(path.c_str(), "rb");
  if (FileHandle == nullptr) {
    LogInfo(source) << "(Input file \"" << path << "\" in block <" << GetName()
                    << "> could not be opened" << std::endl;
    WAVEchunk.nChannels = 0;
    return false;
  }
  if (!WAVEchunk.WAVEinfo(FileHandle)) {
    LogError(source) << "This (" << FileName << ") is not PCM WAVE file or file is corrupted !!!"
                     << std::endl;
    CloseFile();
    return false;
  }
  const unsigned channels = WAVEchunk.nChannels;
  const unsigned bits = WAVEchunk.wBitsPerSample;
  if (channels == 1) {
    LogInfo(source) << ">> MONO, Fs=" << WAVEchunk.nSamplesPerSec << ", " << bits << "bits"
                    << std::endl;
  } else if (channels == 2) {
    LogInfo(source) << ">> STEREO, Fs=" << WAVEchunk.nSamplesPerSec << ", " << bits << "bits"
                    << std::endl;
  } else {
    LogInfo(source) << ">> MULTI(" << channels << "), Fs=" << WAVEchunk.nSamplesPerSec << ", "
                    << bits << "bits" << std::endl;
  }
  // Counts the bits of a whole frame, not of one channel's sample: 16-bit stereo has a block of 4
  // bytes and gives 32.
  SampleSize = static_cast<uint64_t>(WAVEchunk.nBlockAlign) * 8;
  // Success leaves the handle on the first sample byte, where ReadAudioSegment starts reading.
  if (!WAVEchunk.FindDATA(FileHandle)) {
    LogError(source) << "No data have been found in PCM file " << FileName << "!!!" << std::endl;
    CloseFile();
    return false;
  }
  // The width sizes the read buffer: anything wider than 32 bits (or none) is not PCM we read.
  if (bits == 0 || bits > 32) {
    LogError(source) << "Unsupported PCM sample size ==> " << bits << " bits!!!" << std::endl;
    CloseFile();
    return false;
  }
  BytesRemainingInFile = WAVEchunk.DataSize;
  FileEnd = false;
  // Bytes for one segment of file frames: 16-bit stereo takes 4 bytes a frame. It follows the
  // file's channels, not the block's lines, and ReadAudioSegment must compute its frame size the
  // same way.
  ReadBufferLen = ((channels * bits) / 8) * SegmentSize;
  ReadBuffer.assign(ReadBufferLen, 0);
  BytesRead = 0;
  SamplingRate = WAVEchunk.nSamplesPerSec;
  return true;
}

// Refills AudioBuffer with one whole segment, whatever is left in the file. Once FileEnd is set it
// writes zeros and no longer touches the handle, which may be null.
void WaveInput::ReadAudioSegment() {
  if (FileEnd) {
    std::fill(AudioBuffer.begin(), AudioBuffer.end(), 0.0f);
    BytesRead = 0;
    return;
  }
  // The limit keeps chunks stored after the data from being played as samples.
  const uint32_t wanted = std::min(BytesRemainingInFile, ReadBufferLen);
  uint8_t* raw = ReadBuffer.data();
  BytesRead = wanted != 0 ? static_cast<uint32_t>(fread(raw, 1, wanted, FileHandle)) : 0;
  BytesRemainingInFile -= BytesRead;
  const unsigned bits = WAVEchunk.wBitsPerSample;
  // If the data ends exactly on a segment boundary, this branch is taken on the next call, with
  // nothing read and the whole segment silent.
  if (BytesRead != ReadBufferLen) {
    // From the frame that the data ends inside on, the segment is silence.
    const uint32_t frame = (WAVEchunk.nChannels * bits) / 8;
    const uint32_t whole = frame == 0 ? BytesRead : BytesRead - BytesRead % frame;
    // With 4-byte frames and 10 bytes read, the first 8 are kept and the rest overwritten. 8-bit
    // PCM is unsigned, so its silence is the midpoint 128 rather than 0.
    std::fill(raw + whole, raw + ReadBufferLen, static_cast<uint8_t>(bits == 8 ? 128 : 0));
    FileEnd = true;
  }
  const e::SampleType type = codec::WavType(bits);
  if (type == e::SampleType::ST_none) {
    LogError("Sgl::u::WaveInput::ReadAudioSegment") << "unsupported PCM sample size" << std::endl;
    return;
  }
  codec::DecodeFrames(type, raw, SegmentSize, WAVEchunk.nChannels, AudioBuffer.data(), NoOfOutputs,
                      NoOfOutputs);
}

// Returns true even after the data has ended, so the source goes on with silence instead of
// stopping.
bool WaveInput::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  WaveInput* self = static_cast<WaveInput*>(source);
  if (self->BufferIndex == 0) self->ReadAudioSegment();
  const unsigned lines = self->NoOfOutputs;
  // Frames lie one after another with one value per line: with 2 lines, frame 3 starts at value 6.
  const Float* frame = self->AudioBuffer.data() + static_cast<uint64_t>(self->BufferIndex) * lines;
  for (unsigned k = 0; k < lines; ++k) self->EmitSample(k, frame[k]);
  // Wrapping to 0 makes the next call read the following segment, so the file is read only when
  // its samples are due.
  if (++self->BufferIndex == self->SegmentSize) self->BufferIndex = 0;
  return true;
}

}  // namespace u

namespace f {

// Runs only WAVEinfo, so the format fields are filled but DataSize is not looked up. A file that
// cannot be opened leaves the record cleared, while one that is refused leaves the values read so
// far.
bool GetWAVEfileParams(const std::string& FileName, const std::string& FileDir,
                       Sgl::T_WAVEchunk_ptr WAVEparams) {
  if (WAVEparams == nullptr) {
    LogError("Sgl::f::GetWAVEfileParams") << "WAVEparams == NULL" << std::endl;
    return false;
  }
  const std::string path = io_detail::JoinPath(FileDir, FileName);
  FILE* stream = fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    WAVEparams->clear();
    return false;
  }
  const bool ok = WAVEparams->WAVEinfo(stream);
  if (!ok) {
    LogError("Sgl::f::GetWAVEfileParams")
        << "This (" << FileName << ") is not PCM WAVE file or file is corrupted !!!" << std::endl;
  }
  fclose(stream);
  return ok;
}

}  // namespace f
}  // namespace Sgl
