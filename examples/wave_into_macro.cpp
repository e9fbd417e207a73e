// A wave file as the phase input of the program's oscillator macro, played and saved as a stereo
// pair, and the diagram drawn in the three ways a macro can be drawn.
#include "SglE_examples.h"

int test_7() {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file);
  Sgl::log.SetLogFileName("log_file.log");
  Sgl::log << Sgl::lib_version_string() << std::endl << std::endl;

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput* AudioIn = new Sgl::u::WaveInput(MasterClock, "test.wav", ".", 1);
  const long Fp = static_cast<long>(AudioIn->GetSamplingRate());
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
  DDS->SetDOTmode(Sgl::e::DOTmode::DOT_macro_unwrap);
  Sgl::Clock::SchemeToDOTfile(MasterClock, "macro_unwraped.dot", nullptr);

  Sgl::Clock::ListOfAllComponents(false);
  Sgl::Component::CheckInputsOfAllComponents();

  // Below 8 Hz a pass has no cycle: Execute refuses it, nothing is read and the loop ends.
  int temp = 1;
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
