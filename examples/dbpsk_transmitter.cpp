// A ten-channel DBPSK frequency-division transmitter with a pilot tone: the bits of a text file,
// one rectangular 120 baud channel per carrier from 800 Hz to 2600 Hz, written at 19200 Hz.
#include "SglE_examples.h"

#include <cstdio>

int VarnokSimulation() {
  const Sgl::Float Fb = 120.0f;
  const Sgl::Float F1 = 800.0f;
  const Sgl::Float F_channel = 200.0f;
  const Sgl::Float Fs = 9600.0f;
  const Sgl::Float Fs2 = 2 * Fs;
  const int NoOfChannels = 10;

  Sgl::Float_vector h_forming(static_cast<size_t>(Fs / Fb), 1.0f);
  Sgl::Clock_ptr MasterClock = Sgl::Clock::CreateMasterClock();
  Sgl::u::FileInput BitSource(MasterClock, "Tekst.txt", NoOfChannels, Sgl::e::SampleType::ST_bit,
                              Sgl::e::FileType::FT_raw);
  Sgl::Clock_ptr ZerosOutClock =
      Sgl::Clock::GetClock(MasterClock, static_cast<int64_t>(Fs / Fb), 1);
  Sgl::u::Addition Sumator(11u, 0u);
  // The encoders' symbols are complex pairs whose imaginary line is always 0; the interpolators
  // take the real line, and this sink takes the other.
  Sgl::u::Vacuum ImagSink(static_cast<unsigned>(NoOfChannels));

  Sgl::u::PSKencoder* DBPSKencoder[NoOfChannels] = {};
  Sgl::u::SamplingRateConversion* Interp[NoOfChannels] = {};
  Sgl::u::DDScos* DDScos[NoOfChannels] = {};
  Sgl::u::RealMultiplication* Multip[NoOfChannels] = {};
  char name[32];
  for (int k = 0; k < NoOfChannels; ++k) {
    DBPSKencoder[k] = new Sgl::u::PSKencoder(Sgl::e::PSK_type::DBPSK);
    std::snprintf(name, sizeof name, "out%i", k + 1);
    BitSource.Output(name) >> DBPSKencoder[k]->Input("in");

    Interp[k] = new Sgl::u::SamplingRateConversion(false, MasterClock,
                                                   static_cast<unsigned>(Fs / Fb), 1, h_forming);
    DBPSKencoder[k]->Output("out.re") >> Interp[k]->Input("in");
    std::snprintf(name, sizeof name, "in%i", k + 1);
    DBPSKencoder[k]->Output("out.im") >> ImagSink.Input(name);

    DDScos[k] = new Sgl::u::DDScos(
        ZerosOutClock, 1.0f, 6.2831855f * (static_cast<Sgl::Float>(k) * F_channel + F1) / Fs, 0.0f);
    Multip[k] = new Sgl::u::RealMultiplication(2);
    Interp[k]->Output("out") >> Multip[k]->Input("real_in1");
    DDScos[k]->Output("out") >> Multip[k]->Input("real_in2");

    std::snprintf(name, sizeof name, "real_in%i", k + 1);
    Multip[k]->Output("out") >> Sumator.Input(name);
  }

  Sgl::u::DDScos Pilot(ZerosOutClock, 1.0f, 6.2831855f * (11 * F_channel + F1) / Fs, 0.0f);
  Pilot.Output("out") >> Sumator.Input("real_in11");

  // Each multiplex sample held for the two output samples it spans: the 80-tap symbol filter
  // would smear 40 samples together and cancel the carriers at multiples of 240 Hz.
  Sgl::Float_vector h_hold(static_cast<size_t>(Fs2 / Fs), 1.0f);
  Sgl::u::SamplingRateConversion InterpOut(false, ZerosOutClock, static_cast<unsigned>(Fs2 / Fs), 1,
                                           h_hold);
  Sumator.Output("out") >> InterpOut.Input("in");
  Sgl::u::FileOutput SignalOutput("Signal.out", Sgl::e::SampleType::ST_float, 1,
                                  Sgl::e::FileType::FT_raw, -1);
  InterpOut.Output("out") >> SignalOutput.Input("in");
  Sgl::u::AudioOutput AudioOut(static_cast<unsigned long>(Fs2), 1, 16, 0xFFFFFFFF);
  InterpOut.Output("out") >> AudioOut.Input("in");

  for (int segment = 0; segment < 40; ++segment)
    Sgl::Clock::Execute(Sumator.GetOutputClock(0), static_cast<uint64_t>(Fs / 4), false);

  for (int k = 0; k < NoOfChannels; ++k) {
    delete Interp[k];
    delete DDScos[k];
    delete Multip[k];
    delete DBPSKencoder[k];
  }
  Sgl::Clock::FreeClocks();
  return 0;
}
