// The mixer facade. No mixer is driven on this platform: a single virtual recording line,
// "PCM wave file", is kept; every other query answers with a value that marks it unavailable.
#pragma once

#include "Sgl_types.h"
#include "audio/Sgl_AudioMixer_types.h"

#include <stdint.h>

#include <string>
#include <vector>

typedef uint32_t DWORD;
typedef uint32_t UINT;

namespace Sgl {
const int AM_MasterControl = -1;   // the master line, as a destination line number
const int AM_PCMwaveFile = -2;     // the virtual source line
const int AM_PCMwaveFileON = -2;   // SetActiveSourceLine: switch the virtual line on
const int AM_PCMwaveFileOFF = -3;  // SetActiveSourceLine: switch it off
}  // namespace Sgl

// Channel 0 is left, 1 right. A right-channel MUTED_INACTIVE or negative volume stands for the
// left value; a volume of -1.0 marks a missing line, -2.0 a value that cannot be read here.
class TAudioMixer {
 public:
  bool MixerSupported;
  bool InputMixer_support;
  std::string Input_MixerName;
  std::string Output_MixerName;
  std::string Input_Output_MixerName;
  int32_t Mixer_InputLinesNumber;
  Sgl::e::AM_MutedState Memorized_OUT_MasterState[2];
  double Memorized_OUT_MasterVolume[2];
  std::vector<Sgl::e::AM_MutedState> Memorized_OUT_LinesStates;  // two per line (left, right)
  std::vector<double> Memorized_OUT_LinesVolumes;                // two per line (left, right)
  bool MixerSettingsMemorized_WAVEIN;
  bool MixerSettingsMemorized_OUT;
  bool PCMwaveFileActive;
  double PCMwaveFileActiveValue;

  static std::string PCMwaveFileName;
  static std::vector<DWORD> Types;
  static std::vector<std::string> TypesNames;
  static std::vector<DWORD> ComponentTypes;
  static std::vector<std::string> ComponentNames;

  static long GetNoOfWaveInDevices();
  static std::string GetWaveInDevName(UINT DevNo);
  static long GetNoOfWaveOutDevices();
  static std::string GetWaveOutDevName(UINT DevNo);
  static const std::string GetMixerControlType(DWORD dwControlType);
  static const std::string GetMixerComponentType(DWORD dwComponentType);

  // Both device numbers are ignored here.
  TAudioMixer(UINT WaveInDevNo, UINT WaveOutDevNo);
  ~TAudioMixer();

  std::string GetMixerName();

  std::string GetSourceLineName(int ind);
  DWORD GetSourceLineType(int ind);
  int GetNumberOfSourceLines();
  std::string GetDestLineName(int ind);
  DWORD GetDestLineType(int ind);
  int GetNumberOfDestLines();

  int GetActiveSourceLine();
  void SetActiveSourceLine(int ActiveNo);
  void SetActiveSourceLine(std::string ActiveName);
  void SetSourceLineState(int LineNo, bool IsActive);
  double GetActiveSourceLineVolume();
  double GetSourceLineVolume(int LineNo);
  bool GetSourceLineState(int LineNo);
  bool SetActiveSourceLineVolume(double Vol);
  bool SetSourceLineVolume(int LineNo, double Vol);

  Sgl::e::AM_MutedState GetDestLineState(int LineNo, int Channel);
  bool SetDestLineState(int LineNo, Sgl::e::AM_MutedState IsMuted_Left,
                        Sgl::e::AM_MutedState IsMuted_Right);
  double GetDestLineVolume(int LineNo, int Channel);
  bool SetDestLineVolume(int LineNo, double Vol_Left, double Vol_Right);

  void MemorizeMixerSettings_WAVEIN();
  void ForgetMixerSettings_WAVEIN();
  void RestoreMixerSettings_WAVEIN();
  void MemorizeMixerSettings_OUT();
  void ForgetMixerSettings_OUT();
  void RestoreMixerSettings_OUT();
};
