// Multirate blocks: raw decimation, zero insertion and L/M sampling-rate conversion. Each is a
// block on its input clock and a source of a clock derived from it.
#pragma once

#include <memory>
#include <type_traits>

#include "Sgl_vector_code.h"
#include "core/component.h"

namespace Sgl {
namespace kit {
class Polyphase;
struct RealPhaseWindow;
}  // namespace kit

namespace u {

// Keeps one of every M input sets and emits it on a clock M times slower.
class RawDecimator final : public Sgl::Block, public Sgl::Source {
 public:
  RawDecimator(Sgl::Clock_ptr ParentClock, unsigned int M_in, unsigned int InputsNo);

 private:
  int32_t M;
  bool IsReady;
  int32_t InnerCounter;
  Sgl::Float_vector State;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static bool OutputExecute(OUTPUT_EXECUTE_ARGS);
};

// Emits every input sample followed by L-1 zeros (or L-1 repeats with Hold) on a clock L times
// faster.
class Zeroinserter final : public Sgl::Block, public Sgl::Source {
 public:
  Zeroinserter(Sgl::Clock_ptr ParentClock, unsigned int L_in, bool Hold);
  Zeroinserter(bool IsInputComplex, Sgl::Clock_ptr ParentClock, unsigned int L_in, bool Hold);

 private:
  uint32_t L;
  bool IsInputReady;
  bool IsReady;
  uint32_t InnerCounter;
  Sgl::Float tempInput_re;
  Sgl::Float tempInput_im;
  Sgl::Float State_re;
  Sgl::Float State_im;
  bool IsHold;

  void Init(bool IsInputComplex, Sgl::Clock_ptr ParentClock, unsigned int L_in, bool Hold);

  static void InputExecute_real(INPUT_EXECUTE_ARGS);
  static void InputExecute_cplx(INPUT_EXECUTE_ARGS);
  static bool OutputExecute_real(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_cplx(OUTPUT_EXECUTE_ARGS);
};

// Changes the sampling rate by L/M: conceptually L-1 zeros after every input, the filter h,
// then every M-th sample; computed in polyphase form. Each input computes the outputs due
// before the next input and queues them; the output side emits one per cycle of its clock.
class SamplingRateConversion final : public Sgl::Block, public Sgl::Source {
 public:
  SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in, unsigned int M_in,
                         const Sgl::Complex_vector& h_in);
  SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock, unsigned int L_in,
                         unsigned int M_in, const Sgl::Complex_vector& h_in);
  SamplingRateConversion(Sgl::Clock_ptr ParentClock, unsigned int L_in, unsigned int M_in,
                         const Sgl::Float_vector& h_in);
  SamplingRateConversion(bool IsInputComplex, Sgl::Clock_ptr ParentClock, unsigned int L_in,
                         unsigned int M_in, const Sgl::Float_vector& h_in);

  ~SamplingRateConversion() override;

  // For Sgl::Float_vector or Sgl::Complex_vector coefficients. Set up again, the block is the
  // one a first set-up with these arguments gives.
  template <typename Coefs>
  void Init(bool IsInputComplex, unsigned int L_in, unsigned int M_in, const Coefs& h_in,
            Sgl::Clock_ptr ParentClock);

 private:
  // Taps, history and phase sums (src/cpp/kit/polyphase.h).
  std::unique_ptr<Sgl::kit::Polyphase> Kernel;
  uint32_t CurrentFilterIndex = 0;
  uint32_t dn = 1;
  uint32_t L = 1;
  uint32_t M = 1;
  uint32_t NoOfSamplesReady = 0;
  uint32_t FirstReady = 0;     // ring entry of the oldest ready sample
  uint32_t QueueCapacity = 1;  // most samples the queue holds
  uint32_t RingMask = 0;       // entries of the output ring (a power of two) less one
  Sgl::Float_vector OutputBuffer_real;
  Sgl::Complex_vector OutputBuffer_cplx;
  Sgl::Complex in_value;

  void ForgetSetUp();
  void DeclareClockGroups();
  // Input and output routines for coefficients of type Coef (Sgl::Float or Sgl::Complex).
  template <typename Coef>
  void ChooseRoutines(bool IsInputComplex);
  bool TakeComplexInput(uint32_t InputNo, Sgl::Float value);
  // Next free slot of the output queue; when the queue is full (inputs arrive faster than the
  // output side is polled) the oldest sample is dropped, so the queue never outgrows its table.
  uint32_t ReserveOutputSlot();
  void PopReady();
  // Output phases due after the newest input, in either of the two phase bookkeepings.
  template <typename Compute>
  void RunRealCoefPhases(Compute compute);
  // Real samples and taps: one step of those phases from `index` (one phase, or two at a time),
  // and the steps after an input's first.
  void RealPhaseStep(const Sgl::kit::RealPhaseWindow& w, uint64_t& index);
  [[gnu::noinline]] uint64_t RealPhaseStepsFrom(uint64_t index);
  template <typename Compute>
  void RunCplxCoefPhases(Compute compute);

  // The real or the complex one of a pair of buffers, by element type.
  template <typename T>
  static std::vector<T>& Buffer(Sgl::Float_vector& real, Sgl::Complex_vector& cplx) {
    if constexpr (std::is_same<T, Sgl::Float>::value)
      return real;
    else
      return cplx;
  }
  // Input routine for samples of type Sample (Sgl::Float or Sgl::Complex) and coefficients of
  // type Coef.
  template <typename Sample, typename Coef>
  static void InputExecute(INPUT_EXECUTE_ARGS);
  // Real samples and coefficients, eight phase sums at a time (one body per vector variant).
  template <Sgl::vec::Variant V>
  static void InputExecute_real_lanes(INPUT_EXECUTE_ARGS);
  static bool OutputExecute_real_out(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_cplx_out(OUTPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
