// The README's first diagram, built against an installed Sgl: exits 0 only when the sink
// collects exactly 0.25 0.75 1 1 0.75 0.25 0 0.
#include <cstring>
#include <iostream>
#include <vector>

#include "Sgl_lib.h"

// Runs a four-sample pulse through a three-tap filter into a callback sink and judges the samples
// gathered in this global vector. RunExample builds, connects and executes the diagram; the sink
// calls Collect, which appends here. main compares the vector only after the run has returned.
std::vector<Sgl::Float> results;

void Collect(unsigned inputs, Sgl::Float_ptr in, unsigned, Sgl::Float_ptr, Sgl::void_ptr*, unsigned,
             Sgl::Component_ptr) {
  if (inputs != Sgl::Callback_Init && inputs != Sgl::Callback_Delete) results.push_back(in[0]);
}

void RunExample() {
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  {
    Sgl::u::COSpulse pulse(clock, 1.0f, 0.0f, 0.0f, 0.0f, 0, 4, 0);
    Sgl::u::FIR smoother(Sgl::Float_vector{0.25f, 0.5f, 0.25f});
    Sgl::u::MyFunction sink(1, 0, Collect);  // 1 input, no outputs

    pulse.Output("out") >> smoother.Input("in");
    smoother.Output("out") >> sink.Input("in1");

    Sgl::Clock::Execute(clock, 8);
  }
  Sgl::Clock::FreeClocks();
}

int main() {
  if (std::strcmp(Sgl_VER, SGL_PACKAGE_VERSION) != 0) {
    std::cerr << "Sgl_VER is " << Sgl_VER << ", the package is " << SGL_PACKAGE_VERSION << "\n";
    return 1;
  }
  RunExample();
  // Four ones through taps 0.25, 0.5, 0.25 build up as 0.25, 0.75, 1, 1 and decay as 0.75, 0.25.
  // All are exact in binary, so plain equality works.
  const std::vector<Sgl::Float> expected{0.25f, 0.75f, 1.0f, 1.0f, 0.75f, 0.25f, 0.0f, 0.0f};
  std::cout << "consumer of Sgl " << Sgl_VER << ":";
  for (Sgl::Float value : results) std::cout << " " << value;
  std::cout << "\n";
  if (results != expected) {
    std::cerr << "expected 0.25 0.75 1 1 0.75 0.25 0 0\n";
    return 1;
  }
  return 0;
}
