// A wave file as the phase input of the program's oscillator macro; a wave file decimated to
// about 1 kHz.
#include "SglE_examples.h"

// Runs two wave-file graphs in segments until a read delivers no bytes. test_7 feeds a halved
// signal to the oscillator macro and sends the result to playback and a file, while test_8 chooses
// its decimators by the input's sampling rate. In both, the input block is built first because its
// rate sizes what follows, and the blocks are deleted before FreeClocks.
int test_7() {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file);
  Sgl::log.SetLogFileName("log_file.log");
  Sgl::log << Sgl::lib_version_string() << std::endl << std::endl;

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput* AudioIn = new Sgl::u::WaveInput(MasterClock, "test.wav", ".", 1);
  const long Fp = static_cast<long>(AudioIn->GetSamplingRate());
  // Each pass runs an eighth of a second; a rate that gives no cycle would never end the loop.
  if (Fp / 8 <= 0) {
    // The limit comes from integer division: 7 / 8 gives 0 cycles and is refused, 8 / 8 gives 1.
    Sgl::LogError("test_7") << "Sampling rate " << Fp << " Hz is too low: at least 8 Hz needed"
                            << std::endl;
    // No other block has been created yet, so this is the only one to release.
    delete AudioIn;
    Sgl::Clock::FreeClocks();
    return -1;
  }
  DDS_macro* DDS = new DDS_macro(MasterClock, 0.47123894f);
  Sgl::u::Amplifier* gain = new Sgl::u::Amplifier(0.5f, 1, false);
  Sgl::u::AudioOutput* AudioOut =
      new Sgl::u::AudioOutput(static_cast<unsigned long>(Fp), 2, 16, 0xFFFFFFFF);
  Sgl::u::FileOutput* FileOut = new Sgl::u::FileOutput("test_out.wav", Sgl::e::SampleType::ST_short,
                                                       2, Sgl::e::FileType::FT_wav, Fp);

  AudioIn->Output("out") >> gain->Input("in");
  gain->Output("out") >> DDS->Input("in");
  DDS->Output("out") >> AudioOut->Input("in");
  DDS->Output("out") >> FileOut->Input("in");

  Sgl::Clock::SchemeToDOTfile(MasterClock, "macro_wraped.dot", nullptr);
  Sgl::Clock::SchemeToDOTfile(MasterClock, "macro_DDS.dot", DDS);
  // Changed only after the first drawing, so that one shows the macro as a single block and the
  // next shows its contents in place.
  DDS->SetDOTmode(Sgl::e::DOTmode::DOT_macro_unwrap);
  Sgl::Clock::SchemeToDOTfile(MasterClock, "macro_unwraped.dot", nullptr);

  Sgl::Clock::ListOfAllComponents(false);
  Sgl::Component::CheckInputsOfAllComponents();

  int temp = 1;
  // The byte count tells something only after a pass has run, so the test comes last; the final
  // pass may run partly or wholly without data.
  do {
    Sgl::Clock::Execute(MasterClock, static_cast<uint64_t>(Fp / 8), false);
    Sgl::LogInfo("MAIN") << temp << std::endl;
    ++temp;
  } while (AudioIn->GetBytesRead() != 0);

  delete AudioIn;
  delete gain;
  delete AudioOut;
  delete FileOut;
  delete DDS;

  Sgl::Clock::ListOfAllComponents(false);
  Sgl::Clock::FreeClocks();
  Sgl::LogInfo("MAIN") << "end" << std::endl;
  return 0;
}

int test_8() {
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr Clock4 = Sgl::Clock::GetClock(MasterClock, 1, 4);
  // Null until a branch below creates them, so the deletes at the end can be unconditional:
  // deleting a null pointer does nothing.
  Sgl::u::WaveInput* AudioIn = nullptr;
  Sgl::u::RawDecimator* DecM4 = nullptr;
  Sgl::u::RawDecimator* DecM8 = nullptr;
  Sgl::u::RawDecimator* DecM11 = nullptr;
  Sgl::u::FileOutput* WAVEfile = nullptr;

  AudioIn = new Sgl::u::WaveInput(MasterClock, "test_new.wav", ".", 1);
  const long Fp = static_cast<long>(AudioIn->GetSamplingRate());
  if (Fp == 44100) {
    // 4 then 11 keeps one sample of every 44.
    DecM4 = new Sgl::u::RawDecimator(MasterClock, 4, 1);
    // Runs on Clock4 because its input, the output of DecM4, has one sample for every 4 master
    // cycles.
    DecM11 = new Sgl::u::RawDecimator(Clock4, 11, 1);
    // The header takes a whole number of hertz: 44100 / 44 is stored as 1002, while 8000 / 8 in
    // the other branch is exactly 1000.
    WAVEfile = new Sgl::u::FileOutput("out.wav", Sgl::e::SampleType::ST_short, 1,
                                      Sgl::e::FileType::FT_wav, Fp / 44);
    AudioIn->Output("out") >> DecM4->Input("in");
    DecM4->Output("out") >> DecM11->Input("in");
    DecM11->Output("out") >> WAVEfile->Input("in");
  } else if (Fp == 8000) {
    DecM8 = new Sgl::u::RawDecimator(MasterClock, 8, 1);
    WAVEfile = new Sgl::u::FileOutput("out.wav", Sgl::e::SampleType::ST_short, 1,
                                      Sgl::e::FileType::FT_wav, Fp / 8);
    AudioIn->Output("out") >> DecM8->Input("in");
    DecM8->Output("out") >> WAVEfile->Input("in");
  }

  Sgl::Clock::SchemeToDOTfile(MasterClock, "test.dot", nullptr);

  do {
    Sgl::Clock::Execute(MasterClock, 1000, false);
  } while (AudioIn->GetBytesRead() != 0);

  delete AudioIn;
  delete DecM4;
  delete DecM8;
  delete DecM11;
  delete WAVEfile;
  Sgl::Clock::FreeClocks();
  return 0;
}
