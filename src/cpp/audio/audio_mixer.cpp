// The mixer facade: one virtual recording line; every other query answers "unavailable".
#include "audio/audio_mixer.h"

#include "Sgl_logstream.h"

namespace {
const char kNotImplemented[] = "Not yet implemented on this platform";
const DWORD kNoType = 0xFFFFFFFF;  // also the end marker of ComponentTypes
}  // namespace

// Built before every other library global (see dbg/Sgl_setup.h).
std::string TAudioMixer::PCMwaveFileName SGL_INIT_PRIORITY(SGL_INIT_PRIO_MIXER) = "PCM wave file";
std::vector<DWORD> TAudioMixer::Types SGL_INIT_PRIORITY(SGL_INIT_PRIO_MIXER);
std::vector<std::string> TAudioMixer::TypesNames SGL_INIT_PRIORITY(SGL_INIT_PRIO_MIXER) = {"END"};
// Runs parallel to ComponentNames. The last entry ends the search, and its name is the answer for
// types that are not in the table.
std::vector<DWORD> TAudioMixer::ComponentTypes SGL_INIT_PRIORITY(SGL_INIT_PRIO_MIXER) = {kNoType};
std::vector<std::string> TAudioMixer::ComponentNames SGL_INIT_PRIORITY(SGL_INIT_PRIO_MIXER) = {
    "0xffffffff"};

long TAudioMixer::GetNoOfWaveInDevices() { return -1; }
std::string TAudioMixer::GetWaveInDevName(UINT) { return std::string(); }
long TAudioMixer::GetNoOfWaveOutDevices() { return -1; }
std::string TAudioMixer::GetWaveOutDevName(UINT) { return std::string(); }

const std::string TAudioMixer::GetMixerControlType(DWORD) {
  Sgl::LogError("TAudioMixer::GetMixerControlType") << kNotImplemented << std::endl;
  return std::string();
}

// Looks the type up and falls back to the name of the end entry. With the initial table of one
// entry the loop never advances, so any type gives "0xffffffff".
const std::string TAudioMixer::GetMixerComponentType(DWORD dwComponentType) {
  size_t k = 0;
  // Comparing k + 1 with the size keeps the search on the last entry and also copes with an empty
  // table: 1 < 0 fails, k stays 0, and the test below returns an empty string.
  while (k + 1 < ComponentTypes.size() && ComponentTypes[k] != dwComponentType &&
         ComponentTypes[k] != kNoType)
    ++k;
  return k < ComponentNames.size() ? ComponentNames[k] : std::string();
}

// Puts the object into the "nothing supported" state and then takes a snapshot of the settings,
// which the destructor plays back. Both device numbers are ignored.
TAudioMixer::TAudioMixer(UINT, UINT)
    : Mixer_InputLinesNumber(0),
      Memorized_OUT_MasterState{Sgl::e::AM_MutedState::MUTED_INACTIVE,
                                Sgl::e::AM_MutedState::MUTED_INACTIVE},
      Memorized_OUT_MasterVolume{-1.0, -1.0},
      PCMwaveFileActive(false),
      PCMwaveFileActiveValue(0.0) {
  const char* src = "TAudioMixer::TAudioMixer";
  Sgl::LogInfo(src) << "Mixer initialization start" << std::endl;
  MixerSupported = false;
  InputMixer_support = false;
  Input_MixerName.clear();
  Output_MixerName.clear();
  Mixer_InputLinesNumber = 0;
  Memorized_OUT_LinesStates.clear();
  Memorized_OUT_LinesVolumes.clear();
  Sgl::LogError(src) << "Not supported on this platform" << std::endl;
  Sgl::LogInfo(src) << "Finished mixer configuration detection" << std::endl;
  // Both flags start as false; the two calls below then set them according to what was memorized.
  MixerSettingsMemorized_WAVEIN = false;
  MixerSettingsMemorized_OUT = false;
  Sgl::LogInfo(src) << "MemorizeMixerSettings_WAVEIN" << std::endl;
  MemorizeMixerSettings_WAVEIN();
  Sgl::LogInfo(src) << "MemorizeMixerSettings_OUT" << std::endl;
  MemorizeMixerSettings_OUT();
  Sgl::LogInfo(src) << "Constructor finaly reached the end" << std::endl;
}

// Restoring must come before forgetting, because forgetting clears the flag and the lists that the
// restore reads.
TAudioMixer::~TAudioMixer() {
  RestoreMixerSettings_WAVEIN();
  RestoreMixerSettings_OUT();
  ForgetMixerSettings_WAVEIN();
  ForgetMixerSettings_OUT();
}

// Equal names are given once, different ones joined: "A" and "A" give "A", "A" and "B" give "A/B".
// The constructor clears both, so the result is empty until one of them is set.
std::string TAudioMixer::GetMixerName() {
  Input_Output_MixerName = Input_MixerName;
  if (Input_MixerName != Output_MixerName) Input_Output_MixerName += "/" + Output_MixerName;
  return Input_Output_MixerName;
}

std::string TAudioMixer::GetSourceLineName(int ind) {
  return ind == Sgl::AM_PCMwaveFile ? PCMwaveFileName : std::string();
}
DWORD TAudioMixer::GetSourceLineType(int) { return kNoType; }
// The constructor sets this to 0, so the virtual recording line is not included in the count; it
// is reached by its own number, AM_PCMwaveFile.
int TAudioMixer::GetNumberOfSourceLines() { return Mixer_InputLinesNumber; }
std::string TAudioMixer::GetDestLineName(int) { return std::string(); }
DWORD TAudioMixer::GetDestLineType(int) { return kNoType; }
int TAudioMixer::GetNumberOfDestLines() { return 0; }

// The virtual line is the only one that can be active; -1 stands for none.
int TAudioMixer::GetActiveSourceLine() { return PCMwaveFileActive ? Sgl::AM_PCMwaveFile : -1; }

// Takes the separate on and off codes, not the line number that the other methods use. Any other
// value leaves the state as it was.
void TAudioMixer::SetActiveSourceLine(int ActiveNo) {
  if (ActiveNo == Sgl::AM_PCMwaveFileON)
    PCMwaveFileActive = true;
  else if (ActiveNo == Sgl::AM_PCMwaveFileOFF)
    PCMwaveFileActive = false;
}

// A name can only switch the line on; switching it off takes the number overload or
// SetSourceLineState.
void TAudioMixer::SetActiveSourceLine(std::string ActiveName) {
  if (ActiveName == PCMwaveFileName) PCMwaveFileActive = true;
}

void TAudioMixer::SetSourceLineState(int LineNo, bool IsActive) {
  if (LineNo == Sgl::AM_PCMwaveFile) PCMwaveFileActive = IsActive;
}

// The answer -1.0 means that no line is active, which keeps it apart from an active line with
// volume 0.
double TAudioMixer::GetActiveSourceLineVolume() {
  const int active = GetActiveSourceLine();
  return active == -1 ? -1.0 : GetSourceLineVolume(active);
}

// Returns the stored volume whether or not the line is active; only GetActiveSourceLineVolume
// depends on that.
double TAudioMixer::GetSourceLineVolume(int LineNo) {
  return LineNo == Sgl::AM_PCMwaveFile ? PCMwaveFileActiveValue : -1.0;
}

bool TAudioMixer::GetSourceLineState(int LineNo) {
  return LineNo == Sgl::AM_PCMwaveFile ? PCMwaveFileActive : false;
}

// Refuses while the virtual line is off, unlike SetSourceLineVolume, which stores the value in
// either state. Both write the same field.
bool TAudioMixer::SetActiveSourceLineVolume(double Vol) {
  if (GetActiveSourceLine() != Sgl::AM_PCMwaveFile) return false;
  PCMwaveFileActiveValue = Vol;
  return true;
}

bool TAudioMixer::SetSourceLineVolume(int LineNo, double Vol) {
  if (LineNo != Sgl::AM_PCMwaveFile) return false;
  PCMwaveFileActiveValue = Vol;
  return true;
}

Sgl::e::AM_MutedState TAudioMixer::GetDestLineState(int, int) {
  return Sgl::e::AM_MutedState::MUTED_INACTIVE;
}

// No line can be set here; a left state MUTED_INACTIVE would be refused anyway.
bool TAudioMixer::SetDestLineState(int, Sgl::e::AM_MutedState, Sgl::e::AM_MutedState) {
  return false;
}

// Logs an error on each call and answers -2.0, which differs from the -1.0 of an unknown source
// line. MemorizeMixerSettings_OUT stores this value, and the restore has to deal with it.
double TAudioMixer::GetDestLineVolume(int, int) {
  Sgl::LogError("TAudioMixer::GetDestLineVolume") << kNotImplemented << std::endl;
  return -2.0;
}

bool TAudioMixer::SetDestLineVolume(int, double, double) { return false; }

// Keeps the flag false, since nothing has been saved.
void TAudioMixer::MemorizeMixerSettings_WAVEIN() {
  MixerSettingsMemorized_WAVEIN = false;
  Sgl::LogError("TAudioMixer::MemorizeMixerSettings_WAVEIN") << kNotImplemented << std::endl;
}

void TAudioMixer::ForgetMixerSettings_WAVEIN() {
  MixerSettingsMemorized_WAVEIN = false;
  Sgl::LogError("TAudioMixer::ForgetMixerSettings_WAVEIN") << kNotImplemented << std::endl;
}

void TAudioMixer::RestoreMixerSettings_WAVEIN() {
  Sgl::LogError("TAudioMixer::RestoreMixerSettings_WAVEIN") << kNotImplemented << std::endl;
}

// Saves state and volume of the master line and then of each destination line, left channel before
// right. GetNumberOfDestLines answers 0 here, so the lists stay empty and only the master values
// are kept.
void TAudioMixer::MemorizeMixerSettings_OUT() {
  const char* src = "TAudioMixer::MemorizeMixerSettings_OUT";
  MixerSettingsMemorized_OUT = true;
  Sgl::LogInfo(src) << "Saving Master Line Controls State" << std::endl;
  for (int c = 0; c < 2; ++c)
    Memorized_OUT_MasterState[c] = GetDestLineState(Sgl::AM_MasterControl, c);
  Sgl::LogInfo(src) << "Saving Master Line Controls Volume" << std::endl;
  for (int c = 0; c < 2; ++c)
    Memorized_OUT_MasterVolume[c] = GetDestLineVolume(Sgl::AM_MasterControl, c);
  Sgl::LogInfo(src) << "Saving Master Line connections Controls" << std::endl;
  const int n = GetNumberOfDestLines();
  Sgl::LogInfo(src) << "GetNumberOfDestLines() = " << n << std::endl;
  Memorized_OUT_LinesStates.assign(2 * static_cast<size_t>(n),
                                   Sgl::e::AM_MutedState::MUTED_INACTIVE);
  Memorized_OUT_LinesVolumes.assign(2 * static_cast<size_t>(n), -1.0);
  for (int line = 0; line < n; ++line)
    for (int c = 0; c < 2; ++c) {
      Memorized_OUT_LinesStates[2 * line + c] = GetDestLineState(line, c);
      Memorized_OUT_LinesVolumes[2 * line + c] = GetDestLineVolume(line, c);
    }
  Sgl::LogInfo(src) << "Finished Saving Master Line connections Controls" << std::endl;
}

// Clearing the flag makes a later restore return at once, so the emptied lists are not used.
void TAudioMixer::ForgetMixerSettings_OUT() {
  MixerSettingsMemorized_OUT = false;
  Memorized_OUT_LinesStates.clear();
  Memorized_OUT_LinesVolumes.clear();
}

// Plays the snapshot back through the setters and ignores their results. Without a snapshot it
// does nothing.
void TAudioMixer::RestoreMixerSettings_OUT() {
  if (!MixerSettingsMemorized_OUT) return;
  using Sgl::e::AM_MutedState;
  // A right channel saved as inactive gets the volume -1.0 in place of the saved one. With the
  // values saved here, the left volume is passed as -2.0 and the right one as -1.0.
  const bool right_inactive = Memorized_OUT_MasterState[1] == AM_MutedState::MUTED_INACTIVE;
  SetDestLineState(Sgl::AM_MasterControl, Memorized_OUT_MasterState[0],
                   right_inactive ? AM_MutedState::MUTED_INACTIVE : Memorized_OUT_MasterState[1]);
  SetDestLineVolume(Sgl::AM_MasterControl, Memorized_OUT_MasterVolume[0],
                    right_inactive ? -1.0 : Memorized_OUT_MasterVolume[1]);
  const size_t lines = Memorized_OUT_LinesStates.size() / 2;
  for (size_t line = 0; line < lines && 2 * line + 1 < Memorized_OUT_LinesVolumes.size(); ++line) {
    const int no = static_cast<int>(line);
    SetDestLineState(no, Memorized_OUT_LinesStates[2 * line],
                     Memorized_OUT_LinesStates[2 * line + 1]);
    // Any negative right volume is passed as -1.0, so -2.0 becomes -1.0, while 0.0 stays a real
    // volume.
    const double right = Memorized_OUT_LinesVolumes[2 * line + 1];
    SetDestLineVolume(no, Memorized_OUT_LinesVolumes[2 * line], right < 0 ? -1.0 : right);
  }
}
