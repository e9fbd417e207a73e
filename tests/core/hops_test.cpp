// The hop records each emitter keeps for its first output lines follow the output tables through
// every change of a diagram: connections, splitters put in and grown, receivers and producers
// destroyed, macro boundaries joined in any order, lines beyond the records.
#include <functional>

#include "diagram_parts.h"
#include "macro_test_util.h"

namespace Sgl {
// Deriving from Component is what opens its tables. C++ lets a derived class name a protected
// member of another object just through a pointer to member, and &HopTestAccess::Hops still has
// the type of a Component member, so it applies to every Component_ptr.
class HopTestAccess : public Component {
 public:
  // Every registered component's records against its tables; the first mismatch, or "".
  static std::string Mismatch() {
    for (int64_t i = 0; i < GetNoOfComponentsInTable(); ++i) {
      Component_ptr c = GetComponent(i);
      for (unsigned k = 0; k < NoOfHops; ++k) {
        const Hop& hop = (c->*(&HopTestAccess::Hops))[k];
        // This is the state a record without a line must have: the dummy block and input 0. With
        // one output, record 0 is compared with the tables and all later records with this
        // default, so a stale receiver left behind is found too.
        Block_ptr block = &DummyBlock;
        uint32_t line = 0;
        // The tables are read just for lines that exist. A component with more outputs than
        // NoOfHops has its remaining lines left out of the comparison, because no record belongs
        // to them.
        if (k < c->*(&HopTestAccess::NoOfOutputs)) {
          block = (c->*(&HopTestAccess::OutputBlocks))[k];
          line = (c->*(&HopTestAccess::OutputBlocks_InputNo))[k];
        }
        // Receiver and input number are compared, but not the routine a record calls;
        // RecordsCallTheRoutineSetLast covers that by running the diagram.
        if (hop.receiver != block || hop.InputNo != line)
          return c->GetName() + " line " + std::to_string(k);
      }
    }
    return "";
  }
};
}  // namespace Sgl

namespace sgltest {
namespace {

using Sgl::HopTestAccess;

struct HopCase {
  // Becomes part of the test's name, so it may hold letters, digits and underscores and must be
  // unique in the table.
  const char* name;
  // Builds, changes and runs a diagram, checking the records after every step with `check`.
  std::function<void(Sgl::Clock_ptr master, const std::function<void(const char*)>& check)> steps;
};

class Hops : public CoreTest, public ::testing::WithParamInterface<HopCase> {};

TEST_P(Hops, RecordsFollowTheOutputTables) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The check uses EXPECT, so a mismatch is reported with its step and the remaining steps still
  // run.
  GetParam().steps(master,
                   [](const char* step) { EXPECT_EQ(HopTestAccess::Mismatch(), "") << step; });
}

const HopCase kHopCases[] = {
    {"FanOutGrowsAndShrinks",
     [](Sgl::Clock_ptr master, const std::function<void(const char*)>& check) {
       TestSource src("src", master);
       TestBlock a("A");
       check("unconnected");
       src.Output("out") >> a.Input("in");
       check("one receiver");
       {
         // Both blocks die at the end of this scope, c before b, so the fan-out shrinks one
         // receiver at a time while src and a stay alive.
         TestBlock b("B"), c("C");
         src.Output("out") >> b.Input("in");
         check("splitter put in");
         src.Output("out") >> c.Input("in");
         check("splitter grown");
       }
       check("receivers gone");
       Sgl::Clock::Execute(master, 2);
       // Nothing ran before the two ticks above, so exactly two samples show that a is still fed
       // once after the other receivers have left.
       EXPECT_EQ(a.sets.size(), 2u);
     }},
    {"ProducerDestroyed",
     [](Sgl::Clock_ptr master, const std::function<void(const char*)>& check) {
       // Both receivers are declared outside the scope of src and outlive it. When src goes, the
       // records of a must still name b.
       TestBlock a("A", 1, 1), b("B");
       {
         TestSource src("src", master);
         src.Output("out") >> a.Input("in");
         a.Output("out") >> b.Input("in");
         check("chain");
       }
       check("producer gone");
     }},
    {"LinesBeyondTheRecords",
     [](Sgl::Clock_ptr master, const std::function<void(const char*)>& check) {
       TestSource src("src", master, 6);
       std::vector<std::unique_ptr<TestBlock>> sinks;
       for (unsigned k = 0; k < 6; ++k) {
         sinks.push_back(std::make_unique<TestBlock>("S" + std::to_string(k)));
         src.Output("out" + std::to_string(6 - k)) >> sinks.back()->Input("in");
         check("line joined");
       }
       // sinks[1] hangs on out5 and sinks[5] on out1, so a line near the end and the very first
       // one are freed while their neighbours stay connected.
       sinks[1].reset();
       sinks[5].reset();
       check("two receivers gone");
     }},
    {"MacroBoundariesInBothOrders",
     [](Sgl::Clock_ptr master, const std::function<void(const char*)>& check) {
       for (bool inside_first : {true, false}) {
         TestSource src("src", master);
         TestBlock sink("sink");
         // Passing false leaves the inside unwired, so ConnectIn and ConnectOut can come before or
         // after the outside connections.
         TestMacro mac("M", false);
         if (inside_first) {
           mac.ConnectIn();
           mac.ConnectOut();
           check("inside joined");
         }
         src.Output("out") >> mac.Input("in1");
         mac.Output("ou1") >> sink.Input("in");
         check("outside joined");
         if (!inside_first) {
           mac.ConnectIn();
           mac.ConnectOut();
         }
         check("all joined");
         Sgl::Clock::Execute(master, 1);
         // One tick must give the sink and the inner block one sample each: the line really runs
         // through the macro, and neither receiver is fed twice.
         EXPECT_EQ(sink.sets.size(), 1u);
         EXPECT_EQ(mac.inner->sets.size(), 1u);
       }
       check("all gone");
     }},
};

INSTANTIATE_TEST_SUITE_P(Core, Hops, ::testing::ValuesIn(kHopCases),
                         [](const ::testing::TestParamInfo<HopCase>& info) {
                           return info.param.name;
                         });

// Samples emitted through the records reach the receivers the tables name after re-routing.
TEST_F(CoreTest, EmittedSamplesFollowReRouting) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // Six samples, one for each of the six ticks below, so a lost or repeated sample shows up as a
  // difference from x.
  const std::vector<Sgl::Float> x = sgltest::Noise(6, 4);
  sgltest::PlaybackSource src(master, 1, x);
  sgltest::RecordingSink first(1);
  src.Output("out") >> first.Input("in");
  Sgl::Clock::Execute(master, 2);
  {
    sgltest::RecordingSink second(1);
    src.Output("out") >> second.Input("in");
    Sgl::Clock::Execute(master, 2);
    // The second sink joins after x[0] and x[1] have been played, so its two ticks bring x[2] and
    // x[3].
    EXPECT_EQ(second.All(), std::vector<Sgl::Float>(x.begin() + 2, x.begin() + 4));
  }
  capture.clear();
  Sgl::Clock::Execute(master, 2);
  // The first sink was fed directly, then beside a second receiver, then alone again, and must
  // have the whole sequence without a gap.
  EXPECT_EQ(first.All(), x);
  EXPECT_EQ(HopTestAccess::Mismatch(), "");
}

// A receiver whose routine is set again while it is connected, from outside or by the routine
// itself: every emitter's record must call the routine set last.
class SwitchingBlock final : public Sgl::Block {
 public:
  explicit SwitchingBlock(const std::string& n) {
    SetName(n);
    SetNoOfInputs(1, false);
    DefineInput("in", 0);
    ClockGroups.AddInputs2Group("all", 0, 0);
    Execute_ptr = &First;
  }
  void Use(bool second, bool switch_itself) {
    // Called on a connected block, this changes the routine after the emitters have taken up their
    // records.
    Execute_ptr = second ? &Second : &First;
    switches_itself = switch_itself;
  }
  std::string calls;

 private:
  bool switches_itself = false;
  static void First(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<SwitchingBlock*>(block);
    // The digit is added before any switch, so the call that changes the routine still counts as a
    // "1"; the new routine starts with the next sample.
    self->calls += "1";
    if (self->switches_itself) self->Execute_ptr = &Second;
  }
  // Second never sets the routine itself, so a block that has switched stays here until Use is
  // called again.
  static void Second(INPUT_EXECUTE_ARGS) { static_cast<SwitchingBlock*>(block)->calls += "2"; }
};

// A source emitting through the records, as the library's components do.
class RecordSource final : public Sgl::Source {
 public:
  RecordSource(Sgl::Clock_ptr clock, unsigned lines) {
    SetName("RecordSource");
    SetNoOfOutputs(lines);
    for (unsigned k = 0; k < lines; ++k) DefineOutput("out" + std::to_string(k + 1), k);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &Emit;
  }

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<RecordSource*>(source);
    // The loop covers all lines, including those without a record, so EmitSample has to serve both
    // kinds.
    for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, 1.0f);
    return true;
  }
};

TEST_F(CoreTest, RecordsCallTheRoutineSetLast) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  RecordSource src(master, 6);
  SwitchingBlock direct("direct"), split_a("split_a"), split_b("split_b"), far("far");
  SwitchingBlock rest[3] = {SwitchingBlock("r3"), SwitchingBlock("r4"), SwitchingBlock("r5")};
  src.Output("out1") >> direct.Input("in");  // line 0, in a record
  src.Output("out2") >> split_a.Input("in");
  src.Output("out2") >> split_b.Input("in");  // through a splitter
  for (unsigned k = 0; k < 3; ++k) src.Output("out" + std::to_string(k + 3)) >> rest[k].Input("in");
  src.Output("out6") >> far.Input("in");  // beyond the records
  Sgl::Clock::Execute(master, 1);
  direct.Use(true, false);
  split_b.Use(true, false);
  far.Use(true, false);
  Sgl::Clock::Execute(master, 1);
  // Back to First, but now switching from within: the third tick adds "1" and sets Second, and the
  // fourth adds "2". With "1" and "2" from the first two ticks this makes "1212".
  direct.Use(false, true);
  split_a.Use(false, true);
  Sgl::Clock::Execute(master, 2);
  EXPECT_EQ(direct.calls, "1212");
  // split_a keeps First for three ticks and switches itself during the third, hence "1112". Its
  // splitter partner was switched from outside after the first tick and reads "1222".
  EXPECT_EQ(split_a.calls, "1112");
  EXPECT_EQ(split_b.calls, "1222");
  EXPECT_EQ(far.calls, "1222");
  EXPECT_EQ(rest[0].calls, "1111");
  EXPECT_EQ(HopTestAccess::Mismatch(), "");
}

}  // namespace
}  // namespace sgltest
