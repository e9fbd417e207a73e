// A wave file decimated to about 1 kHz by raw decimators chosen by its sampling rate.
#include "SglE_examples.h"

// Reads a wave file to its end through a decimator chain picked by the sampling rate, and writes
// the result to another wave file. The blocks are held by pointers that start as null, because the
// rate decides which are built. A rate other than 44100 or 8000 builds neither decimator nor
// output, and the input is then read alone.
int test_8() {
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr Clock4 = Sgl::Clock::GetClock(MasterClock, 1, 4);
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
    // This stage runs on the quarter-rate clock because DecM4 hands it one sample per four master
    // cycles.
    DecM11 = new Sgl::u::RawDecimator(Clock4, 11, 1);
    // The header rate is a whole number: 44100 / 44 gives 1002.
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

  // Deleting a null pointer does nothing, so blocks that were not built need no test.
  delete AudioIn;
  delete DecM4;
  delete DecM8;
  delete DecM11;
  delete WAVEfile;
  Sgl::Clock::FreeClocks();
  return 0;
}
