// A buffer callback that negates every second sample on its way across four clocks, through
// multiplexers and a demultiplexer, to the sound card.
#include "SglE_examples.h"

// Each block a, b, c, d of four samples leaves the callback as a, -b, c, -d. The blocks behind it
// make the four parallel values serial, split them into two lines, negate the second and
// interleave both again, so the sound card gets a, b, c, d back.
int test_12() {
  Sgl::log.SetLogState(Sgl::e::LogState::console | Sgl::e::LogState::file);
  Sgl::log.SetLogFileName("log_file.log");
  Sgl::log << Sgl::lib_version_string() << std::endl << std::endl;

  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::WaveInput* AudioIn = new Sgl::u::WaveInput(MasterClock, "test.wav", ".", 1);
  // Needed before the rest is built: it sets the playback rate and the length of a pass.
  const long Fp = static_cast<long>(AudioIn->GetSamplingRate());
  // Any value but 0 makes BufferCallback negate the odd positions of a block.
  const int callback_type = 1;
  Sgl::u::OutputBuffer* OutputBuffer = new Sgl::u::OutputBuffer(
      4, 1, Sgl::e::BufferType::standard, MasterClock, -1, 4, BufferCallback, callback_type);
  Sgl::Clock_ptr BufferClock = OutputBuffer->GetOutputClock(0);
  Sgl::u::Multiplexer* Multiplexer = new Sgl::u::Multiplexer(BufferClock, false, 4);
  Sgl::Clock_ptr MuxClock = Multiplexer->GetOutputClock(0);
  Sgl::u::Demultiplexer* Demultiplexer = new Sgl::u::Demultiplexer(false, 2);
  // One cycle for two of MuxClock, because the demultiplexer hands out samples in pairs;
  // Multiplexer2 runs on this clock and brings the rate back up.
  Sgl::Clock_ptr DemuxClock = Sgl::Clock::GetClock(MuxClock, 1, 2);
  Sgl::u::Amplifier* Scale = new Sgl::u::Amplifier(-1.0f, 1, false);
  Sgl::u::Multiplexer* Multiplexer2 = new Sgl::u::Multiplexer(DemuxClock, false, 2);
  Sgl::u::AudioOutput* AudioOut =
      new Sgl::u::AudioOutput(static_cast<unsigned long>(Fp), 1, 16, 0xFFFFFFFF);

  AudioIn->Output("out") >> OutputBuffer->Input("in");
  OutputBuffer->Output("out") >> Multiplexer->Input("in");
  Multiplexer->Output("out") >> Demultiplexer->Input("in");
  Demultiplexer->Output("out1") >> Multiplexer2->Input("in1");
  Demultiplexer->Output("out2") >> Scale->Input("in");
  Scale->Output("out") >> Multiplexer2->Input("in2");
  Multiplexer2->Output("out") >> AudioOut->Input("in");

  Sgl::Component::CheckInputsOfAllComponents();
  Sgl::Clock::SchemeToDOTfile(MasterClock, "callbacks_scheme.dot", nullptr);

  // Below 8 Hz a pass has no cycle: Execute refuses it, nothing is read and the loop ends.
  int temp = 1;
  do {
    // An eighth of a second, 5512 cycles at 44100 Hz; the end of the input is tested after the
    // pass, so at least one is made.
    Sgl::Clock::Execute(MasterClock, static_cast<uint64_t>(Fp / 8), false);
    Sgl::LogInfo("MAIN") << temp << std::endl;
    ++temp;
  } while (AudioIn->GetBytesRead() != 0);

  if (AudioOut != nullptr) delete AudioOut;
  if (Multiplexer2 != nullptr) delete Multiplexer2;
  if (Scale != nullptr) delete Scale;
  if (Demultiplexer != nullptr) delete Demultiplexer;
  if (OutputBuffer != nullptr) delete OutputBuffer;
  if (Multiplexer != nullptr) delete Multiplexer;
  if (AudioIn != nullptr) delete AudioIn;

  Sgl::Clock::ListOfAllComponents(false);
  Sgl::Clock::FreeClocks();
  Sgl::LogInfo("MAIN") << "end" << std::endl;
  return 0;
}
