// The feeder records that the output tables keep: random diagrams with splitters, constants,
// macros and copy blocks, built and torn down in random order, answer every feeder query exactly
// as a full scan of the registry does, after every step.
#include "macro_test_util.h"

#include <random>

using Sgl::Clock;
using Sgl::ComponentTestAccess;
using namespace sgltest;

namespace {

// A user-built splitter, an ordinary block for the connection code.
struct UserSplitter : Sgl::u::Splitter {
  UserSplitter() : Sgl::u::Splitter(2) {}
};

// Holds one random diagram. Each vector owns the live components of its kind, and every choice
// draws from the one generator, so a seed repeats its diagram within the same build. The clock is
// only borrowed and has to outlive the model.
struct Model {
  explicit Model(uint32_t seed, Sgl::Clock_ptr clock) : rng(seed), clock(clock) {}

  std::mt19937 rng;
  Sgl::Clock_ptr clock;
  std::vector<std::unique_ptr<TestSource>> sources;
  std::vector<std::unique_ptr<TestBlock>> blocks;
  std::vector<std::unique_ptr<UserSplitter>> splitters;
  std::vector<std::unique_ptr<TestMacro>> macros;
  int names = 0;
  // Goes into failure messages. The test clears it before each step, so it stays empty when a step
  // only adds a component or finds no port.
  std::string last;  // the last connection tried

  // Returns 0 to n - 1. The count must be at least 1, because n - 1 would wrap around at zero;
  // callers therefore test for emptiness first.
  unsigned Pick(size_t n) {
    return static_cast<unsigned>(std::uniform_int_distribution<size_t>(0, n - 1)(rng));
  }
  std::string Name(const char* stem) { return stem + std::to_string(names++); }

  // A random output port of some live component; null when there is none.
  const Sgl::output* SomeOutput() {
    // The kind is drawn before looking at what exists, so null also comes back when that kind is
    // empty while others are not.
    switch (Pick(4)) {
      case 0:
        if (!sources.empty()) {
          TestSource& s = *sources[Pick(sources.size())];
          return &s.Output("out" + std::to_string(1 + Pick(s.GetNoOfOutputs())));
        }
        break;
      case 1:
        // Each block with outputs is taken with an even chance, in order of creation. All may be
        // passed over: with three candidates, one time in eight nothing is chosen.
        for (auto& b : blocks)
          if (b->GetNoOfOutputs() > 0 && Pick(2) == 0)
            return &b->Output("out" + std::to_string(1 + Pick(b->GetNoOfOutputs())));
        break;
      case 2:
        if (!splitters.empty())
          return &splitters[Pick(splitters.size())]->Output(Pick(2) ? "out1" : "out2");
        break;
      default:
        if (!macros.empty()) {
          TestMacro& m = *macros[Pick(macros.size())];
          // The inner block may already have been dropped by an earlier step, so the pointer is
          // tested before use.
          if (Pick(3) == 0 && m.inner) return &m.inner->Output("out");
          return Pick(2) ? &m.Output("out") : &m.MacroInput("in");
        }
    }
    return nullptr;
  }

  // An input is picked whether or not something feeds it, and may belong to the same component as
  // the chosen output, so second feeders and loops are tried too.
  const Sgl::input* SomeInput() {
    switch (Pick(3)) {
      case 0:
        if (!blocks.empty()) {
          TestBlock& b = *blocks[Pick(blocks.size())];
          return &b.Input("in" + std::to_string(1 + Pick(b.GetNoOfInputs())));
        }
        break;
      case 1:
        if (!splitters.empty()) return &splitters[Pick(splitters.size())]->Input("in");
        break;
      default:
        if (!macros.empty()) {
          TestMacro& m = *macros[Pick(macros.size())];
          if (Pick(3) == 0 && m.inner) return &m.inner->Input("in");
          return Pick(2) ? &m.Input("in") : &m.MacroOutput("out");
        }
    }
    return nullptr;
  }

  template <typename T>
  void DropOne(std::vector<std::unique_ptr<T>>& v) {
    // An empty vector makes this a step without effect. Otherwise the name is recorded before
    // erase destroys the component.
    if (v.empty()) return;
    const unsigned k = Pick(v.size());
    last = "drop " + v[k]->GetName();
    v.erase(v.begin() + k);
  }

  // Of twelve draws, four create, four connect, one sets a constant, one drops a macro's inner
  // block and two drop a whole component. Creation outweighs removal, so diagrams tend to grow.
  void Step() {
    switch (Pick(12)) {
      case 0: sources.push_back(std::make_unique<TestSource>(Name("s"), clock, 1 + Pick(2))); break;
      case 1: blocks.push_back(std::make_unique<TestBlock>(Name("b"), 1 + Pick(3), Pick(3))); break;
      case 2: splitters.push_back(std::make_unique<UserSplitter>()); break;
      case 3: macros.push_back(std::make_unique<TestMacro>(Name("M"), Pick(2) == 0)); break;
      case 4:
      case 5:
      case 6:
      case 7: {
        const Sgl::output* out = SomeOutput();
        const Sgl::input* in = SomeInput();
        if (out == nullptr || in == nullptr) break;
        last = (out->component ? out->component->GetName() : "?") + ":" + out->get_name() + " >> " +
               (in->component ? in->component->GetName() : "?") + ":" + in->get_name();
        // One connection in five goes through the direct call instead of the operator. Both
        // results are ignored, since the records must match the scan whether or not the connection
        // is made.
        if (Pick(5) == 0) {
          last += " (direct)";
          DirectConnect::Connect(*out, *in);
        } else {
          *out >> *in;
        }
        break;
      }
      case 8:
        if (!blocks.empty()) {
          // Constants go on lines nothing feeds, as clients use them.
          TestBlock& b = *blocks[Pick(blocks.size())];
          const unsigned line = Pick(b.GetNoOfInputs());
          last = "constant on " + b.GetName();
          if (ComponentTestAccess::Unfed(&b, line))
            b.SetConstInput("in" + std::to_string(1 + line), 0.5f);
        }
        break;
      case 9:
        if (!macros.empty()) {
          TestMacro& m = *macros[Pick(macros.size())];
          last = "drop inner of " + m.GetName();
          m.inner.reset();
        }
        break;
      default:
        switch (Pick(4)) {
          case 0: DropOne(sources); break;
          case 1: DropOne(blocks); break;
          case 2: DropOne(splitters); break;
          default: DropOne(macros); break;
        }
    }
  }

  void TearDownRandomly() {
    // Drawing a kind that is already empty removes nothing, and the loop simply draws again until
    // all four vectors are empty.
    while (!sources.empty() || !blocks.empty() || !splitters.empty() || !macros.empty()) {
      switch (Pick(4)) {
        case 0: DropOne(sources); break;
        case 1: DropOne(blocks); break;
        case 2: DropOne(splitters); break;
        default: DropOne(macros); break;
      }
      ASSERT_TRUE(ComponentTestAccess::FeederIndexMatchesScan());
    }
  }
};

TEST_F(CoreTest, FeederRecordsMatchTheRegistryScanInRandomDiagrams) {
  // Components registered before the test are part of this baseline, so later counts compare
  // against it and not against zero.
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  int64_t splitters_seen = 0;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    Sgl::Clock_ptr m = Clock::CreateMasterClock();
    {
      // The enclosing scope destroys the model before the registry count is compared and the
      // clocks are freed.
      Model model(seed, m);
      for (int step = 0; step < 150; ++step) {
        // Clearing per step keeps the dump in a failure message to what that step logged.
        capture.clear();
        model.last.clear();
        model.Step();
        ASSERT_TRUE(ComponentTestAccess::FeederIndexMatchesScan())
            << "seed " << seed << " step " << step;
        ASSERT_EQ(ComponentTestAccess::UnfedCopyReceiver(), "")
            << "seed " << seed << " step " << step << " " << model.last << "\n"
            << capture.Dump();
      }
      // Counted before teardown and summed over all 200 seeds.
      for (long i = 0; i < Sgl::Component::GetNoOfComponentsInTable(); ++i)
        if (Sgl::Component::GetComponent(i)->GetName() == "Splitter") ++splitters_seen;
      // Whatever was built can still be listed and checked (running it could recurse without
      // end: the random wiring makes loops without a loop delay).
      Sgl::Component::ListOfAllComponents(true);
      Sgl::Component::CheckInputsOfAllComponents();
      model.TearDownRandomly();
    }
    ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start) << "seed " << seed;
    Clock::FreeClocks();
    capture.clear();
  }
  EXPECT_GT(splitters_seen, 150);  // the diagrams did fan out
}

// Removals in any order keep the registry's order; indices are those of the order of
// construction with the gaps closed.
TEST_F(CoreTest, RegistryKeepsOrderThroughRemovals) {
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  std::vector<std::unique_ptr<TestBlock>> blocks;
  for (int k = 0; k < 3000; ++k)
    blocks.push_back(std::make_unique<TestBlock>("b" + std::to_string(k), 1));
  std::mt19937 rng(7);
  std::vector<bool> alive(blocks.size(), true);
  for (int round = 0; round < 2500; ++round) {
    // Draws cover all 3000 slots, so a slot can come up again after its block is gone; such a
    // round is skipped, including its check.
    const size_t k = std::uniform_int_distribution<size_t>(0, blocks.size() - 1)(rng);
    if (!alive[k]) continue;
    // Resetting leaves an empty slot instead of closing the gap, so a slot number remains the
    // order of construction.
    blocks[k].reset();
    alive[k] = false;
    // The full walk runs at most on rounds 0, 250, 500 and so on, which keeps the test quick.
    if (round % 250 != 0) continue;
    long index = static_cast<long>(start);
    for (size_t j = 0; j < blocks.size(); ++j) {
      // Empty slots do not advance the index: with slot 0 gone, slot 1 is expected at the starting
      // index.
      if (!alive[j]) continue;
      ASSERT_EQ(Sgl::Component::GetComponent(index), blocks[j].get()) << j;
      ++index;
    }
    // Shows that no entry is left behind after the last live block.
    ASSERT_EQ(index, Sgl::Component::GetNoOfComponentsInTable());
  }
  blocks.clear();
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

}  // namespace
