// Symbol timing: Gardner timing recovery with linear interpolation, and the Gardner
// timing-error measure of a signal sampled N times per symbol.
#pragma once

#include "comm/Sgl_comm_types.h"
#include "core/component.h"
#include "core/trigger.h"

namespace Sgl {
namespace u {

// One timing loop shared by NoOfChannels complex channels. Without an output clock each
// symbol sample leaves from the input routine, in the instant of the first input sample at or
// after the symbol instant; with one it leaves on that clock (started once per symbol with
// activate_output_clock).
class GardnerSampling final : public Sgl::Block, public Sgl::Source, public Sgl::Clock_trigger {
 public:
  GardnerSampling(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock,
                  Sgl::Float SamplingPeriod_in, Sgl::Float beta_in, Sgl::Float max_korekta_in,
                  unsigned int NoOfChannels_in, Sgl::e::GardnerSamplingOptions options_in);
  GardnerSampling(Sgl::Float SamplingPeriod_in, Sgl::Float beta_in, Sgl::Float max_korekta_in,
                  unsigned int NoOfChannels_in);
  ~GardnerSampling() override;

  void Init(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock, Sgl::Float SamplingPeriod_in,
            Sgl::Float beta_in, Sgl::Float max_korekta_in, unsigned int NoOfChannels_in,
            Sgl::e::GardnerSamplingOptions options_in);

  Sgl::Float GetSamplingPeriod();
  Sgl::Clock_trigger_ptr Convert2ClockTrigger() override;

 private:
  Sgl::Float delay;
  Sgl::Float delay_1;
  Sgl::Float half_SamplingPeriod;
  Sgl::Float estimated_SamplingPeriod;
  Sgl::Float beta;
  Sgl::Float korekta;
  Sgl::Float max_korekta;
  int32_t state_1;
  uint32_t NoOfChannels;
  Sgl::Complex_vector y0, y1, y2;
  Sgl::e::GardnerSamplingOptions options;
  bool output_generated;
  bool use_OutputExecute;

  bool Has(Sgl::e::GardnerSamplingOptions option) const { return (options & option) == option; }
  // Output lines of "act" and "offset" (the line count when absent).
  uint32_t act_line;
  uint32_t offset_line;
  bool activate_clock;
  bool activation_signal;
  bool delay_output;

  // The steps of Init.
  void InitWithoutChannels(Sgl::Float SamplingPeriod_in);
  void DefineChannelPorts();
  void ResetLoop(Sgl::Float SamplingPeriod_in, Sgl::Float beta_in, Sgl::Float max_korekta_in);
  bool ActivateOutputClock(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock);
  void DefineOptionOutput(const char* name, uint32_t line, Sgl::Clock_ptr clock, bool clocked);
  void RelateClocks(Sgl::Clock_ptr InputClock, Sgl::Clock_ptr OutputClock);

  static void InputExecute_new(INPUT_EXECUTE_ARGS);
  static void InputExecute_with_options(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

// (x(n) - x(n - N)) times (the conjugate of) the sample halfway between them; for an odd N the
// mean of the two samples around the midpoint.
class TimingErrorDetector final : public Sgl::Block {
 public:
  TimingErrorDetector(int N, bool InputIsComplex);
  ~TimingErrorDetector() override;

 private:
  int32_t n0;
  int32_t n1;
  Sgl::Float_vector Real_Buffer;
  Sgl::Complex_vector Cplx_Buffer;
  int32_t N_symb;
  Sgl::Float output_real;
  Sgl::Float output_real_n1;
  Sgl::Complex output_cplx;
  Sgl::Complex output_cplx_n1;

  static void InputExecute_real_even(INPUT_EXECUTE_ARGS);
  static void InputExecute_real_odd(INPUT_EXECUTE_ARGS);
  static void InputExecute_cplx_even(INPUT_EXECUTE_ARGS);
  static void InputExecute_cplx_odd(INPUT_EXECUTE_ARGS);
  // Installed for an unusable N: 0.0 on every output per complete sample.
  static void InputExecute_silent(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
