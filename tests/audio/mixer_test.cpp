// The mixer facade: its log on construction and destruction and its fixed answers.
#include <gtest/gtest.h>

#include "Sgl_AudioMixer.h"
#include "log_capture.h"

namespace {

using sgltest::LogCapture;

// The whole log is compared as text, so order, severity and wording all count. The mixer lives in
// its own block so that its destructor has logged before the comparison.
TEST(AudioMixer, ConstructionAndDestructionLog) {
  LogCapture log;
  { TAudioMixer mixer(0, 0); }
  const std::string ctor = "TAudioMixer::TAudioMixer";
  const std::string out = "TAudioMixer::MemorizeMixerSettings_OUT";
  const std::string ni = "Not yet implemented on this platform";
  // An entry reads severity, source, message. The last two, for WAVEIN restore and forget, come
  // from the destructor; the others come from the constructor, which asks for the master volume
  // twice, matching its two stored values.
  const std::string expected = "I|" + ctor +
                               "|Mixer initialization start\n"
                               "E|" +
                               ctor +
                               "|Not supported on this platform\n"
                               "I|" +
                               ctor +
                               "|Finished mixer configuration detection\n"
                               "I|" +
                               ctor +
                               "|MemorizeMixerSettings_WAVEIN\n"
                               "E|TAudioMixer::MemorizeMixerSettings_WAVEIN|" +
                               ni +
                               "\n"
                               "I|" +
                               ctor +
                               "|MemorizeMixerSettings_OUT\n"
                               "I|" +
                               out +
                               "|Saving Master Line Controls State\n"
                               "I|" +
                               out +
                               "|Saving Master Line Controls Volume\n"
                               "E|TAudioMixer::GetDestLineVolume|" +
                               ni +
                               "\n"
                               "E|TAudioMixer::GetDestLineVolume|" +
                               ni +
                               "\n"
                               "I|" +
                               out +
                               "|Saving Master Line connections Controls\n"
                               "I|" +
                               out +
                               "|GetNumberOfDestLines() = 0\n"
                               "I|" +
                               out +
                               "|Finished Saving Master Line connections Controls\n"
                               "I|" +
                               ctor +
                               "|Constructor finaly reached the end\n"
                               "E|TAudioMixer::RestoreMixerSettings_WAVEIN|" +
                               ni +
                               "\n"
                               "E|TAudioMixer::ForgetMixerSettings_WAVEIN|" +
                               ni + "\n";
  EXPECT_EQ(log.Dump(), expected);
  // Ten information lines and six errors: the platform, the WAVEIN memorize, two volume queries,
  // the WAVEIN restore and the WAVEIN forget.
  EXPECT_EQ(log.lines().size(), 16u);
  EXPECT_EQ(log.ErrorCount(), 6u);
}

TEST(AudioMixer, VirtualSourceLine) {
  LogCapture log;
  TAudioMixer mixer(0, 0);
  EXPECT_EQ(mixer.GetMixerName(), "");
  EXPECT_EQ(mixer.GetSourceLineName(Sgl::AM_PCMwaveFile), "PCM wave file");
  EXPECT_EQ(mixer.GetSourceLineName(0), "");

  // With the virtual line off no source line is active, so setting the active volume is refused
  // and reading it gives -1.
  mixer.SetActiveSourceLine(Sgl::AM_PCMwaveFileOFF);
  EXPECT_FALSE(mixer.SetActiveSourceLineVolume(0.5));
  EXPECT_EQ(mixer.GetActiveSourceLineVolume(), -1.0);

  // The steps share one mixer and start from the state the step before left, so their order
  // matters. act is a plain function pointer, which lambdas without captures convert to.
  struct Step {
    void (*act)(TAudioMixer&);
    int active;
    bool state;
  } steps[] = {
      {[](TAudioMixer& m) { m.SetActiveSourceLine(Sgl::AM_PCMwaveFileON); }, -2, true},
      {[](TAudioMixer& m) { m.SetActiveSourceLine(Sgl::AM_PCMwaveFileOFF); }, -1, false},
      {[](TAudioMixer& m) { m.SetActiveSourceLine(std::string("PCM wave file")); }, -2, true},
      {[](TAudioMixer& m) { m.SetActiveSourceLine(7); }, -2, true},
      {[](TAudioMixer& m) { m.SetSourceLineState(Sgl::AM_PCMwaveFile, false); }, -1, false},
      {[](TAudioMixer& m) { m.SetActiveSourceLine(std::string("")); }, -1, false},
      {[](TAudioMixer& m) { m.SetActiveSourceLine(std::string("pcm wave file")); }, -1, false},
      {[](TAudioMixer& m) { m.SetSourceLineState(0, true); }, -1, false},
  };
  int k = 0;
  for (const Step& step : steps) {
    step.act(mixer);
    EXPECT_EQ(mixer.GetActiveSourceLine(), step.active) << "step " << k;
    EXPECT_EQ(mixer.GetSourceLineState(Sgl::AM_PCMwaveFile), step.state) << "step " << k;
    ++k;
  }
  // The steps end with the line off, yet its volume can be set by its own index; it is the calls
  // for the active line that depend on the switch. Index 0 is refused and reads as -1.
  EXPECT_TRUE(mixer.SetSourceLineVolume(Sgl::AM_PCMwaveFile, 0.5));
  EXPECT_EQ(mixer.GetSourceLineVolume(Sgl::AM_PCMwaveFile), 0.5);
  EXPECT_FALSE(mixer.SetSourceLineVolume(0, 0.75));
  EXPECT_EQ(mixer.GetSourceLineVolume(0), -1.0);
  mixer.SetActiveSourceLine(Sgl::AM_PCMwaveFileON);
  EXPECT_TRUE(mixer.SetActiveSourceLineVolume(0.25));
  EXPECT_EQ(mixer.GetActiveSourceLineVolume(), 0.25);
  EXPECT_FALSE(mixer.GetSourceLineState(0));
}

TEST(AudioMixer, FixedAnswers) {
  LogCapture log;
  TAudioMixer mixer(3, 4);
  // Drops the construction lines, so that the next log check covers the queries alone.
  log.clear();
  EXPECT_EQ(TAudioMixer::GetNoOfWaveInDevices(), -1);
  EXPECT_EQ(TAudioMixer::GetNoOfWaveOutDevices(), -1);
  EXPECT_EQ(TAudioMixer::GetWaveInDevName(0), "");
  EXPECT_EQ(TAudioMixer::GetWaveOutDevName(0), "");
  // No type is told apart: four different values, the highest included, get the same text.
  for (DWORD type : {0u, 1u, 0x50030001u, 0xFFFFFFFFu})
    EXPECT_EQ(TAudioMixer::GetMixerComponentType(type), "0xffffffff") << type;
  EXPECT_EQ(mixer.GetSourceLineType(0), 0xFFFFFFFFu);
  EXPECT_EQ(mixer.GetDestLineType(0), 0xFFFFFFFFu);
  EXPECT_EQ(mixer.GetNumberOfSourceLines(), 0);
  EXPECT_EQ(mixer.GetNumberOfDestLines(), 0);
  EXPECT_EQ(mixer.GetDestLineName(0), "");
  EXPECT_EQ(mixer.GetDestLineState(Sgl::AM_MasterControl, 0),
            Sgl::e::AM_MutedState::MUTED_INACTIVE);
  EXPECT_FALSE(mixer.SetDestLineState(Sgl::AM_MasterControl, Sgl::e::AM_MutedState::MUTED_NO,
                                      Sgl::e::AM_MutedState::MUTED_NO));
  EXPECT_FALSE(mixer.SetDestLineVolume(Sgl::AM_MasterControl, 0.5, 0.5));
  EXPECT_TRUE(log.lines().empty()) << log.Dump();

  // -2 is this call's answer for a volume it cannot read, where the source line calls use -1.
  // Unlike the queries above, this one and GetMixerControlType log an error.
  EXPECT_EQ(mixer.GetDestLineVolume(0, 1), -2.0);
  EXPECT_EQ(TAudioMixer::GetMixerControlType(0), "");
  EXPECT_EQ(log.Dump(),
            "E|TAudioMixer::GetDestLineVolume|Not yet implemented on this platform\n"
            "E|TAudioMixer::GetMixerControlType|Not yet implemented on this platform\n");
  // The constructor stored these failed readings and still set the memorized flag, so the flag
  // tells that the step ran, not that the volumes are real.
  EXPECT_EQ(mixer.Memorized_OUT_MasterVolume[0], -2.0);
  EXPECT_EQ(mixer.Memorized_OUT_MasterVolume[1], -2.0);
  EXPECT_TRUE(mixer.MixerSettingsMemorized_OUT);

  log.clear();
  mixer.ForgetMixerSettings_OUT();
  EXPECT_FALSE(mixer.MixerSettingsMemorized_OUT);
  // With nothing memorized, restoring logs nothing and leaves the list of line states empty.
  mixer.RestoreMixerSettings_OUT();
  EXPECT_TRUE(log.lines().empty()) << log.Dump();
  EXPECT_TRUE(mixer.Memorized_OUT_LinesStates.empty());
  EXPECT_EQ(TAudioMixer::TypesNames, std::vector<std::string>{"END"});
  EXPECT_TRUE(TAudioMixer::Types.empty());
}

}  // namespace
