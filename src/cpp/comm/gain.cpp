// Automatic gain control and dynamic compressor.
#include <cmath>

#include "Sgl_logstream.h"
#include "comm/gain.h"
#include "kit/block_kit.h"

namespace Sgl {
namespace u {

// ---------------------------------------------------------------------------------------------
// AGC

AGC::AGC(Sgl::Float alfa_in, Sgl::Float init_signal_power, Sgl::Float output_signal_power)
    : alfa(alfa_in), signal_power(init_signal_power), out_power(0.0f), input(), last_gain(1.0f) {
  SetName("AGC", false);
  Sgl::Component::SetNoOfOutputs(2, true);
  SetNoOfInputs(2, false);
  kit::DefineInputs(*this, kit::Channel("in", true));
  kit::DefineOutputs(*this, kit::Channel("out", true));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);
  // The root turns the target power into an amplitude, so a gain is this value divided by the root
  // of the estimate. Target 4 and estimate 16 give 2 / 4 = 0.5.
  out_power = static_cast<Sgl::Float>(std::sqrt(static_cast<double>(output_signal_power)));
  // A usable initial estimate gives the gain to fall back on before the first set.
  if (std::isnormal(init_signal_power) && init_signal_power > 0.0f) {
    const Sgl::Float g = out_power / sqrtf(init_signal_power);
    // A negative target makes out_power NaN; the finite test then keeps the gain at its initial 1.
    if (std::isfinite(g)) last_gain = g;
  }
  Execute_ptr = InputExecute;
}

AGC::~AGC() {}

// Gives the running estimate of the input power, taken before the gain is applied.
Sgl::Float AGC::GetPower() { return signal_power; }

void AGC::InputExecute(INPUT_EXECUTE_ARGS) {
  AGC* self = static_cast<AGC*>(block);
  // Returns early until both parts of the sample are in, so the estimate moves once per complex
  // sample and not once per line.
  if (!kit::TakePairLine(self->input, self->NoOfInputsProcessed, 2, InputNo, value)) return;
  const Sgl::Float re = self->input.re, im = self->input.im;
  // Exponential average in which alfa weighs the new sample. With alfa 0.1, an estimate of 1 and
  // the sample (1, 1), the result is 0.1 * 2 + 0.9 * 1 = 1.1. The gain below is taken from this
  // updated value, so a sample influences its own scaling.
  self->signal_power = self->alfa * (re * re + im * im) + (1.0f - self->alfa) * self->signal_power;
  // An estimate of 0 (or subnormal, or negative) has no gain: dividing by it would poison
  // every later sample, so the last finite gain stays in force.
  const Sgl::Float P = self->signal_power;
  // The isnormal test also turns away infinity and NaN, which would otherwise give a gain of 0 or
  // NaN.
  if (std::isnormal(P) && P > 0.0f) {
    const Sgl::Float g = self->out_power / sqrtf(P);
    if (std::isfinite(g)) self->last_gain = g;
  }
  const Sgl::Float g = self->last_gain;
  self->EmitPair(Sgl::Complex(re * g, im * g));
}

// ---------------------------------------------------------------------------------------------
// DynamicCompressor

DynamicCompressor::DynamicCompressor(int BufferSize_in, Sgl::Float a0, Sgl::Float Po_dB,
                                     bool IsInputComplex, int OutputDelay_in)
    : index(0),
      power_index(0),
      SamplesBufferSize(0),
      PowerBufferSize(1),
      temp_value(),
      factor_0(1.0f),
      alfa(0.0f),
      CurrentPower(0.0f) {
  const char* const where = "Sgl::u::DynamicCompressor::DynamicCompressor";
  SetName("DynamicCompressor", false);
  const unsigned lines = IsInputComplex ? 2 : 1;
  Sgl::Component::SetNoOfOutputs(lines, true);
  SetNoOfInputs(lines, false);
  kit::DefineInputs(*this, kit::Channel("in", IsInputComplex));
  kit::DefineOutputs(*this, kit::Channel("out", IsInputComplex));
  kit::ClockGroupAll(ClockGroups, NoOfInputs, NoOfOutputs);

  // Out-of-range sizes are corrected and logged rather than refused. N ends up at least 1 and D
  // between 0 and N - 1, on which the buffer arithmetic below relies.
  int N = BufferSize_in;
  int D = OutputDelay_in;
  if (N <= 0) {
    Sgl::LogInfo(where) << "BufferSize_in <= 0" << std::endl;
    N = 1;
  }
  if (D < -1) {
    Sgl::LogInfo(where) << "OutputDelay_in < -1" << std::endl;
    D = 0;
  }
  if (D >= N) {
    Sgl::LogInfo(where) << "OutputDelay_in >= BufferSize_in" << std::endl;
    D = N - 1;
  }
  // A delay of -1 asks for the middle of the window: N = 9 gives 4, N = 8 gives 3. It passes both
  // range tests above, and is resolved only after N has its final lower bound.
  if (D == -1) D = (N - 1) / 2;
  // Counts the floats of both buffers, N powers plus D samples of one or two parts. Widening to 64
  // bits before multiplying keeps the product from wrapping.
  if (!kit::TableFits(
          where, "power and sample buffers",
          uint64_t(static_cast<uint32_t>(N)) + uint64_t(static_cast<uint32_t>(D)) * lines,
          "BufferSize_in taken as 1")) {
    N = 1;
    D = 0;
  }

  // Counted in floats, not samples: a complex delay of 3 needs 6 entries. The zero fill makes the
  // first D outputs zero.
  SamplesBufferSize = static_cast<uint32_t>(IsInputComplex ? 2 * D : D);
  SamplesBuffer.assign(SamplesBufferSize, 0.0f);
  PowerBufferSize = static_cast<uint32_t>(N);
  PowerBuffer.assign(PowerBufferSize, 0.0f);

  // Checked after the buffers and ports exist, so the refused block can still be connected and
  // emits zeros.
  if (a0 == 0.0f) {
    // 1/a0 would give an infinite exponent: no gain law to apply.
    Sgl::LogError(where) << "a0 = 0 gives no compression law" << std::endl;
    Execute_ptr = InputExecute_silent;
    return;
  }
  // Halved because the exponent acts on a power while the gain scales an amplitude. For a0 = 2 it
  // is (0.5 - 1) / 2 = -0.25.
  alfa = (1.0f / a0 - 1.0f) / 2.0f;
  // Converts Po_dB from decibels to a linear power and raises it to -alfa, so the gain equals
  // (power / reference) to the alfa and is 1 at the reference. With a0 = 2 and Po_dB = 0, a power
  // of 16 gives a gain of 0.5, and an amplitude of 4 becomes 2.
  factor_0 = powf(powf(10.0f, Po_dB / 10.0f), -alfa);

  // Without a delay SamplesBuffer is empty, so the handlers that index it must not be chosen.
  if (D == 0)
    Execute_ptr = IsInputComplex ? InputExecute_no_delay_complex : InputExecute_no_delay_real;
  else
    Execute_ptr = IsInputComplex ? InputExecute_complex : InputExecute_real;
}

DynamicCompressor::~DynamicCompressor() {}

inline Sgl::Float DynamicCompressor::UpdateGain(Sgl::Float power) {
  // A running sum (leaving entry out, new one in), not a fresh sum: results follow its
  // rounding, and callers compare with it.
  CurrentPower -= PowerBuffer[power_index];
  // Each entry is divided by the window length beforehand, which makes the running sum a mean. The
  // window starts with zeros, so with N = 4 a constant power of 1 reads 0.25, 0.5, 0.75 and then
  // 1.
  const Sgl::Float entry = power / static_cast<Sgl::Float>(PowerBufferSize);
  PowerBuffer[power_index] = entry;
  CurrentPower += entry;
  if (++power_index == PowerBufferSize) power_index = 0;
  // Near silence the gain is 1. A negative alfa would make the gain grow without bound as the
  // power nears 0, and rounding can leave the running sum slightly below 0, where powf has no real
  // result for a fractional exponent.
  if (static_cast<double>(CurrentPower) >= 1e-11) return powf(CurrentPower, alfa) * factor_0;
  return 1.0f;
}

inline bool DynamicCompressor::TakeComplex(uint32_t InputNo, Sgl::Float value) {
  // The parts collect in temp_value; true means that both are in and the count has restarted.
  return kit::TakePairLine(temp_value.re, temp_value.im, NoOfInputsProcessed, 2, InputNo, value,
                           InitialNoOfInputsProcessed);
}

void DynamicCompressor::InputExecute_no_delay_real(INPUT_EXECUTE_ARGS) {
  DynamicCompressor* self = static_cast<DynamicCompressor*>(block);
  const Sgl::Float g = self->UpdateGain(value * value);
  self->EmitSample(0, value * g);
}

void DynamicCompressor::InputExecute_no_delay_complex(INPUT_EXECUTE_ARGS) {
  DynamicCompressor* self = static_cast<DynamicCompressor*>(block);
  if (!self->TakeComplex(InputNo, value)) return;
  const Sgl::Float re = self->temp_value.re, im = self->temp_value.im;
  const Sgl::Float g = self->UpdateGain(re * re + im * im);
  self->EmitPair(Sgl::Complex(re * g, im * g));
}

void DynamicCompressor::InputExecute_real(INPUT_EXECUTE_ARGS) {
  DynamicCompressor* self = static_cast<DynamicCompressor*>(block);
  const Sgl::Float g = self->UpdateGain(value * value);
  const uint32_t i = self->index;
  // The slot is read before it is overwritten, so it holds the sample from D calls ago: with D =
  // 2, inputs a, b, c bring out 0, 0, a, each times its gain. The gain comes from the newest
  // window, so it reacts to a peak before the peak itself is emitted.
  self->EmitSample(0, self->SamplesBuffer[i] * g);
  self->SamplesBuffer[i] = value;
  self->index = i + 1 == self->SamplesBufferSize ? 0 : i + 1;
}

void DynamicCompressor::InputExecute_complex(INPUT_EXECUTE_ARGS) {
  DynamicCompressor* self = static_cast<DynamicCompressor*>(block);
  if (!self->TakeComplex(InputNo, value)) return;
  const Sgl::Float re = self->temp_value.re, im = self->temp_value.im;
  const Sgl::Float g = self->UpdateGain(re * re + im * im);
  // The index moves in steps of two floats through a buffer of even size, so i + 1 stays inside it
  // and the wrap test meets the end exactly.
  const uint32_t i = self->index;
  self->EmitSample(0, self->SamplesBuffer[i] * g);
  self->EmitSample(1, self->SamplesBuffer[i + 1] * g);
  self->SamplesBuffer[i] = re;
  self->SamplesBuffer[i + 1] = im;
  self->index = i + 2 == self->SamplesBufferSize ? 0 : i + 2;
}

void DynamicCompressor::InputExecute_silent(INPUT_EXECUTE_ARGS) {
  DynamicCompressor* self = static_cast<DynamicCompressor*>(block);
  // One set of zeros goes out per full set of input lines, which keeps the output rate of a
  // working block.
  if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
  self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
  for (uint32_t k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 0.0f);
}

}  // namespace u
}  // namespace Sgl
