// Macros and copy blocks: ports, direct links through the boundaries in every connection order,
// the macro stack, and teardown of components inside and around a macro.
#include "macro_test_util.h"

#include <algorithm>
#include <functional>

using Sgl::Clock;
using Sgl::ComponentTestAccess;
using Sgl::CopyTestAccess;
using Sgl::MacroTestAccess;
using namespace sgltest;

namespace {

// The macro has one input line and two output lines and its inside is left unconnected, so port
// naming is tested apart from any wiring.
TEST_F(CoreTest, MacroPortsAndBoundaryNames) {
  TestMacro m("M", false, 1, 2);
  EXPECT_EQ(m.In()->GetName(), "M<Input>");
  EXPECT_EQ(m.Out()->GetName(), "M<Output>");
  EXPECT_EQ(m.In()->Convert2Copy(), m.In());
  EXPECT_EQ(m.In()->GetNoOfInputs(), 1u);
  EXPECT_EQ(m.Out()->GetNoOfOutputs(), 2u);
  // Clearing here limits the later check for zero logged lines to the name lookups in the two
  // loops.
  capture.clear();
  // name, lines on both faces of the boundary
  const std::vector<std::pair<std::string, std::vector<unsigned>>> inputs = {
      {"in.re", {0}}, {"in1", {0}}, {"in", {0}}};
  const std::vector<std::pair<std::string, std::vector<unsigned>>> outputs = {
      {"out.re", {0}}, {"out.im", {1}}, {"ou1", {0}}, {"ou2", {1}}, {"out", {0, 1}}};
  for (const auto& p : inputs) {
    // A boundary block has two faces. The name that gives input lines to the outside through Input
    // must give the same line numbers as outputs to the inside through MacroInput. For the output
    // boundary the two directions are swapped.
    EXPECT_EQ(m.Input(p.first).Inputs, p.second) << p.first;
    EXPECT_EQ(m.MacroInput(p.first).Outputs, p.second) << p.first;
  }
  for (const auto& p : outputs) {
    EXPECT_EQ(m.Output(p.first).Outputs, p.second) << p.first;
    EXPECT_EQ(m.MacroOutput(p.first).Inputs, p.second) << p.first;
  }
  EXPECT_EQ(capture.lines().size(), 0u) << capture.Dump();
  // Not defined: a single input line has no imaginary part, and numbered outputs are "ou<k>".
  EXPECT_TRUE(m.Input("in.im").is_null());
  // This failed lookup also logs the error checked at the end of the test. The message names the
  // boundary block, M<Output>, and not the macro M.
  EXPECT_TRUE(m.Output("out1").is_null());
  // The copy constructor's own ports were removed.
  EXPECT_EQ(m.In()->GetNoOfOutputs(), 1u);
  EXPECT_TRUE(
      capture.HasError("Sgl::Component::Output", "Block<M<Output>> has no output named <out1>"));
}

// The constructor stops after the base class, so MacroInitStarted has not run and the ports do not
// exist yet. Each port call must then fail with a null, false or nullptr result, while the name
// can already be read.
TEST_F(CoreTest, MacroPortsRefusedBeforeInitStarted) {
  struct Unstarted : Sgl::Macro {
    Unstarted() : Sgl::Macro("U", 1, 1) {}
  } u;
  EXPECT_TRUE(u.Input("in").is_null());
  EXPECT_TRUE(u.Output("out").is_null());
  EXPECT_FALSE(u.DefineInput("x", 0));
  EXPECT_EQ(u.GetOutputClock(0), nullptr);
  EXPECT_EQ(u.GetName(), "U");
  EXPECT_TRUE(
      capture.HasError("Sgl::Macro::Input", "Macro >>U<< has no ports before MacroInitStarted"));
}

// Which side of each boundary is connected first.
struct OrderCase {
  // True runs ConnectIn before the outside producer is linked to the macro's input; false runs
  // them the other way round.
  bool inner_input_first;
  // The same choice for the output side: true runs ConnectOut before the outside sink is linked.
  bool inner_output_first;
  bool split;  // operator>> (true) or connect without splitting
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// OrderCase. The case {true, false, true} prints as "inIn_outOut_split".
void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << (c.inner_input_first ? "inIn" : "outIn") << (c.inner_output_first ? "_inOut" : "_outOut")
      << (c.split ? "_split" : "_direct");
}

class MacroOrder : public CoreTest, public ::testing::WithParamInterface<OrderCase> {};

// Both input links are made before either output link, and only the order within each pair varies.
// Mixed orders of input and output links are left to the chained test below.
TEST_P(MacroOrder, SamplesFlowDirectlyThroughTheBoundaries) {
  const OrderCase& c = GetParam();
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource src("src", m);
  TestBlock sink("sink", 1);
  TestMacro mac("M", false);
  auto outside_in = [&] {
    return c.split ? src.Output("out") >> mac.Input("in")
                   : DirectConnect::Connect(src.Output("out"), mac.Input("in"));
  };
  auto outside_out = [&] {
    return c.split ? mac.Output("out") >> sink.Input("in")
                   : DirectConnect::Connect(mac.Output("out"), sink.Input("in"));
  };
  if (c.inner_input_first) {
    EXPECT_TRUE(mac.ConnectIn(c.split));
    EXPECT_TRUE(outside_in());
  } else {
    EXPECT_TRUE(outside_in());
    EXPECT_TRUE(mac.ConnectIn(c.split));
  }
  if (c.inner_output_first) {
    EXPECT_TRUE(mac.ConnectOut(c.split));
    EXPECT_TRUE(outside_out());
  } else {
    EXPECT_TRUE(outside_out());
    EXPECT_TRUE(mac.ConnectOut(c.split));
  }
  // The producer feeds the inner block and the inner block the sink: no copy in between.
  EXPECT_EQ(Peek::Outs(&src)[0], mac.inner.get());
  // Outs shows the block a producer really calls. Finding the sink here means the last link of the
  // pair, whichever it was, replaced the boundary block with the real receiver.
  EXPECT_EQ(Peek::Outs(mac.inner.get())[0], &sink);
  EXPECT_EQ(mac.inner->Connected(), 1u);
  EXPECT_EQ(sink.Connected(), 1u);
  // The clock has to reach the inner block and the sink in every order, also when a block was
  // linked to the boundary before a producer stood behind it.
  EXPECT_EQ(mac.inner->InClock(0), m);
  EXPECT_EQ(sink.InClock(0), m);
  EXPECT_EQ(mac.GetOutputClock(0), m);
  // The boundary blocks are out of the sample path, yet they still count their own connection.
  // This bookkeeping is what later refuses a second producer.
  EXPECT_EQ(CopyTestAccess::Connected(mac.In()), 1u);
  EXPECT_EQ(CopyTestAccess::Connected(mac.Out()), 1u);
  // The six are src, sink, M.inner, the two boundary blocks and the one entry that stays in the
  // table when all test components are gone. The macro itself is not counted.
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 6);  // no splitter
  // Execute returns the number of cycles left undone, so 0 means all three ran. One sample per
  // cycle then gives the sink 1, 2, 3.
  EXPECT_EQ(Clock::Execute(m, 3), 0u);
  EXPECT_EQ(sink.sets, (std::vector<std::vector<Sgl::Float>>{{1}, {2}, {3}}));
  Sgl::Component::CheckInputsOfAllComponents();
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

// Three flags give 2 * 2 * 2 = 8 cases, all listed. The generated names must be unique and use
// only letters, digits and underscores, which is why PrintTo's text is not needed here.
INSTANTIATE_TEST_SUITE_P(
    Core, MacroOrder,
    ::testing::Values(OrderCase{true, true, true}, OrderCase{true, false, true},
                      OrderCase{false, true, true}, OrderCase{false, false, true},
                      OrderCase{true, true, false}, OrderCase{true, false, false},
                      OrderCase{false, true, false}, OrderCase{false, false, false}),
    [](const ::testing::TestParamInfo<OrderCase>& info) {
      const OrderCase& c = info.param;
      return std::string(c.inner_input_first ? "InnerInFirst" : "OuterInFirst") +
             (c.inner_output_first ? "_InnerOutFirst" : "_OuterOutFirst") +
             (c.split ? "_Split" : "_Direct");
    });

// Two macros in a chain, src -> M1 -> M2 -> sink, wired in every order of the seven connections
// (three outside the macros, one between them, and the two inside sides of each macro).
TEST_F(CoreTest, ChainedMacrosInEveryConnectionOrder) {
  // The list must start sorted: next_permutation steps upwards from the current order and returns
  // false after the last one, so another start would skip orders.
  std::vector<int> order = {0, 1, 2, 3, 4, 5, 6};
  int orders = 0;
  do {
    Sgl::Clock_ptr m = Clock::CreateMasterClock();
    {
      TestSource src("src", m);
      TestBlock sink("sink", 1);
      TestMacro m1("M1", false), m2("M2", false);
      // The index of an operation is its number in order, and the sequence 0 to 6 follows the
      // signal from src to sink. The lambdas hold references to this round's blocks, so the list
      // is rebuilt for each round.
      const std::vector<std::function<bool()>> ops = {
          [&] { return src.Output("out") >> m1.Input("in"); },
          [&] { return m1.ConnectIn(); },
          [&] { return m1.ConnectOut(); },
          [&] { return m1.Output("out") >> m2.Input("in"); },
          [&] { return m2.ConnectIn(); },
          [&] { return m2.ConnectOut(); },
          [&] { return m2.Output("out") >> sink.Input("in"); }};
      // ASSERT is used instead of EXPECT so that the first bad order ends the test and prints the
      // operation and the log, instead of repeating a failure in thousands of rounds.
      for (int op : order) ASSERT_TRUE(ops[op]()) << op << capture.Dump();
      ASSERT_EQ(Peek::Outs(&src)[0], m1.inner.get());
      ASSERT_EQ(Peek::Outs(m1.inner.get())[0], m2.inner.get());
      ASSERT_EQ(Peek::Outs(m2.inner.get())[0], &sink);
      ASSERT_EQ(sink.InClock(0), m);
      ASSERT_EQ(Clock::Execute(m, 2), 0u);
      ASSERT_EQ(sink.sets.size(), 2u);
      ASSERT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
    }
    // The inner scope has ended, so all components are destroyed before their clock is freed.
    // Without this call every round would leave another master clock behind.
    Clock::FreeClocks();
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  // Seven connections can be ordered in 7! = 5040 ways.
  EXPECT_EQ(orders, 5040);
}

TEST_F(CoreTest, FanOutInsideAndOutsideAMacro) {
  // In the first round the source meets a boundary that already has three receivers; in the second
  // the receivers are added one by one behind a source that is already linked.
  for (bool inside_first : {true, false}) {
    Sgl::Clock_ptr m = Clock::CreateMasterClock();
    {
      TestSource src("src", m);
      TestBlock a("A", 1), b("B", 1), d("D", 1), k1("K1", 1), k2("K2", 1);
      TestMacro mac("M", false);
      auto inside = [&] {
        EXPECT_TRUE(mac.MacroInput("in") >> mac.inner->Input("in"));
        EXPECT_TRUE(mac.MacroInput("in") >> a.Input("in"));
        EXPECT_TRUE(mac.MacroInput("in") >> b.Input("in"));
        // The inner block feeds another inner block besides the macro output.
        EXPECT_TRUE(mac.inner->Output("out") >> d.Input("in"));
        EXPECT_TRUE(mac.ConnectOut());
      };
      if (inside_first) inside();
      EXPECT_TRUE(src.Output("out") >> mac.Input("in"));
      EXPECT_TRUE(mac.Output("out") >> k1.Input("in"));
      EXPECT_TRUE(mac.Output("out") >> k2.Input("in"));
      if (!inside_first) inside();
      // One splitter behind the source serves the three inner receivers.
      Sgl::Component_ptr s1 = Peek::Outs(&src)[0];
      EXPECT_EQ(s1->GetName(), "Splitter");
      EXPECT_EQ(s1->GetNoOfOutputs(), 3u);
      // The inner block's single output has three receivers as well: D directly, and K1 and K2
      // through the macro's output.
      EXPECT_EQ(Peek::Outs(mac.inner.get())[0]->GetName(), "Splitter");
      EXPECT_EQ(Clock::Execute(m, 2), 0u);
      for (TestBlock* t : {mac.inner.get(), &a, &b, &d, &k1, &k2}) {
        EXPECT_EQ(t->sets.size(), 2u) << t->GetName();
        // Re-linking around the boundary and through splitters must not count a connection twice,
        // so each receiver ends with exactly one.
        EXPECT_EQ(t->Connected(), 1u) << t->GetName();
      }
      // The search has to see through the splitter: A and M.inner are both served by it, and both
      // trace back to macro input 0.
      EXPECT_EQ(mac.GetMacroInputNo(&a, 0), 0u);
      EXPECT_EQ(mac.GetMacroInputNo(mac.inner.get(), 0), 0u);
      EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
    }
    // The automatic splitters have to be gone along with the named blocks, leaving just the
    // table's permanent entry.
    EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1);
    Clock::FreeClocks();
  }
}

// The splitter inside a macro belongs to the macro's wiring: when the outside producer goes, the
// next producer reaches every inner receiver again; the splitter goes with the macro.
TEST_F(CoreTest, InnerFanOutSurvivesItsProducer) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  // The macro is held by pointer so that it can be destroyed in mid-test, while the blocks
  // connected to it live on.
  auto mac = std::make_unique<TestMacro>("M");
  TestBlock a("A", 1), sink("sink", 1);
  // The macro's constructor has already linked M.inner to this input, so the second receiver
  // forces a splitter before any producer exists.
  EXPECT_TRUE(mac->MacroInput("in") >> a.Input("in"));
  EXPECT_TRUE(mac->Output("out") >> sink.Input("in"));
  auto src = std::make_unique<TestSource>("src", m);
  EXPECT_TRUE(src->Output("out") >> mac->Input("in"));
  // This pointer is kept past the end of src on purpose: the same splitter must be found again
  // behind the next producer.
  Sgl::Component_ptr splitter = Peek::Outs(src.get())[0];
  EXPECT_EQ(splitter->GetName(), "Splitter");
  src.reset();
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 7);  // the splitter stays
  EXPECT_EQ(a.Connected(), 1u);
  TestSource again("again", m);
  EXPECT_TRUE(again.Output("out") >> mac->Input("in"));
  EXPECT_EQ(Peek::Outs(&again)[0], splitter);
  EXPECT_EQ(Clock::Execute(m, 2), 0u);
  // Nothing was executed while src existed, so both samples come from "again".
  EXPECT_EQ(a.sets.size(), 2u);
  EXPECT_EQ(mac->inner->sets.size(), 2u);
  mac.reset();
  EXPECT_EQ(a.Connected(), 1u);  // still fed, by the splitter that "again" now owns
  // The macro took its two boundary blocks and M.inner with it. Left are A, sink, "again", the
  // splitter and the permanent entry.
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 5);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

TEST_F(CoreTest, UnfedSplitterGoesWithTheBoundary) {
  {
    TestMacro mac("M", false);
    TestBlock a("A", 1);
    EXPECT_TRUE(mac.ConnectIn());
    EXPECT_TRUE(mac.MacroInput("in") >> a.Input("in"));
    // The six are the two boundary blocks, M.inner, A, the splitter and the permanent entry. No
    // producer ever took the splitter over, so it has to go when the macro does.
    EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 6);
  }
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

TEST_F(CoreTest, PassThroughMacroAndCopyLoops) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource src("src", m);
  TestBlock sink("sink", 1);
  // There is no block inside: the input boundary is linked straight to the output boundary, so a
  // walk through the macro crosses two copy blocks in a row.
  struct PassThrough : Sgl::Macro {
    PassThrough() : Sgl::Macro("P", 1, 1) {
      MacroInitStarted();
      MacroInput("in") >> MacroOutput("out");
      MacroInitFinished();
    }
  } p;
  EXPECT_TRUE(p.Output("out") >> sink.Input("in"));
  // The boundary blocks would feed each other in a circle.
  capture.clear();
  // The input boundary already leads to the output boundary, so this link would close the circle
  // and a search for a real receiver would never end. It must be refused before anything is
  // changed.
  EXPECT_FALSE(p.Output("out") >> p.Input("in"));
  EXPECT_TRUE(
      capture.HasError("Sgl::_connect_class::splitconnect", "Copy blocks would form a loop."));
  EXPECT_TRUE(src.Output("out") >> p.Input("in"));
  // The refused link left the chain intact: the source gets past both copy blocks and calls the
  // sink itself.
  EXPECT_EQ(Peek::Outs(&src)[0], &sink);
  EXPECT_EQ(Clock::Execute(m, 2), 0u);
  EXPECT_EQ(sink.sets.size(), 2u);
}

TEST_F(CoreTest, MacroInputTakesOneProducer) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource s1("s1", m), s2("s2", m);
  TestMacro mac("M");
  TestBlock sink("sink", 1);
  // The macro and its connections are kept between the two passes. The first links s1 and tries
  // s2; the second adds a sink at the macro's output and tries s2 again, with s1 still in place.
  for (bool inside_connected : {false, true}) {
    if (inside_connected) {
      // The second producer arrives after the inside was connected: the same refusal.
      EXPECT_TRUE(mac.Output("out") >> sink.Input("in"));
    }
    if (!inside_connected) {
      EXPECT_TRUE(s1.Output("out") >> mac.Input("in"));
    }
    capture.clear();
    EXPECT_FALSE(s2.Output("out") >> mac.Input("in"));
    // The whole log is compared, so both messages and their order matter. They name the boundary,
    // M<Input>:0, as the occupied input, although s1 really calls M.inner.
    EXPECT_EQ(
        capture.Dump(),
        "E|IsInputAvailable|There is output (s1:0) already connected to this input (M<Input>:0)\n"
        "E|Sgl::Component::SetOutput|Cant't connect output (s2:0) to input (M<Input>:0). Something "
        "is "
        "already connected to input (M<Input>:0).\n");
  }
  EXPECT_EQ(Peek::Outs(&s1)[0], mac.inner.get());
  // An output without a receiver points at the dummy block, so this shows that the refused
  // attempts left s2 untouched.
  EXPECT_EQ(Peek::Outs(&s2)[0], Peek::Dummy());
}

// GetCopyOutput follows copy blocks forwards to the real receiver, and GetCopyInput follows them
// backwards to the real producer. Both fail until the chain ends in a block that is not a copy
// block.
TEST_F(CoreTest, CopyChainResolution) {
  TestMacro m1("M1", false), m2("M2", false);
  Sgl::Block_ptr block;
  Sgl::Component_ptr producer;
  // Left uninitialised because the walks must set it even when they fail.
  unsigned line;
  // Nothing connected: both walks fail with no block and line 0xFFFFFFFF.
  EXPECT_FALSE(CopyTestAccess::GetCopyOutput(m1.In(), 0, block, line));
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(line, 0xFFFFFFFFu);
  EXPECT_FALSE(CopyTestAccess::GetCopyInput(m1.Out(), 0, producer, line));
  // A chain that still ends in a copy block fails as well.
  EXPECT_TRUE(m1.Output("out") >> m2.Input("in"));
  // M1's output leads to M2's input boundary, but nothing is connected behind that yet.
  EXPECT_FALSE(CopyTestAccess::GetCopyOutput(m1.Out(), 0, block, line));
  EXPECT_EQ(line, 0xFFFFFFFFu);
  EXPECT_TRUE(m2.ConnectIn());
  ASSERT_TRUE(CopyTestAccess::GetCopyOutput(m1.Out(), 0, block, line));
  EXPECT_EQ(block, m2.inner.get());
  EXPECT_EQ(line, 0u);
  EXPECT_TRUE(m1.ConnectOut());
  // The walk starts in the second macro and goes back through M1's output boundary to M1.inner.
  ASSERT_TRUE(CopyTestAccess::GetCopyInput(m2.In(), 0, producer, line));
  EXPECT_EQ(producer, static_cast<Sgl::Component_ptr>(m1.inner.get()));
}

TEST_F(CoreTest, MacroInputNumbers) {
  // The count is taken first so that the final check measures just what this test leaves behind.
  const int64_t before = Sgl::Component::GetNoOfComponentsInTable();
  struct Two : Sgl::Macro {
    Two() : Sgl::Macro("Two", 2, 0) {
      MacroInitStarted();
      MacroInput("in1") >> a.Input("in");
      MacroInput("in2") >> b.Input("in");
      MacroInput("in2") >> c.Input("in2");
      MacroInitFinished();
    }
    // Member initialisers run before the constructor body, so the blocks exist when the body
    // connects them. They are also destroyed before the Macro base.
    TestBlock a{"a", 1}, b{"b", 1}, c{"c", 2};
    Sgl::u::Copy_ptr In() { return MacroInput_block; }
  };
  auto owned = std::make_unique<Two>();
  Two& two = *owned;
  TestMacro other("O");
  TestBlock stranger("stranger", 1);
  capture.clear();
  EXPECT_EQ(two.GetMacroInputNo(&two.a, 0), 0u);
  EXPECT_EQ(two.GetMacroInputNo(&two.b, 0), 1u);  // behind an automatic splitter
  EXPECT_EQ(two.GetMacroInputNo(&two.c, 1), 1u);
  // The first line of c is not connected. No match is a normal answer given as 0xFFFFFFFF, without
  // a log entry.
  EXPECT_EQ(two.GetMacroInputNo(&two.c, 0), 0xFFFFFFFFu);
  EXPECT_EQ(two.GetMacroInputNo(&stranger, 0), 0xFFFFFFFFu);
  // For the macro's own input boundary the line number is returned as it is, even 5 in a macro
  // with inputs 0 and 1. The dummy block below is treated the same way.
  EXPECT_EQ(two.GetMacroInputNo(two.In(), 5), 5u);
  EXPECT_EQ(two.GetMacroInputNo(Peek::Dummy(), 3), 3u);
  EXPECT_EQ(capture.ErrorCount(), 0u);
  // A copy block belonging to another macro is an error, unlike an ordinary block that is merely
  // not connected here.
  EXPECT_EQ(two.GetMacroInputNo(other.In(), 0), 0xFFFFFFFFu);
  EXPECT_EQ(capture.Dump(), "E|Sgl::Macro::GetMacroInputNo|Encountered unrecognized copy block\n");
  // The splitter made for "in2" before anything fed it goes with the macro as well.
  owned.reset();
  // The four are the stranger and the three components of "O": its two boundary blocks and its
  // inner block.
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), before + 4);
}

// A macro built inside another's construction: its parts record both macros, outermost first.
class Outer : public Sgl::Macro {
 public:
  // Components built between MacroInitStarted and MacroInitFinished record this macro. The inner
  // macro starts and finishes completely within that span, which keeps the stack last in, first
  // out.
  Outer() : Sgl::Macro("Outer", 1, 1) {
    MacroInitStarted();
    before = std::make_unique<TestBlock>("before");
    inner_macro = std::make_unique<TestMacro>("Inner");
    MacroInput("in") >> inner_macro->Input("in");
    inner_macro->Output("out") >> MacroOutput("out");
    MacroInitFinished();
  }
  std::unique_ptr<TestBlock> before;
  std::unique_ptr<TestMacro> inner_macro;
  Sgl::u::Copy_ptr In() { return MacroInput_block; }
};

TEST_F(CoreTest, NestedMacrosAreRecordedOutermostFirst) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  TestSource src("src", m);
  TestBlock sink("sink", 1);
  auto outer = std::make_unique<Outer>();
  TestBlock after("after");
  using V = std::vector<Sgl::Macro_ptr>;
  Sgl::Macro_ptr o = outer.get();
  Sgl::Macro_ptr i = outer->inner_macro.get();
  EXPECT_EQ(ComponentTestAccess::Macros(outer->In()), V{o});
  EXPECT_EQ(ComponentTestAccess::Macros(outer->before.get()), V{o});
  // The extra parentheses are needed because the preprocessor would otherwise split V{o, i} at the
  // comma into two macro arguments.
  EXPECT_EQ(ComponentTestAccess::Macros(outer->inner_macro->inner.get()), (V{o, i}));
  EXPECT_EQ(ComponentTestAccess::Macros(outer->inner_macro->In()), (V{o, i}));
  EXPECT_EQ(ComponentTestAccess::Macros(&after), V{});
  EXPECT_EQ(MacroTestAccess::StackLength(), 0u);
  V list;
  // The stack is empty by now, but the list still holds both macros: it covers existing macros,
  // while the stack covers those under construction.
  EXPECT_EQ(Sgl::MacroStack::GetCurrentMacroList(list), 2u);
  EXPECT_EQ(list, (V{o, i}));
  // Through two nested boundaries on each side.
  src.Output("out") >> outer->Input("in");
  outer->Output("out") >> sink.Input("in");
  EXPECT_EQ(Peek::Outs(&src)[0], outer->inner_macro->inner.get());
  EXPECT_EQ(Clock::Execute(m, 2), 0u);
  EXPECT_EQ(sink.sets.size(), 2u);
  outer.reset();
  EXPECT_EQ(Sgl::MacroStack::GetCurrentMacroList(list), 0u);
  // Left are src, sink, "after" and the permanent entry.
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 4);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

TEST_F(CoreTest, MacroStackErrors) {
  // Making the two init calls public lets the test run them in wrong orders. The constructor alone
  // puts a macro on the list; MacroInitStarted puts it on the stack.
  struct Bare : Sgl::Macro {
    explicit Bare(const std::string& n) : Sgl::Macro(n, 1, 1) {}
    using Sgl::Macro::MacroInitFinished;
    using Sgl::Macro::MacroInitStarted;
  };
  auto a = std::make_unique<Bare>("A");
  auto b = std::make_unique<Bare>("B");
  a->MacroInitFinished();
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::MacroStack::RemoveMacroFromStack|Stack empty. No macro:>>A<< on the list!\n");
  a->MacroInitStarted();
  b->MacroInitStarted();
  capture.clear();
  // B was started last and must finish first. The call is refused with a dump of the stack,
  // outermost first, and both entries stay.
  a->MacroInitFinished();  // not the innermost
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::MacroStack::RemoveMacroFromStack|Current macro stack:\n"
            "I|  >>|A\n"
            "I|  >>|B\n"
            "I||\n"
            "E|Sgl::MacroStack::RemoveMacroFromStack|Macro:>>A<< not found at the bottom of the "
            "stack!\n");
  EXPECT_EQ(MacroTestAccess::StackLength(), 2u);
  // Destroyed while still on the stack: the entry goes with it, and so does its place in the
  // records of the components built meanwhile.
  TestBlock built_inside("x");
  capture.clear();
  a.reset();
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Macro::~Macro|Macro:>>A<< destroyed before MacroInitFinished\n");
  EXPECT_EQ(MacroTestAccess::StackLength(), 1u);
  // The block was built while A and B were both on the stack, so destroying A must leave B alone
  // in its record.
  EXPECT_EQ(ComponentTestAccess::Macros(&built_inside), std::vector<Sgl::Macro_ptr>{b.get()});
  b->MacroInitFinished();
  EXPECT_EQ(MacroTestAccess::StackLength(), 0u);
  // A macro that is not on the list.
  MacroTestAccess::RemoveFromList(b.get());
  auto c = std::make_unique<Bare>("C");
  capture.clear();
  b.reset();
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::MacroStack::RemoveMacroFromList|Current macro list:\n"
            "I|  >>|C\n"
            "I||\n"
            "E|Sgl::MacroStack::RemoveMacroFromList|Macro:>>B<< not found on the list!\n");
  MacroTestAccess::RemoveFromList(c.get());
  capture.clear();
  c.reset();
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::MacroStack::RemoveMacroFromList|List empty. No macro:>>C<< on the list!\n");
}

// The diagram src -> M(inner) -> sink torn down in different orders: copy records never name a
// destroyed component and no connection count goes wrong.
enum class Gone { Source, Sink, Inner, Macro, Clocks };
class MacroTeardown : public CoreTest, public ::testing::WithParamInterface<std::vector<Gone>> {};

// A case is named by what goes, in order: "Macro_Source_Sink".
std::string TeardownName(const ::testing::TestParamInfo<std::vector<Gone>>& info) {
  // The names are indexed by the value of Gone, so they must stay in the order of its enumerators.
  const char* names[] = {"Source", "Sink", "Inner", "Macro", "Clocks"};
  std::string name;
  for (Gone g : info.param)
    name += (name.empty() ? "" : "_") + std::string(names[static_cast<int>(g)]);
  return name;
}

TEST_P(MacroTeardown, InAnyOrder) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  auto src = std::make_unique<TestSource>("src", m);
  auto sink = std::make_unique<TestBlock>("sink", 1);
  auto mac = std::make_unique<TestMacro>("M");
  src->Output("out") >> mac->Input("in");
  mac->Output("out") >> sink->Input("in");
  EXPECT_EQ(Clock::Execute(m, 1), 0u);
  // These pointers become invalid with the macro, so the steps below use them only after checking
  // that mac is still set.
  Sgl::u::Copy_ptr in = mac->In();
  Sgl::u::Copy_ptr out = mac->Out();
  for (Gone g : GetParam()) {
    switch (g) {
      case Gone::Source:
        src.reset();
        if (mac) {
          Sgl::Component_ptr producer;
          unsigned line;
          // The producer called M.inner directly, so its end has to clear the boundary's record
          // and the inner block's connection count alike.
          EXPECT_FALSE(CopyTestAccess::GetCopyInput(in, 0, producer, line));
          EXPECT_EQ(CopyTestAccess::Connected(in), 0u);
          if (mac->inner) {
            EXPECT_EQ(mac->inner->Connected(), 0u);
          }
        }
        break;
      case Gone::Sink:
        sink.reset();
        if (mac) {
          Sgl::Block_ptr receiver;
          unsigned line;
          EXPECT_FALSE(CopyTestAccess::GetCopyOutput(out, 0, receiver, line));
        }
        break;
      case Gone::Inner:
        // This uses mac without a check, so a list with Inner in it must name it before Macro.
        mac->inner.reset();
        if (sink) {
          EXPECT_EQ(sink->Connected(), 0u);
        }
        break;
      case Gone::Macro: mac.reset(); break;
      case Gone::Clocks:
        Clock::FreeClocks();
        // Cleared so that the check after the loop does not build a new source on a freed clock.
        m = nullptr;
        break;
    }
    // Every remaining component can still be listed and checked.
    Sgl::Component::ListOfAllComponents(true);
    Sgl::Component::CheckInputsOfAllComponents();
  }
  // A new producer reaches a surviving inner block directly again.
  if (mac && mac->inner && !src && m != nullptr) {
    TestSource again("again", m);
    EXPECT_TRUE(again.Output("out") >> mac->Input("in"));
    EXPECT_EQ(Peek::Outs(&again)[0], mac->inner.get());
    EXPECT_EQ(mac->inner->Connected(), 1u);
  }
  // Some lists leave components alive. Resetting an empty pointer does nothing, so all three can
  // be reset whatever has gone before the table is counted.
  src.reset();
  sink.reset();
  mac.reset();
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1);
  // The only errors are the input check's reports of what is no longer connected.
  for (const auto& line : capture.lines())
    EXPECT_TRUE(!line.is_error || line.source.find("UNCONNECTED") != std::string::npos ||
                line.source.find("connected only to Sgl::u::Copy") != std::string::npos ||
                line.source.find("InitialNoOfInputsProcessed") != std::string::npos)
        << line.source << "|" << line.message;
}

// The last two lists are partial on purpose: the macro outlives its neighbours, and the clocks too
// in the first of them.
INSTANTIATE_TEST_SUITE_P(
    Core, MacroTeardown,
    ::testing::Values(std::vector<Gone>{Gone::Macro, Gone::Source, Gone::Sink},
                      std::vector<Gone>{Gone::Source, Gone::Sink, Gone::Macro},
                      std::vector<Gone>{Gone::Sink, Gone::Macro, Gone::Source},
                      std::vector<Gone>{Gone::Inner, Gone::Source, Gone::Sink, Gone::Macro},
                      std::vector<Gone>{Gone::Source, Gone::Inner, Gone::Macro, Gone::Sink},
                      std::vector<Gone>{Gone::Clocks, Gone::Macro, Gone::Sink, Gone::Source},
                      std::vector<Gone>{Gone::Source, Gone::Clocks, Gone::Sink},
                      std::vector<Gone>{Gone::Sink, Gone::Source}),
    TeardownName);

}  // namespace
