// Sound capture to a file beside a swept oscillator, played and recorded on one 44.1 kHz clock.
#include "SglE_examples.h"

int test_5() {
  const long Fp = 44100;
  // The facade only reports what this platform offers; the example shows its lines and drops it.
  TAudioMixer* tmp = new TAudioMixer(0, 0);
  delete tmp;

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::AudioInput AudioIn(MasterClock, Fp, 1, 16, 0xFFFFFFFFu);
  AudioIn.SetName("Test", true);
  Sgl::u::DDScos AudioIn2(MasterClock);
  Sgl::u::DDScos AudioIn3(MasterClock, 0.4f, 2.5132742f, 0.0f);
  AudioIn2.SetConstInput("ampl", 0.05f);
  AudioIn2.SetConstInput("phase", 0.0f);
  // Never-ending pulse of frequency 0: a constant pi/Fp, summed below into a rising frequency.
  Sgl::u::COSpulse AudioIn2_frequ(MasterClock, 3.1415927f / 44100.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0);
  Sgl::Float_vector a_in = {1.0f, -1.0f};
  Sgl::u::IIR Acum(a_in);

  AudioIn2_frequ.Output("out") >> Acum.Input("in");
  Acum.Output("out") >> AudioIn2.Input("puls");

  Sgl::u::AudioOutput AudioOut(static_cast<unsigned long>(Fp), 1, 16, 0xFFFFFFFFu);
  Sgl::u::Addition Sum(2, 0u);
  AudioIn2.Output("out") >> Sum.Input("in1");
  AudioIn3.Output("out") >> Sum.Input("in2");
  Sum.Output("out") >> AudioOut.Input("in");

  Sgl::f::MakeDir("outputs", "");

  Sgl::u::FileOutput FileOut("outputs/AudioIn.out", Sgl::e::SampleType::ST_float, 1,
                             Sgl::e::FileType::FT_raw, -1);
  AudioIn.Output("out") >> FileOut.Input("in");
  Sgl::u::FileOutput FileOut2("outputs/AudioIn2.out", Sgl::e::SampleType::ST_float, 1,
                              Sgl::e::FileType::FT_raw, -1);
  // Sum's output already feeds the playback: this second use goes through a splitter.
  Sum.Output("out") >> FileOut2.Input("in");

  Sgl::Clock::SchemeToDOTfile(MasterClock, "test_scheme_file.dot", nullptr);

  for (int k = 0; k < 40; ++k) {
    Sgl::Clock::Execute(MasterClock, static_cast<uint64_t>(Fp / 8), false);
    Sgl::LogInfo("MAIN") << k << std::endl;
  }
  Sgl::log << Sgl::e::LogMode::pause;
  Sgl::LogInfo("MAIN") << "end" << std::endl;

  // The sinks close their files when they go out of scope, after the clocks.
  Sgl::Clock::FreeClocks();
  return 0;
}
