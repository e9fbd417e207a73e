// PSK encoder and decoder: bits to unit symbols on the axes of the complex plane and back.
#pragma once

#include "core/component.h"

namespace Sgl {
namespace u {

// Bits (a sample above 0.5 is a 1) to complex symbols on "out" ("out.re", "out.im").
// BPSK and the differential types take one bit line "in"; QPSK_A pairs "in1" and "in2" into one
// symbol, QPSK_B sends each line's bit straight to its own axis. Other types fall back to BPSK.
class PSKencoder final : public Sgl::Block {
 public:
  explicit PSKencoder(Sgl::e::PSK_type type);
  ~PSKencoder() override;

  static void InputExecute_BPSK(INPUT_EXECUTE_ARGS);
  static void InputExecute_DBPSK(INPUT_EXECUTE_ARGS);
  static void InputExecute_QPSK_A(INPUT_EXECUTE_ARGS);
  static void InputExecute_QPSK_B(INPUT_EXECUTE_ARGS);

 private:
  Sgl::e::PSK_type Type;
  int32_t State_re;
  int32_t State_im;
  int32_t tmp_re;
  int32_t tmp_im;
  int32_t symbol_index;
};

// Complex symbols on "in" to bits (0.0 or 1.0) on "out0" (and "out1" for the QPSK types),
// inverting PSKencoder type by type with hard decisions.
class PSKdecoder final : public Sgl::Block {
 public:
  explicit PSKdecoder(Sgl::e::PSK_type type);
  ~PSKdecoder() override;

  static void InputExecute_BPSK(INPUT_EXECUTE_ARGS);
  static void InputExecute_DEBPSK(INPUT_EXECUTE_ARGS);
  static void InputExecute_DBPSK(INPUT_EXECUTE_ARGS);
  static void InputExecute_QPSK_A(INPUT_EXECUTE_ARGS);
  static void InputExecute_QPSK_B(INPUT_EXECUTE_ARGS);

 private:
  Sgl::e::PSK_type Type;
  int32_t State_re;
  int32_t State_im;
  Sgl::Float f_State_re;
  Sgl::Float f_State_im;
  Sgl::Float f_tmp_re;
  Sgl::Float f_tmp_im;
  int32_t i_tmp_re;
  int32_t i_tmp_im;
};

}  // namespace u
}  // namespace Sgl
