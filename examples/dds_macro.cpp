// The program's own macro: a complex oscillator whose phase is advanced by its input.
#include "SglE_examples.h"

#include <cmath>

DDS_macro::DDS_macro(Sgl::Clock_ptr Fp2Clock, Sgl::Float w_n)
    : Sgl::Macro("DDS", 1, 2),
      alpha_state_correction(nullptr),
      Alpha_state_MUL(nullptr),
      Alpha_state(nullptr) {
  const double w = static_cast<double>(w_n);
  const Sgl::Complex rotation(static_cast<Sgl::Float>(std::cos(w)),
                              static_cast<Sgl::Float>(std::sin(w)));

  MacroInitStarted();
  alpha_state_correction = new Sgl::u::PCCC();
  alpha_state_correction->SetConstInput("in.abs", 1.0f);
  Alpha_state_MUL = new Sgl::u::Multiplication(0, 3);
  Alpha_state_MUL->SetConstInput("in3", rotation);
  MacroInput("in") >> alpha_state_correction->Input("in.arg");
  alpha_state_correction->Output("out") >> Alpha_state_MUL->Input("in2");
  // The loop delay breaks the feedback loop; its first emitted value is the start phasor 1 + 0j.
  Alpha_state = new Sgl::u::LoopDelay(Fp2Clock, 1, 2);
  Alpha_state->SetState("in.re", 1.0f);
  Alpha_state->Output("out") >> Alpha_state_MUL->Input("in1");
  Alpha_state_MUL->Output("out") >> Alpha_state->Input("in");
  Alpha_state->Output("out") >> MacroOutput("out");
  MacroInitFinished();
}

DDS_macro::~DDS_macro() {
  delete alpha_state_correction;
  delete Alpha_state_MUL;
  delete Alpha_state;
}
