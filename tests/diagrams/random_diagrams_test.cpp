// Random diagrams of the library's own blocks, wired at random (feedback loops without a loop
// delay, blocks feeding themselves, splitters feeding splitters, macros that pass their input
// straight on or leave their output unjoined), constants set on random lines, run, exported as
// DOT whole and with each macro opened up, partly torn down and run again. Whatever the wiring,
// every run and export ends, the feeder records stay exact, and nothing is left behind.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Sgl_DOT.h"
#include "Sgl_lib.h"
#include "component_access.h"
#include "diagram_test.h"

namespace {

// The ports a component defines, read from its protected tables.
struct Ports : Sgl::Block {
  static const std::vector<Sgl::output>& Outs(Sgl::Component_ptr c) {
    return c->*(&Ports::DefinedOutputs);
  }
  static const std::vector<Sgl::input>& Ins(Sgl::Block_ptr b) {
    return b->*(&Ports::DefinedInputs);
  }
};

// One input and one output; inside, an amplifier between them, the input joined straight to the
// output, or an amplifier whose output is joined to nothing.
class RandomMacro : public Sgl::Macro {
 public:
  RandomMacro(const std::string& n, unsigned shape) : Sgl::Macro(n, 1, 1) {
    MacroInitStarted();
    if (shape == 0) {
      MacroInput("in1") >> MacroOutput("ou1");
    } else {
      gain = std::make_unique<Sgl::u::Amplifier>(0.5f);
      MacroInput("in1") >> gain->Input("in");
      if (shape == 1) gain->Output("out") >> MacroOutput("ou1");
    }
    MacroInitFinished();
  }
  std::unique_ptr<Sgl::u::Amplifier> gain;
};

struct Model {
  Model(uint32_t seed, Sgl::Clock_ptr clock) : rng(seed), m(clock) {}

  std::mt19937 rng;
  Sgl::Clock_ptr m;
  std::vector<std::unique_ptr<Sgl::Component>> parts;
  std::vector<std::unique_ptr<RandomMacro>> macros;
  std::vector<std::string> trace;
  static std::string Name(Sgl::Component_ptr c) { return c != nullptr ? c->GetName() : "?"; }

  unsigned Pick(size_t n) {
    return static_cast<unsigned>(std::uniform_int_distribution<size_t>(0, n - 1)(rng));
  }

  Sgl::Component* NewPart() {
    switch (Pick(14)) {
      case 0: return new Sgl::u::Amplifier(-0.5f);
      case 1: return new Sgl::u::Addition(2u);
      case 2: return new Sgl::u::SampleSelector(m, 1);            // gate
      case 3: return new Sgl::u::SampleSelector(m, m, false, 1);  // latch
      case 4: return new Sgl::u::Demultiplexer(true, 2);
      case 5: return new Sgl::u::Demultiplexer(false, 3);
      case 6: return new Sgl::u::Multiplexer(m, false, 2);
      case 7: return new Sgl::u::LoopDelay(m, 1 + Pick(2), 1);
      case 8: return new Sgl::u::Delay(1 + Pick(3), 1, true);
      case 9: return new Sgl::u::Selector(2, 0);
      case 10: return new Sgl::u::Switch(2, 2);
      case 11: return new Sgl::u::Const(m, 1.0f);
      case 12: return new Sgl::u::DDScos(m, 1.0f, 0.1f, 0.0f);
      default: return new sgltest::PlaybackSource(m, 1, {1, -2, 3, -4, 5});
    }
  }

  // Every live component outside the macros' boundaries, automatic splitters included.
  std::vector<Sgl::Component_ptr> Live() const {
    std::vector<Sgl::Component_ptr> all;
    for (long i = 1; i < Sgl::Component::GetNoOfComponentsInTable(); ++i) {
      Sgl::Component_ptr c = Sgl::Component::GetComponent(i);
      if (c->Convert2Copy() == nullptr) all.push_back(c);
    }
    return all;
  }

  bool SomeOutput(Sgl::output& out) {
    if (!macros.empty() && Pick(5) == 0) {
      out = macros[Pick(macros.size())]->Output("ou1");
      return true;
    }
    const std::vector<Sgl::Component_ptr> all = Live();
    Sgl::Component_ptr c = all[Pick(all.size())];
    const std::vector<Sgl::output>& ports = Ports::Outs(c);
    if (ports.empty()) return false;
    out = ports[Pick(ports.size())];
    return true;
  }

  bool SomeInput(Sgl::input& in, Sgl::Component_ptr near) {
    if (!macros.empty() && Pick(5) == 0) {
      in = macros[Pick(macros.size())]->Input("in1");
      return true;
    }
    // Often the producer itself or a neighbour: loops of one or two blocks.
    Sgl::Block_ptr b = Pick(3) == 0 && near != nullptr ? near->Convert2Block() : nullptr;
    if (b == nullptr) {
      const std::vector<Sgl::Component_ptr> all = Live();
      b = all[Pick(all.size())]->Convert2Block();
    }
    if (b == nullptr || Ports::Ins(b).empty()) return false;
    in = Ports::Ins(b)[Pick(Ports::Ins(b).size())];
    return true;
  }

  template <typename T>
  T& Add(T* part) {
    parts.emplace_back(part);
    return *part;
  }

  // The loops of the faults once found: a gate feeding itself; a complex demultiplexer whose
  // second pair's imaginary part comes back into its real input; an adder and a latch waiting
  // for each other.
  void AddLoopShape() {
    switch (Pick(3)) {
      case 0: {
        auto& gate = Add(new Sgl::u::SampleSelector(m, 1));
        Add(new Sgl::u::Const(m, 1.0f)).Output("out") >> gate.Input("act");
        gate.Output("out1") >> gate.Input("in1");
        break;
      }
      case 1: {
        auto& demux = Add(new Sgl::u::Demultiplexer(true, 2));
        auto& gain = Add(new Sgl::u::Amplifier(2.0f));
        Add(new sgltest::PlaybackSource(m, 1, {1, 2, 3})).Output("out1") >> demux.Input("in.im");
        demux.Output("out2.im") >> gain.Input("in");
        gain.Output("out") >> demux.Input("in.re");
        break;
      }
      default: {
        auto& add = Add(new Sgl::u::Addition(2u));
        auto& latch = Add(new Sgl::u::SampleSelector(m, m, false, 1));
        Add(new sgltest::PlaybackSource(m, 1, {1, 2, 3})).Output("out1") >> add.Input("in1");
        add.Output("out") >> latch.Input("in1");
        latch.Output("out1") >> add.Input("in2");
      }
    }
  }

  void Build() {
    for (unsigned k = Pick(3); k > 0; --k) AddLoopShape();
    const unsigned n = 4 + Pick(8);
    for (unsigned k = 0; k < n; ++k) parts.emplace_back(NewPart());
    for (unsigned k = Pick(3); k > 0; --k)
      macros.push_back(std::make_unique<RandomMacro>("M" + std::to_string(k), Pick(3)));
    for (unsigned k = 8 + Pick(16); k > 0; --k) {
      Sgl::output out;
      Sgl::input in;
      if (!SomeOutput(out) || !SomeInput(in, out.component)) continue;
      if (Pick(8) == 0) {
        if (Sgl::Block_ptr b = in.component != nullptr ? in.component->Convert2Block() : nullptr)
          b->SetConstInput(in.get_name(), 0.25f);
        continue;
      }
      const bool ok = out >> in;
      trace.push_back(Name(out.component) + ":" + out.get_name() + " >> " + Name(in.component) +
                      ":" + in.get_name() + (ok ? "" : " (refused)"));
    }
  }

  void Export(unsigned seed) {
    const std::string file = "random_" + std::to_string(seed % 4) + ".dot";
    Sgl::Clock::SchemeToDOTfile(m, file, nullptr);
    for (auto& macro : macros) {
      macro->SetDOTmode(Pick(2) ? Sgl::e::DOTmode::DOT_macro_wrap
                                : Sgl::e::DOTmode::DOT_macro_unwrap);
      Sgl::Clock::SchemeToDOTfile(m, file, macro.get());
      Sgl::Clock::SchemeToDOTfile(m, file, nullptr);
    }
  }

  void DropSome() {
    for (unsigned k = Pick(3); k > 0 && !parts.empty(); --k) {
      const unsigned at = Pick(parts.size());
      trace.push_back("drop " + Name(parts[at].get()));
      parts.erase(parts.begin() + at);
    }
    if (!macros.empty() && Pick(2) == 0) {
      trace.push_back("drop a macro");
      macros.erase(macros.begin() + Pick(macros.size()));
    }
  }
};

class RandomDiagrams : public sgltest::DiagramTest {};

TEST_F(RandomDiagrams, EveryWiringRunsExportsAndTearsDown) {
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  int runaway_runs = 0;
  int stuck_runs = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Sgl::Clock_ptr m = Sgl::Clock::CreateMasterClock();
    std::vector<std::string> trace;
    {
      Model model(seed, m);
      // The connections tried, for the message of a failure after the model is gone.
      struct Keep {
        std::vector<std::string>& to;
        Model& from;
        ~Keep() { to = from.trace; }
      } keep{trace, model};
      model.Build();
      ASSERT_TRUE(Sgl::ComponentTestAccess::FeederIndexMatchesScan()) << "seed " << seed;
      for (int round = 0; round < 2; ++round) {
        log_.clear();
        Sgl::Clock::Execute(m, 1 + model.Pick(12));
        if (log_.Has("Sgl::Clock::Execute", "Feedback loop without Sgl::u::LoopDelay"))
          ++runaway_runs;
        if (log_.Has("Sgl::Clock::Execute", "Not all sources processed")) ++stuck_runs;
        model.Export(seed);
        model.DropSome();
        ASSERT_TRUE(Sgl::ComponentTestAccess::FeederIndexMatchesScan()) << "seed " << seed;
      }
    }
    std::string steps;
    for (const std::string& t : trace) steps += t + "\n";
    ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start) << "seed " << seed << "\n"
                                                                 << steps;
    Sgl::Clock::FreeClocks();
  }
  // The wiring did make both kinds of loop.
  EXPECT_GT(runaway_runs, 10);
  EXPECT_GT(stuck_runs, 10);
}

}  // namespace
