// Sound capture and a swept oscillator on one 44.1 kHz clock; a shift-register source checked by
// its tester.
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

int test_6() {
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  unsigned taps[2] = {49, 52};
  // No initial state: the register starts from a random non-zero fill.
  Sgl::u::LFSR* const_ = new Sgl::u::LFSR(MasterClock, 52, 2, taps, nullptr, 0.0f, 1.0f);
  taps[0] = 49;
  taps[1] = 52;
  Sgl::u::LFSR_tester* tester = new Sgl::u::LFSR_tester(52, 2, taps, 0.0f, 1.0f);
  Sgl::u::FileOutput* temp_file = new Sgl::u::FileOutput("temp.flt", Sgl::e::SampleType::ST_int, 1,
                                                         Sgl::e::FileType::FT_flt_no_scaling, 100);

  const_->Output("out") >> tester->Input("in");
  tester->Output("out") >> temp_file->Input("in");

  for (int k = 0; k < 4; ++k) Sgl::Clock::Execute(MasterClock, 512, false);

  if (temp_file != nullptr) delete temp_file;
  if (tester != nullptr) delete tester;
  if (const_ != nullptr) delete const_;

  Sgl::LogError("MAIN") << "end" << std::endl;
  Sgl::Clock::FreeClocks();
  return 0;
}
