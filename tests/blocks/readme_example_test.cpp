// The README's first diagram, compiled and run as it is printed there: a cosine pulse through a
// FIR filter into a user-function sink.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "log_capture.h"

// README-BEGIN
#include "Sgl_lib.h"

std::vector<Sgl::Float> results;

// The user routine of the sink block: also called once at creation (Callback_Init) and once
// at destruction (Callback_Delete); every other call brings one complete set of inputs.
void Collect(unsigned inputs, Sgl::Float_ptr in, unsigned, Sgl::Float_ptr, Sgl::void_ptr*, unsigned,
             Sgl::Component_ptr) {
  if (inputs != Sgl::Callback_Init && inputs != Sgl::Callback_Delete) results.push_back(in[0]);
}

void RunExample() {
  Sgl::Clock_ptr clock = Sgl::Clock::CreateMasterClock();
  {
    // A unit pulse of 4 samples, then silence: A = 1, no damping, omega = 0, phase = 0,
    // window [0, 4), no repetition.
    Sgl::u::COSpulse pulse(clock, 1.0f, 0.0f, 0.0f, 0.0f, 0, 4, 0);
    Sgl::u::FIR smoother(Sgl::Float_vector{0.25f, 0.5f, 0.25f});
    Sgl::u::MyFunction sink(1, 0, Collect);  // 1 input, no outputs

    pulse.Output("out") >> smoother.Input("in");
    smoother.Output("out") >> sink.Input("in1");

    Sgl::Clock::Execute(clock, 8);  // 8 cycles: results = 0.25 0.75 1 1 0.75 0.25 0 0
  }
  Sgl::Clock::FreeClocks();
}
// README-END

namespace {

TEST(ReadmeExample, PulseThroughFirIntoUserFunction) {
  sgltest::LogCapture log;
  RunExample();
  EXPECT_EQ(results, std::vector<Sgl::Float>({0.25f, 0.75f, 1.0f, 1.0f, 0.75f, 0.25f, 0.0f, 0.0f}));
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
}

}  // namespace

namespace {

// The README shows the code between the markers above; keep the two identical.
TEST(ReadmeExample, ReadmeShowsThisCode) {
  auto read = [](const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  const std::string test_source =
      read(std::string(SGL_ORACLE_DIR) + "/../blocks/readme_example_test.cpp");
  const std::string readme = read(std::string(SGL_ORACLE_DIR) + "/../../README.md");
  const std::string begin = "// README-BEGIN\n", end = "// README-END";
  const size_t from = test_source.find(begin);
  const size_t to = test_source.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  const std::string snippet = test_source.substr(from + begin.size(), to - from - begin.size());
  EXPECT_NE(readme.find("```cpp\n" + snippet + "```"), std::string::npos)
      << "README.md does not show the example of tests/blocks/readme_example_test.cpp";
}

}  // namespace
