// Routing blocks: selector, switch, cross switch, multiplexer and demultiplexer.
#pragma once

#include <cstdint>
#include <vector>

#include "Sgl_types.h"
#include "core/component.h"

namespace Sgl {
namespace u {

// Passes one of N data inputs (real lines or complex pairs) to its output, chosen in every
// instant by the value on "ind" (rounded down, minus the index offset). An index outside the
// data inputs selects the last one.
class Selector final : public Sgl::Block {
 public:
  Selector(unsigned int NumberOfInputs, int IndexOffset);
  Selector(bool AreInputsComplex, unsigned int NumberOfInputs, int IndexOffset);
  ~Selector() override;

 private:
  unsigned in_values_len;
  std::vector<Sgl::Complex> in_values;
  unsigned index;
  int index_offset;

  void Init(bool AreInputsComplex, unsigned int NumberOfInputs, int IndexOffset);

  static void InputExecute(INPUT_EXECUTE_ARGS);
  // Installed when there are no data inputs: emits 0.0 per complete set.
  static void InputExecute_no_data(INPUT_EXECUTE_ARGS);
};

// Passes one input (real line or complex pair) to one output, both chosen by Select; the other
// outputs receive nothing, and nothing is emitted until a valid selection is made.
class Switch final : public Sgl::Block {
 public:
  Switch(unsigned int InputsNo, unsigned int OutputsNo);
  Switch(bool IsInputComplex, unsigned int InputsNo, unsigned int OutputsNo);
  ~Switch() override;

  // An index beyond the last input or output disables the switch until the next Select.
  void Select(unsigned int InputIndex, unsigned int OutputIndex);

 private:
  unsigned ValuesPerOutput;
  unsigned InputSelectionInd;
  unsigned OutputSelectionInd;
  unsigned LastInputInd;
  unsigned SelectedInputNo;
  unsigned SelectedOutputNo;
  unsigned MaxSelectedInputNo;
  unsigned MaxSelectedOutputNo;
  unsigned MinSelectedIndexNo;
  std::vector<Sgl::Float> State;

  static constexpr unsigned None = 0xFFFFFFFFu;

  void Init(bool IsInputComplex, unsigned int InputsNo, unsigned int OutputsNo);
  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Passes two inputs to two outputs straight, or crossed when the "state" sample is positive.
class CrossSwitch final : public Sgl::Block {
 public:
  explicit CrossSwitch(bool IsComplex);
  ~CrossSwitch() override;

 private:
  int state;
  int default_state;
  std::vector<Sgl::Float> inputs;

  static void InputExecute(INPUT_EXECUTE_ARGS);
};

// Interleaves N inputs (real lines or complex pairs) into one stream on a clock N times as
// fast as ParentClock.
class Multiplexer final : public Sgl::Block, public Sgl::Source {
 public:
  Multiplexer(Sgl::Clock_ptr ParentClock, bool IsComplex, unsigned int InputsNo);
  ~Multiplexer() override;

 private:
  int32_t CurrentOutputSampleNo;
  std::vector<Sgl::Float> State;
  std::vector<uint8_t> StateReady;

  static void InputExecute(INPUT_EXECUTE_ARGS);
  static bool OutputExecute_real(OUTPUT_EXECUTE_ARGS);
  static bool OutputExecute_cplx(OUTPUT_EXECUTE_ARGS);
};

// Distributes consecutive inputs (real samples or complex pairs) over N outputs in turn; each
// output runs N times slower than the input.
class Demultiplexer final : public Sgl::Block {
 public:
  Demultiplexer(bool IsComplex, unsigned int OutputsNo);
  ~Demultiplexer() override;

 private:
  int32_t CurrentOutputNo;
  Sgl::Float State[2];

  static void InputExecute(INPUT_EXECUTE_ARGS);
};

}  // namespace u
}  // namespace Sgl
