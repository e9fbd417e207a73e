// Gardner timing recovery and the timing-error detector.
#include "Sgl_clocks.h"
#include "Sgl_logstream.h"
#include "comm/timing.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

namespace {
// The real (even line) or imaginary (odd line) part of a sample.
inline Sgl::Float& Part(Sgl::Complex& c, uint32_t line) { return (line & 1u) ? c.im : c.re; }
}  // namespace

// ---------------------------------------------------------------------------------------------
// GardnerSampling

GardnerSampling::GardnerSampling(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock,
                                 Sgl::Float SamplingPeriod_in, Sgl::Float beta_in,
                                 Sgl::Float max_korekta_in, unsigned int NoOfChannels_in,
                                 Sgl::e::GardnerSamplingOptions options_in) {
  Init(InputClock, OutputClock, SamplingPeriod_in, beta_in, max_korekta_in, NoOfChannels_in,
       options_in);
}

GardnerSampling::GardnerSampling(Sgl::Float SamplingPeriod_in, Sgl::Float beta_in,
                                 Sgl::Float max_korekta_in, unsigned int NoOfChannels_in) {
  Init(nullptr, nullptr, SamplingPeriod_in, beta_in, max_korekta_in, NoOfChannels_in,
       Sgl::e::GardnerSamplingOptions::none);
}

GardnerSampling::~GardnerSampling() {}

// Sets up the ports, the loop and the routines. The flags come first because the line numbering
// depends on them, and the plain routine is installed before the option steps, which replace it
// with InputExecute_with_options when needed.
void GardnerSampling::Init(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock,
                           Sgl::Float SamplingPeriod_in, Sgl::Float beta_in,
                           Sgl::Float max_korekta_in, unsigned int NoOfChannels_in,
                           Sgl::e::GardnerSamplingOptions options_in) {
  using Opt = Sgl::e::GardnerSamplingOptions;
  SetName("GardnerSampling", false);
  delay = 0.0f;
  korekta = 0.0f;
  output_generated = false;
  use_OutputExecute = false;
  NoOfChannels = NoOfChannels_in;
  options = options_in;
  activate_clock = Has(Opt::activate_output_clock);
  activation_signal = Has(Opt::use_activation_signal);
  delay_output = Has(Opt::use_delay_output);
  // A pair a channel, and the activation and delay lines on the output side.
  const unsigned extra = (activation_signal ? 1 : 0) + (delay_output ? 1 : 0);
  // The product is formed in 64 bits so that a huge channel count can't wrap to a small one. A
  // count that doesn't fit falls back to a single channel.
  if (!kit::LinesFit("Sgl::u::GardnerSampling::Init", 2 * uint64_t{NoOfChannels} + extra,
                     2 + extra))
    NoOfChannels = 1;

  if (NoOfChannels == 0) {
    InitWithoutChannels(SamplingPeriod_in);
    return;
  }
  DefineChannelPorts();
  ResetLoop(SamplingPeriod_in, beta_in, max_korekta_in);

  Execute_ptr = InputExecute_new;
  // With an output clock the symbols aren't emitted by the input routine: it leaves them in y1 and
  // OutputExecute sends them.
  if (OutputClock != nullptr) {
    use_OutputExecute = true;
    RegisterOutputClock(OutputClock, 0);
    OutputExecute_ptr = OutputExecute;
  }
  // On failure the option flags have been cleared, so the option outputs are not defined either.
  if (activate_clock && !ActivateOutputClock(InputClock, OutputClock)) return;
  const Sgl::Clock_ptr option_clock = OutputClock != nullptr ? OutputClock : InputClock;
  if (activation_signal) DefineOptionOutput("act", act_line, option_clock, OutputClock != nullptr);
  if (delay_output) DefineOptionOutput("offset", offset_line, option_clock, OutputClock != nullptr);
  RelateClocks(InputClock, OutputClock);
}

void GardnerSampling::InitWithoutChannels(Sgl::Float SamplingPeriod_in) {
  // No lines to carry a symbol, and the loop gain would be divided by zero.
  Sgl::LogError("Sgl::u::GardnerSampling::Init")
      << "NoOfChannels_in must be at least 1" << std::endl;
  Sgl::Block::SetNoOfInputs(0, false);
  Sgl::Source::SetNoOfOutputs(0);
  activate_clock = activation_signal = delay_output = false;
  act_line = offset_line = 0;
  state_1 = 0;
  half_SamplingPeriod = delay_1 = beta = max_korekta = 0.0f;
  estimated_SamplingPeriod = SamplingPeriod_in;
}

// Numbers the lines: the channel pairs first, then activation, then delay. Two channels with both
// options use 0 to 3 for data, 4 for act_line and 5 for offset_line, 6 lines in all; without
// activation offset_line is 4. The index of an option that is off names no line of its own and
// must be used only under its flag.
void GardnerSampling::DefineChannelPorts() {
  const uint32_t data_lines = 2 * NoOfChannels;
  uint32_t lines = data_lines;
  act_line = activation_signal ? lines++ : data_lines;
  offset_line = delay_output ? lines++ : lines;

  Sgl::Block::SetNoOfInputs(data_lines, false);
  kit::PortList inputs = kit::Channel("in", true);
  kit::AddNumbered(inputs, "in", NoOfChannels, true);
  kit::DefineInputs(*this, inputs);
  Sgl::Source::SetNoOfOutputs(lines);
  kit::PortList outputs = kit::Channel("out", true);
  kit::AddNumbered(outputs, "out", NoOfChannels, true);
  kit::DefineOutputs(*this, outputs);
  for (unsigned k = 1; k <= NoOfChannels; ++k) {
    ClockGroups.AddInput2Group("input", Input(kit::Numbered("in", k)));
    ClockGroups.AddOutput2Group("output", Output(kit::Numbered("out", k)));
  }
}

// Puts the loop in its starting state. delay_1 is the time of the current sample minus the next
// wanted instant, in input samples, so it starts at -H, where H is half_SamplingPeriod. A period
// of 5 gives H = 2.5 and delay_1 = -2.5.
void GardnerSampling::ResetLoop(Sgl::Float SamplingPeriod_in, Sgl::Float beta_in,
                                Sgl::Float max_korekta_in) {
  y0.assign(NoOfChannels, Sgl::Complex());
  y1.assign(NoOfChannels, Sgl::Complex());
  y2.assign(NoOfChannels, Sgl::Complex());
  state_1 = 0;
  // With OQPSK the given period is taken as H itself, so a period of 4 gives H = 4 and an estimate
  // of 8, against 2 and 4 otherwise.
  if (Has(Sgl::e::GardnerSamplingOptions::OQPSK)) {
    half_SamplingPeriod = SamplingPeriod_in;
    estimated_SamplingPeriod = 2.0f * SamplingPeriod_in;
  } else {
    half_SamplingPeriod = SamplingPeriod_in / 2.0f;
    estimated_SamplingPeriod = SamplingPeriod_in;
  }
  delay_1 = -half_SamplingPeriod;
  // The error sums a real and an imaginary product for each channel; this scaling turns the sum
  // into a mean. With beta_in = 0.8 and two channels, beta is 0.2.
  beta = beta_in / static_cast<Sgl::Float>(NoOfChannels) / 2.0f;
  max_korekta = max_korekta_in;
}

// Prepares InputExecute_with_options to activate OutputClock whenever a symbol is ready. It needs
// both clocks: the input one supplies the master clock index, the output one is the clock to
// activate.
bool GardnerSampling::ActivateOutputClock(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock) {
  if (InputClock == nullptr || OutputClock == nullptr) {
    Sgl::LogError("Sgl::u::GardnerSampling::Init")
        << "Can't activate output clock: InputClock or OutputClock is NULL" << std::endl;
    activate_clock = activation_signal = delay_output = false;
    return false;
  }
  MasterClockIndex = InputClock->GetMasterClockIndex();
  SignalActivatedClock = OutputClock;
  for (uint32_t k = 0; k < 2 * NoOfChannels; ++k) OutputClocks[k] = OutputClock;
  Execute_ptr = InputExecute_with_options;
  return true;
}

// Places the option line in the clock group of whichever side emits it: "output" when
// OutputExecute does, "input" when the input routine does.
void GardnerSampling::DefineOptionOutput(const char* name, uint32_t line, Sgl::Clock_ptr clock,
                                         bool clocked) {
  DefineOutput(name, line);
  OutputClocks[line] = clock;
  ClockGroups.AddOutputs2Group(clocked ? "output" : "input", static_cast<int>(line),
                               static_cast<int>(line));
  Execute_ptr = InputExecute_with_options;
}

// With both clocks known the relation is taken from their rates. An output clock without an input
// clock gets no relation, as there is nothing to derive it from.
void GardnerSampling::RelateClocks(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock) {
  if (InputClock != nullptr && OutputClock != nullptr) {
    int64_t L = 1, M = 1;
    IsMultirate = GetMultirateFactorsFromClocks(InputClock, OutputClock, L, M, false);
    ClockGroups.AddClockRelation("input", "output", L, M);
  } else if (OutputClock == nullptr) {
    // Symbol samples leave in the instants of the input samples: receivers learn the input
    // clock, as for a plain block.
    ClockGroups.AddClockRelation("input", "output", 1, 1);
  }
}

Sgl::Float GardnerSampling::GetSamplingPeriod() { return estimated_SamplingPeriod; }

Sgl::Clock_trigger_ptr GardnerSampling::Convert2ClockTrigger() { return GetPointer2ClockTrigger(); }

// Runs a five-state loop over sample vectors: y0 is the start of the symbol interval, y1 its
// middle and y2 its end, and y1 is the output. State 0 runs once; then 1 to 4 repeat. State,
// delay_1 and flags change on the last line of a vector, apart from the step at the start of state
// 4, so that every line of a sample is treated alike.
void GardnerSampling::InputExecute_new(INPUT_EXECUTE_ARGS) {
  GardnerSampling* self = static_cast<GardnerSampling*>(block);
  // Cleared on each line, so the flag holds only between the last line of a symbol's vector and
  // the next input. OutputExecute has to run in that gap to find the symbol.
  self->output_generated = false;
  const uint32_t c = InputNo / 2;
  const bool first_line = self->NoOfInputsProcessed == 0;
  const bool last_line = ++self->NoOfInputsProcessed == self->NoOfInputs;
  if (last_line) self->NoOfInputsProcessed = 0;
  const Sgl::Float H = self->half_SamplingPeriod;

  switch (self->state_1) {
    case 0:
      Part(self->y0[c], InputNo) = value;
      if (last_line) {
        self->delay_1 += 1.0f;
        self->state_1 = 1;
      }
      break;
    case 1:
      // From -1 on, the wanted instant is at most one sample ahead, so this sample is its left
      // neighbour. Earlier samples only advance delay_1. With H = 2.5 the first sample after y0
      // has -1.5 and is skipped, the next has -0.5 and is kept.
      if (self->delay_1 >= -1.0f) {
        Part(self->y1[c], InputNo) = value;
        if (last_line) self->state_1 = 2;
      }
      if (last_line) self->delay_1 += 1.0f;
      break;
    case 2: {
      Sgl::Float& y = Part(self->y1[c], InputNo);
      // Linear interpolation between the kept sample and this one, weighted by how far the instant
      // lies behind. In the H = 2.5 example delay_1 is now 0.5, so y1 is the mean of samples 2 and
      // 3, the value at 2.5.
      y = self->delay_1 * y + (1.0f - self->delay_1) * value;
      if (last_line) {
        self->delay_1 += 1.0f;
        self->state_1 = 3;
        if (!self->use_OutputExecute)
          for (uint32_t k = 0; k < self->NoOfChannels; ++k) self->EmitPair(self->y1[k], 2 * k);
        self->output_generated = true;
      }
      break;
    }
    case 3:
      // The same left-neighbour test as in state 1, for the instant H later, as delay_1 still
      // counts from the middle. The subtraction is done in double to avoid rounding in the
      // threshold.
      if (static_cast<double>(self->delay_1) >= static_cast<double>(H) - 1.0) {
        Part(self->y2[c], InputNo) = value;
        if (last_line) self->state_1 = 4;
      }
      if (last_line) self->delay_1 += 1.0f;
      break;
    case 4: {
      // Moves the reference from the middle to the end of the interval. It must happen once a
      // vector and before any line is interpolated, hence on the first line only.
      if (first_line) self->delay_1 -= H;
      Sgl::Float& y = Part(self->y2[c], InputNo);
      y = self->delay_1 * y + (1.0f - self->delay_1) * value;
      if (!last_line) break;
      // The second step of H aims delay_1 at the middle of the next interval.
      self->delay_1 -= H;
      self->korekta = 0.0f;
      const Sgl::Float limit = self->max_korekta;
      for (uint32_t k = 0; k < self->NoOfChannels; ++k) {
        const Sgl::Complex& a = self->y0[k];
        const Sgl::Complex& m = self->y1[k];
        const Sgl::Complex& b = self->y2[k];
        // Gardner error: the middle sample times the difference of the two ends. If y1 is taken
        // late on a positive peak, y0 exceeds y2 and e is positive, which raises delay_1 and makes
        // the next instants come earlier.
        Sgl::Float e = (self->beta * m.re) * (a.re - b.re) + (self->beta * m.im) * (a.im - b.im);
        // The limit applies to each channel before summing, so korekta can reach NoOfChannels *
        // max_korekta in size.
        if (e > limit) e = limit;
        if (e < -limit) e = -limit;
        self->korekta += e;
      }
      self->delay_1 += self->korekta;
      // Exponential smoothing of the corrected interval 2 * (H - korekta). With H = 2, korekta =
      // 0.1 and an old estimate of 4, the new one is 3.6 + 0.38 = 3.98. The estimate is only
      // reported; the loop keeps using H.
      self->estimated_SamplingPeriod = 0.9f * self->estimated_SamplingPeriod +
                                       0.1f * ((H - self->korekta) + (H - self->korekta));
      // The end of this interval is the start of the next, so state 0 isn't needed again. The old
      // y0 becomes scratch space that states 3 and 4 overwrite.
      self->y0.swap(self->y2);
      self->delay_1 += 1.0f;
      self->state_1 = 1;
      break;
    }
    default: break;
  }
}

// Wraps InputExecute_new with the delay output, the clock activation and the activation signal.
void GardnerSampling::InputExecute_with_options(INPUT_EXECUTE_ARGS) {
  GardnerSampling* self = static_cast<GardnerSampling*>(block);
  // Read on the first line, before InputExecute_new advances delay_1, so the delay belongs to the
  // sample now arriving. It is kept in a member because OutputExecute may emit it later.
  if (self->NoOfInputsProcessed == 0 && self->delay_output) {
    self->delay = self->delay_1;
    // Folds a delay past H into the next interval: with H = 2, 2.5 becomes -1.5.
    if (self->delay > self->half_SamplingPeriod) self->delay -= 2.0f * self->half_SamplingPeriod;
    if (!self->use_OutputExecute) self->EmitSample(self->offset_line, self->delay);
  }
  InputExecute_new(block, InputNo, value, Caller);
  // output_generated is true only after the last line of a symbol's vector, so the clock is
  // activated once a symbol.
  if (self->output_generated && self->activate_clock)
    Sgl::Clock::AddSignalActivatedClock(self->MasterClockIndex, self->SignalActivatedClock, 1);
  // A count of zero after the call means the vector is complete, so each input sample yields one
  // activation value, 1 or 0.
  if (!self->use_OutputExecute && self->NoOfInputsProcessed == 0 && self->activation_signal)
    self->EmitSample(self->act_line, self->output_generated ? 1.0f : 0.0f);
}

// Emits the symbol held in y1, or returns false when none is waiting. Clearing the flag keeps the
// same symbol from going out twice.
bool GardnerSampling::OutputExecute(OUTPUT_EXECUTE_ARGS) {
  GardnerSampling* self = static_cast<GardnerSampling*>(source);
  if (!self->output_generated) return false;
  if (self->delay_output) self->EmitSample(self->offset_line, self->delay);
  if (self->activation_signal) self->EmitSample(self->act_line, 1.0f);
  for (uint32_t k = 0; k < self->NoOfChannels; ++k) self->EmitPair(self->y1[k], 2 * k);
  self->output_generated = false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// TimingErrorDetector

TimingErrorDetector::TimingErrorDetector(int N, bool InputIsComplex)
    : n0(0),
      n1(0),
      N_symb(N),
      output_real(0.0f),
      output_real_n1(0.0f),
      output_cplx(),
      output_cplx_n1() {
  SetName("TimingErrorDetector", false);
  const unsigned lines = InputIsComplex ? 2 : 1;
  SetNoOfInputs(lines, false);
  kit::DefineInputs(*this, kit::Channel("in", InputIsComplex));
  Sgl::Component::SetNoOfOutputs(lines, true);
  kit::DefineOutputs(*this, kit::Channel("out", InputIsComplex));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  if (N < 0) {
    // N + 1 slots would be none at all.
    Sgl::LogError("Sgl::u::TimingErrorDetector::TimingErrorDetector")
        << "N (=" << N << ") must not be negative" << std::endl;
    N_symb = 0;
    Execute_ptr = InputExecute_silent;
    return;
  }
  // N + 1 is formed in 64 bits because it would overflow for the largest int. A complex symbol
  // counts as two values.
  if (!kit::TableFits("Sgl::u::TimingErrorDetector::TimingErrorDetector", "N + 1 symbols",
                      (uint64_t{static_cast<uint32_t>(N)} + 1) * lines, "the detector emits 0.0")) {
    N_symb = 0;
    Execute_ptr = InputExecute_silent;
    return;
  }
  const size_t slots = static_cast<size_t>(N) + 1;
  if (InputIsComplex)
    Cplx_Buffer.assign(slots, Sgl::Complex());
  else
    Real_Buffer.assign(slots, 0.0f);
  // n0 is the slot to write and n1 trails it by half the span. With N = 4 they start at 4 and 2:
  // after the write slot 4 is the newest, slot 0 is x[k-4] and slot 2 is x[k-2]. Both then advance
  // together, which keeps the spacing. N = 0 has one slot and always subtracts a sample from
  // itself.
  n0 = N;
  n1 = (N - N % 2) / 2;
  const bool odd = N % 2 != 0;
  if (InputIsComplex)
    Execute_ptr = odd ? InputExecute_cplx_odd : InputExecute_cplx_even;
  else
    Execute_ptr = odd ? InputExecute_real_odd : InputExecute_real_even;
}

TimingErrorDetector::~TimingErrorDetector() {}

namespace {
// The ring has N + 1 slots, so N is the last valid index.
inline int32_t Next(int32_t slot, int32_t N) { return slot == N ? 0 : slot + 1; }
}  // namespace

void TimingErrorDetector::InputExecute_real_even(INPUT_EXECUTE_ARGS) {
  TimingErrorDetector* self = static_cast<TimingErrorDetector*>(block);
  Sgl::Float* buf = self->Real_Buffer.data();
  buf[self->n0] = value;
  self->NoOfInputsProcessed = 0;
  Sgl::Float d = buf[self->n0];
  // Once advanced, n0 points at the oldest sample, x[k-N], which the next call overwrites. It has
  // to be read now.
  self->n0 = Next(self->n0, self->N_symb);
  d = d - buf[self->n0];
  const Sgl::Float m = buf[self->n1];
  self->n1 = Next(self->n1, self->N_symb);
  self->output_real = d * m;
  self->EmitSample(0, self->output_real);
}

void TimingErrorDetector::InputExecute_real_odd(INPUT_EXECUTE_ARGS) {
  TimingErrorDetector* self = static_cast<TimingErrorDetector*>(block);
  Sgl::Float* buf = self->Real_Buffer.data();
  buf[self->n0] = value;
  self->NoOfInputsProcessed = 0;
  Sgl::Float d = buf[self->n0];
  self->n0 = Next(self->n0, self->N_symb);
  d = d - buf[self->n0];
  // The midpoint of an odd span falls between two samples, so their mean is used. With N = 3 these
  // are x[k-2] and x[k-1]. n1 moves one slot only, and the second sample is the first one of the
  // next call.
  self->output_real_n1 = buf[self->n1];
  self->n1 = Next(self->n1, self->N_symb);
  self->output_real_n1 = self->output_real_n1 + buf[self->n1];
  self->output_real = (self->output_real_n1 / 2.0f) * d;
  self->EmitSample(0, self->output_real);
}

void TimingErrorDetector::InputExecute_cplx_even(INPUT_EXECUTE_ARGS) {
  TimingErrorDetector* self = static_cast<TimingErrorDetector*>(block);
  Sgl::Complex* buf = self->Cplx_Buffer.data();
  // The parts are written straight into the ring slot, so n0 must stay put until the pair is
  // complete.
  if (!kit::TakePairLine(buf[self->n0], self->NoOfInputsProcessed, 2, InputNo, value)) return;
  Sgl::Complex d = buf[self->n0];
  self->n0 = Next(self->n0, self->N_symb);
  d.sub(buf[self->n0]);
  const Sgl::Complex m = buf[self->n1];
  self->n1 = Next(self->n1, self->N_symb);
  // The real part of the product is d.re * m.re + d.im * m.im, the sum of the errors on both axes.
  d.multiply_by_conj(m);
  self->output_cplx = d;
  self->EmitPair(self->output_cplx);
}

void TimingErrorDetector::InputExecute_cplx_odd(INPUT_EXECUTE_ARGS) {
  TimingErrorDetector* self = static_cast<TimingErrorDetector*>(block);
  Sgl::Complex* buf = self->Cplx_Buffer.data();
  if (!kit::TakePairLine(buf[self->n0], self->NoOfInputsProcessed, 2, InputNo, value)) return;
  Sgl::Complex d = buf[self->n0];
  self->n0 = Next(self->n0, self->N_symb);
  d.sub(buf[self->n0]);
  self->output_cplx_n1 = buf[self->n1];
  self->n1 = Next(self->n1, self->N_symb);
  self->output_cplx_n1.add(buf[self->n1]);
  // Halves the sum of the two middle symbols, as the real routine does by dividing by 2.
  self->output_cplx_n1 = Sgl::Complex(0.5f, 0.0f) * self->output_cplx_n1;
  d.multiply_by_conj(self->output_cplx_n1);
  self->output_cplx = d;
  self->EmitPair(self->output_cplx);
}

// Waits for a full set of input lines and then emits a zero on each output, without touching the
// empty ring.
void TimingErrorDetector::InputExecute_silent(INPUT_EXECUTE_ARGS) {
  TimingErrorDetector* self = static_cast<TimingErrorDetector*>(block);
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = 0;
  for (uint32_t k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
}

}  // namespace u
}  // namespace Sgl
