// Connections: operator>>, automatic splitters, teardown of connections, clock propagation.
#include "macro_test_util.h"

using namespace sgltest;

namespace {

// Keeps the entries that start with "in:" in the order they were logged, each reading block, input
// line and value, as in in:A:0=1. Calling rfind() with position 0 tests the prefix alone and does
// not search the rest of the string.
std::vector<std::string> Deliveries() {
  std::vector<std::string> out;
  for (const auto& e : Events())
    if (e.rfind("in:", 0) == 0) out.push_back(e);
  return out;
}

TEST_F(CoreTest, SecondReceiverInsertsOneSplitterThirdExtendsIt) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("src", master);
  TestBlock a("A"), b("B"), c("C");
  // A single receiver is connected directly; no splitter is made until a second one needs the same
  // line.
  ASSERT_TRUE(src.Output("out") >> a.Input("in"));
  EXPECT_EQ(Peek::Outs(&src)[0], &a);
  ASSERT_TRUE(src.Output("out") >> b.Input("in"));
  // The dummy, src, A, B and C take indexes 0 to 4, so the splitter made by the second connection
  // is entry 5.
  ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 6);
  Sgl::Component_ptr splitter = Sgl::Component::GetComponent(5);
  EXPECT_EQ(splitter->GetName(), "Splitter");
  EXPECT_EQ(Peek::Outs(&src)[0], splitter->Convert2Block());
  EXPECT_EQ(Peek::Outs(splitter)[0], &b);
  EXPECT_EQ(Peek::Outs(splitter)[1], &a);
  // Moving A behind the splitter must not count as a second connection, or A would wait for an
  // input that never comes.
  EXPECT_EQ(a.Connected(), 1u);
  EXPECT_EQ(b.Connected(), 1u);
  ASSERT_TRUE(src.Output("out") >> c.Input("in"));
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 6);  // no second splitter
  EXPECT_EQ(Peek::Outs(splitter)[2], &c);

  EXPECT_EQ(Sgl::Clock::Execute(master, 1), 0u);
  // Samples go out in the order of the splitter's lines, which gives B, A, C and not the order of
  // connection. Blocks that depend on who is served first rely on this.
  EXPECT_EQ(Deliveries(), (std::vector<std::string>{"in:B:0=1", "in:A:0=1", "in:C:0=1"}));
  // The clock travelled through the splitter to every receiver.
  EXPECT_EQ(a.InClock(0), master);
  EXPECT_EQ(c.InClock(0), master);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

// The automatic splitter's own port as the producer: the splitter gains a line (no second
// splitter), and the new receiver is served last.
TEST_F(CoreTest, AutomaticSplitterAsProducerGainsALine) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("src", master);
  TestBlock a("A"), b("B"), c("C");
  src.Output("out") >> a.Input("in");
  src.Output("out") >> b.Input("in");
  Sgl::Component_ptr splitter = Sgl::Component::GetComponent(5);
  ASSERT_EQ(splitter->GetName(), "Splitter");
  ASSERT_TRUE(splitter->Output("out1") >> c.Input("in"));
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 6);
  ASSERT_EQ(splitter->GetNoOfOutputs(), 3u);
  EXPECT_EQ(Peek::Outs(splitter)[2], &c);
  EXPECT_EQ(Sgl::Clock::Execute(master, 1), 0u);
  EXPECT_EQ(Deliveries(), (std::vector<std::string>{"in:B:0=1", "in:A:0=1", "in:C:0=1"}));
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

// The splitter that serves a pass-through macro's receivers, connected back into that macro,
// would feed itself: it is refused, and nothing is left behind.
TEST_F(CoreTest, AutomaticSplitterFeedingItselfIsRefused) {
  // This macro holds no inner block: its input is wired straight to its output, so whatever feeds
  // in1 really feeds the receivers of ou1.
  struct Pass : Sgl::Macro {
    Pass() : Sgl::Macro("P", 1, 1) {
      MacroInitStarted();
      MacroInput("in1") >> MacroOutput("ou1");
      MacroInitFinished();
    }
  };
  // Counting before the inner scope makes the last check cover everything made in it: both blocks,
  // the macro with its parts, and the splitter.
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  {
    TestBlock a("A"), b("B");
    Pass pass;
    ASSERT_TRUE(pass.Output("ou1") >> a.Input("in"));
    ASSERT_TRUE(pass.Output("ou1") >> b.Input("in"));
    // New components go to the end of the table, so the last entry is the splitter just made by
    // the second connection.
    Sgl::Component_ptr splitter =
        Sgl::Component::GetComponent(Sgl::Component::GetNoOfComponentsInTable() - 1);
    ASSERT_EQ(splitter->GetName(), "Splitter");
    capture.clear();
    // Followed through the macro, this connection leads from the splitter's output to in1, on to
    // ou1 and back into the splitter's own input, so a sample would go round without end.
    EXPECT_FALSE(splitter->Output("out1") >> pass.Input("in1"));
    EXPECT_TRUE(
        capture.HasError("Sgl::Component::SetOutput", "An automatic splitter can't feed itself."))
        << capture.Dump();
  }
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start);
}

TEST_F(CoreTest, DestroyingTheProducerDestroysItsSplitter) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The receivers are declared outside the scope so that they outlive the producer and can be
  // examined after it is gone.
  TestBlock a("A"), b("B");
  {
    TestSource src("src", master);
    src.Output("out") >> a.Input("in");
    src.Output("out") >> b.Input("in");
    EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 5);
  }
  // The count falls from 5 to 3, which leaves the dummy, A and B. The automatic splitter belongs
  // to its producer and goes with it.
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 3);
  EXPECT_EQ(a.Connected(), 0u);
  EXPECT_EQ(b.Connected(), 0u);
  // Losing the feeder also withdraws the clock from the input, so the receiver does not go on with
  // the clock of a source that no longer exists.
  EXPECT_EQ(a.InClock(0), nullptr);
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

TEST_F(CoreTest, DestroyingOneReceiverKeepsTheSplitterRunning) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("src", master);
  TestBlock a("A");
  {
    TestBlock b("B");
    src.Output("out") >> a.Input("in");
    src.Output("out") >> b.Input("in");
  }
  // The dummy, src, A and the splitter remain. The splitter is kept with one receiver left; the
  // direct connection is not restored.
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 4);
  capture.clear();
  EXPECT_EQ(Sgl::Clock::Execute(master, 2), 0u);
  EXPECT_EQ(a.sets.size(), 2u);
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Block::Execute|WARNING: Unconnected output detected (Splitter)\n"
            "E|Sgl::Block::Execute|WARNING: Unconnected output detected (Splitter)\n");
}

TEST_F(CoreTest, SplitterForwardsBySourceLine) {
  // Two complex outputs make four lines: out1 has 0 and 1, and out2 has 2 and 3. The suffix .im
  // picks the second line of a pair.
  Sgl::u::Splitter cplx(true, 2);
  TestBlock sink("sink", 4);
  EXPECT_EQ(cplx.Output("out2").Outputs, (std::vector<unsigned>{2, 3}));
  EXPECT_EQ(cplx.Output("out2.im").Outputs, std::vector<unsigned>{3});
  EXPECT_EQ(cplx.Input("in").Inputs, (std::vector<unsigned>{0, 1}));
  std::vector<unsigned> lines{0, 1, 2, 3};
  // One name over all four lines on both sides lets a single connection join line k of the
  // splitter to line k of the sink.
  sink.DefineInput("all", lines);
  cplx.DefineOutput("all", lines);
  ASSERT_TRUE(cplx.Output("all") >> sink.Input("all"));
  Events().clear();
  cplx.Execute_ptr(&cplx, 1, 7.0f, nullptr);
  EXPECT_EQ(Deliveries(), (std::vector<std::string>{"in:sink:1=7", "in:sink:3=7"}));
  // A splitter refuses constants on its input, so a fixed value has to be set on the receiving
  // blocks themselves.
  EXPECT_FALSE(cplx.SetConstInput("in", 1.0f));

  Sgl::u::Splitter empty(0);
  EXPECT_EQ(empty.GetNoOfOutputs(), 0u);
  capture.clear();
  empty.Execute_ptr(&empty, 0, 1.0f, nullptr);  // dropped silently
  EXPECT_EQ(capture.lines().size(), 0u);

  Sgl::u::Splitter three(3);
  // In a real splitter each output has one line and can be found with or without .re, so code
  // written for complex ports can address the real part here too.
  for (const char* port : {"out1", "out1.re", "out2", "out2.re", "out3", "out3.re"})
    EXPECT_FALSE(three.Output(port).is_null()) << port;
  EXPECT_EQ(three.Output("out3.re").Outputs, std::vector<unsigned>{2});
  EXPECT_FALSE(three.Input("in.re").is_null());
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
}

TEST_F(CoreTest, UserSplitterGetsAnAutomaticSplitterBehindItsLine) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("src", master);
  Sgl::u::Splitter user(1);
  TestBlock a("A"), b("B");
  src.Output("out") >> user.Input("in");
  user.Output("out1") >> a.Input("in");
  user.Output("out1") >> b.Input("in");
  EXPECT_EQ(user.GetNoOfOutputs(), 1u);
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 6);
  Sgl::Clock::Execute(master, 1);
  EXPECT_EQ(Deliveries(), (std::vector<std::string>{"in:B:0=1", "in:A:0=1"}));
}

TEST_F(CoreTest, ConnectionRefusals) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource s2("s2", master, 2), s1("s1", master);
  TestBlock a("A", 1), busy("busy", 1);
  // A port over two lines gives the mismatch with a one-line input. The counts are compared before
  // the first line is joined, so A is left with no connection and not with half of one.
  s2.DefineOutput("pair", 0, 1);
  std::vector<std::pair<bool, std::string>> expected;

  capture.clear();
  EXPECT_FALSE(s2.Output("pair") >> a.Input("in"));
  EXPECT_EQ(
      capture.Dump(),
      "E|Sgl::_connect_class::connect|block <s2> has output <pair> with different number of output "
      "lines (=2) from block <A> input <in> (=1)\n");
  EXPECT_EQ(a.Connected(), 0u);

  capture.clear();
  EXPECT_FALSE(s1.Output("out") >> s2.Input("in"));  // a source has no inputs
  // The lookup in s2 logs its own error first. The operator then adds two lines, an information
  // line that shows which side is null and the error itself. The number in brackets is the number
  // of lines of the port.
  ASSERT_EQ(capture.lines().size(), 3u);
  EXPECT_EQ(capture.lines()[0].message, "Block<s2> should not have Input() method called.");
  EXPECT_EQ(capture.lines()[1].message, "Block:s1, output:out(1) -> NULL input");
  EXPECT_FALSE(capture.lines()[1].is_error);
  EXPECT_EQ(capture.lines()[2].message, "At least one of the input parameters is NULL");
  EXPECT_TRUE(capture.lines()[2].is_error);
  capture.clear();
  EXPECT_FALSE(Sgl::output::null() >> a.Input("in"));
  EXPECT_EQ(capture.lines()[0].message, "NULL output -> Block:A, input:in(1)");
  capture.clear();
  EXPECT_FALSE(Sgl::output::null() >> Sgl::input::null());
  EXPECT_EQ(capture.lines()[0].message, "NULL output -> NULL input");

  ASSERT_TRUE(s1.Output("out") >> busy.Input("in"));
  capture.clear();
  EXPECT_FALSE(s2.Output("out2") >> busy.Input("in"));
  EXPECT_EQ(
      capture.Dump(),
      "E|IsInputAvailable|There is output (s1:0) already connected to this input (busy:0)\n"
      "E|Sgl::Component::SetOutput|Cant't connect output (s2:1) to input (busy:0). Something is "
      "already connected to input (busy:0).\n");
  // The refused attempt must leave the earlier connection as it was on both sides.
  EXPECT_EQ(Peek::Outs(&s1)[0], &busy);
  EXPECT_EQ(busy.Connected(), 1u);
  // A producer with one output line is reported by a special value and not as index 0, and an open
  // input has a special value too. A real index comes back when the producer has several lines, as
  // for s2 below, so callers must handle all three results.
  EXPECT_EQ(busy.FindOutputIndex_by_InputIndex(0), Sgl::FO_TheOnlyOutput);
  EXPECT_EQ(a.FindOutputIndex_by_InputIndex(0), Sgl::FO_NoOutput);
  // This operator makes the same connection written from the receiver's side.
  EXPECT_TRUE(a.Input("in") << s2.Output("out2"));
  EXPECT_EQ(a.FindOutputIndex_by_InputIndex(0), 1u);
}

TEST_F(CoreTest, SetOutputChecksInOrder) {
  struct P : Sgl::Block {
    P() {
      SetName("P");
      SetNoOfOutputs(1, true);
    }
    using Sgl::Component::SetOutput;
  };
  struct S : Sgl::Source {
    S() { SetName("S"); }
  };
  P p;
  S s;
  TestBlock a("A", 1), b("B", 1);
  capture.clear();
  // SetOutput() is called directly to pass by the port lookup and the splitters. Each call is made
  // to fail at one check only, so the log shows which check caught it.
  EXPECT_FALSE(p.SetOutput(1, &a, 0));
  EXPECT_FALSE(p.SetOutput(0, nullptr, 0));
  EXPECT_FALSE(p.SetOutput(0, &s, 0));
  EXPECT_FALSE(p.SetOutput(0, &a, 1));
  // The short form without an output number uses output 0, as the message of the next call
  // confirms with P:0.
  EXPECT_TRUE(p.SetOutput(&a, 0));
  // At this level an occupied output is an error. Putting a splitter in between is done by the
  // connection operator, not here.
  EXPECT_FALSE(p.SetOutput(0, &b, 0));
  const std::string where = "E|Sgl::Component::SetOutput|";
  // The one information line comes from the call that succeeded: joining the blocks sets up the
  // receiver's clock group at once, even though P has no clock yet.
  EXPECT_EQ(capture.Dump(),
            where +
                "Can't connect output (P:1) to input (A:0). Such an output doesn't exist - too "
                "large output number.\n" +
                where + "Can't connect to input. Output block not specified (NULL).\n" + where +
                "Can't connect to input. Output component is the source (no inputs).\n" + where +
                "Can't connect output (P:0) to input (A:1). Input (A:1) does not exist - too large "
                "input number.\n" +
                "I|Sgl::Block::SetBlockInputClock|creating clock group >>all<< for block A\n" +
                where +
                "Can't connect output (P:0) to input (B:0). Output (P:0) is already connected to "
                "(A:0).\n");
}

TEST_F(CoreTest, UnconnectedOutputWarnsPerSample) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("lonely", master);
  // An open output does not stop the clock: the run returns 0 and the source warns for each
  // sample, so three instants give three errors.
  EXPECT_EQ(Sgl::Clock::Execute(master, 3), 0u);
  EXPECT_EQ(capture.ErrorCount(), 3u);
  EXPECT_TRUE(
      capture.HasError("Sgl::Block::Execute", "WARNING: Unconnected output detected (lonely)"));

  // A block that never set its routine warns under its own name.
  struct Lazy : Sgl::Block {
    Lazy() {
      SetName("lazy");
      SetNoOfInputs(1, false);
      DefineInput("in", 0);
    }
  };
  Lazy lazy;
  src.Output("out") >> lazy.Input("in");
  capture.clear();
  Sgl::Clock::Execute(master, 1);
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Block::Execute|WARNING: Block uses DummyExecute. Check block constructor if "
            "Execute_ptr is "
            "set correctly (lazy)\n");
}

TEST_F(CoreTest, ClearInputWithoutConnections) {
  struct Auto : Sgl::Block {
    Auto(bool auto_free) {
      SetName("x");
      SetNoOfInputs(1, true);
      DefineInput("in", 0);
      AutoFree = auto_free;
    }
    using Sgl::Block::ClearInput;
  };
  // With nothing connected, the result follows AutoFree: true for the first block and false for
  // the second. The third has AutoFree set as well, but its constant line keeps the result false.
  Auto freeing(true), keeping(false), constant(true);
  constant.SetConstInput("in", 1.0f);
  EXPECT_TRUE(freeing.ClearInput(0));
  EXPECT_FALSE(keeping.ClearInput(0));
  EXPECT_FALSE(constant.ClearInput(0));
  EXPECT_TRUE(capture.HasError("Sgl::Block::ClearInput",
                               "ClearInput: Input (x:0) must have already been cleared !!!"));
}

TEST_F(CoreTest, DestroyingBlocksWithConstantLinesLeavesNoDanglingFeeder) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("src", master);
  {
    TestBlock blk("blk", 2);
    ASSERT_TRUE(src.Output("out") >> blk.Input("in1"));
    // A connected line refuses a constant; the other line takes one.
    EXPECT_FALSE(blk.SetConstInput("in1", 1.0f));
    EXPECT_TRUE(blk.SetConstInput("in2", 2.0f));
  }
  // The destructor must put the dummy back into the producer's line. Otherwise the next sample
  // would be sent to a block that no longer exists; now it ends in the warning about an open
  // output.
  EXPECT_EQ(Peek::Outs(&src)[0], Peek::Dummy());
  capture.clear();
  Sgl::Clock::Execute(master, 1);
  EXPECT_TRUE(
      capture.HasError("Sgl::Block::Execute", "WARNING: Unconnected output detected (src)"));
}

// --- clock propagation
// ----------------------------------------------------------------------------

// A block whose output runs at L/M of its input (groups "input" and "output").
class RateBlock : public TestBlock {
 public:
  // The input and the output are put in separate groups joined by one relation, so the output
  // clock is derived from the input clock. With L = 1 and M = 3 the output runs once for every
  // three input samples.
  RateBlock(const std::string& n, int64_t L, int64_t M) : TestBlock(n, 1, 1) {
    ClockGroups.AddInput2Group("input", 0);
    ClockGroups.AddOutput2Group("output", 0);
    ClockGroups.AddClockRelation("input", "output", L, M);
  }
};

TEST_F(CoreTest, ClocksTravelDownstreamAndWithdrawOnDisconnection) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestBlock first("first", 1, 1), rate_in("after", 1, 1), last("last", 1);
  RateBlock decim("decim", 1, 3);
  // The chain is wired before anything has a clock. Connections must work in this state, and the
  // clock has to catch up with all of them when the source is attached last.
  first.Output("out") >> decim.Input("in");
  decim.Output("out") >> rate_in.Input("in");
  rate_in.Output("out") >> last.Input("in");
  EXPECT_EQ(last.InClock(0), nullptr);
  {
    TestSource src("src", master);
    src.Output("out") >> first.Input("in");
    // Asking for the same factors of the same master again gives the same clock object, so the
    // pointers can be compared with the one the block derived by itself.
    Sgl::Clock_ptr third = Sgl::Clock::GetClock(master, 1, 3);
    EXPECT_EQ(first.InClock(0), master);
    // Up to the input of decim the clock is the master; from its output onwards it is a third of
    // it, and that slower clock is what the later blocks receive.
    EXPECT_EQ(decim.InClock(0), master);
    EXPECT_EQ(rate_in.InClock(0), third);
    EXPECT_EQ(last.InClock(0), third);
    EXPECT_EQ(Peek::OutClocks(&decim)[0], third);
    EXPECT_TRUE(capture.Has("Sgl::Block::SetBlockInputClock",
                            "creating clock group >>all<< for block first"));
  }
  // The source is gone: every clock downstream is withdrawn, the group clocks stay.
  EXPECT_EQ(first.InClock(0), nullptr);
  EXPECT_EQ(decim.InClock(0), nullptr);
  EXPECT_EQ(last.InClock(0), nullptr);
  EXPECT_EQ(Peek::OutClocks(&decim)[0], nullptr);
  EXPECT_EQ(first.ClockGroups.groups["all"].GroupClock, master);
}

TEST_F(CoreTest, GroupClockConflictsAreReported) {
  Sgl::Clock_ptr a = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Sgl::Clock::GetClock(a, 1, 2);
  TestSource sa("sa", a), sa2("sa2", a), sb("sb", b);
  TestBlock add("add", 2, 1), add2("add2", 2, 1), sink("sink", 1);
  add.Output("out") >> sink.Input("in");
  sa.Output("out") >> add.Input("in1");
  // The first connected input is enough to settle the clock of the whole group, so the sink has
  // its clock before in2 is connected. The second source brings the same clock and causes no
  // error.
  EXPECT_EQ(sink.InClock(0), a);
  sa2.Output("out") >> add.Input("in2");
  EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();

  sa.Output("out") >> add2.Input("in1");
  capture.clear();
  // The group was fixed to a by the first input, and b runs at half that rate. The conflict is
  // reported both by the group and by the block, and the output clock stays a: the first clock
  // wins.
  sb.Output("out") >> add2.Input("in2");
  EXPECT_TRUE(capture.HasError("add2", "Group clock has been already set to different value."));
  EXPECT_TRUE(capture.HasError("SetBlockInputClock",
                               "Input clocks mismatch in block (add2) possibly at input (1)"));
  EXPECT_EQ(Peek::OutClocks(&add2)[0], a);

  // An input line number out of range is refused without touching the tables.
  capture.clear();
  // Both withdrawing a clock with null and setting one go through the range check, so each call
  // logs one error.
  add.SetBlockInputClock(7, nullptr);
  add.SetBlockInputClock(7, a);
  EXPECT_EQ(capture.ErrorCount(), 2u);
  EXPECT_TRUE(capture.HasError("Sgl::Block::SetBlockInputClock",
                               "Input number 7 out of range for block: add"));
}

TEST_F(CoreTest, ClockGroupLookups) {
  Sgl::Clock_ptr a = Sgl::Clock::CreateMasterClock();
  Sgl::clock_groups g;
  // Both ends of a range are included, so 0 to 2 and 1 to 3 overlap on 1 and 2. Lines already
  // present are skipped and the negative index is ignored, which leaves 0, 1, 2, 3.
  g.AddInputs2Group("input", 0, 2);
  g.AddInputs2Group("input", 1, 3);
  g.AddInput2Group("input", -1);
  g.AddOutput2Group("output", 0);
  EXPECT_EQ(g.groups["input"].InputsIndexes, (std::vector<int32_t>{0, 1, 2, 3}));
  g.AddClockRelation("input", "output", 1, 3);
  g.groups["output"].GroupClock = a;
  // Only [input][output] exists: the inverse relation derives the input clock.
  Sgl::Clock_ptr in_clock = g.FindClock4Input("output", 1);
  ASSERT_NE(in_clock, nullptr);
  EXPECT_EQ(in_clock->L, 3);
  EXPECT_EQ(g.FindGroupName4Input(9), "");
  capture.clear();
  g.AddOutput2Group("other", 1);
  // The two lookups differ when no relation exists: for an output the clock of the reference group
  // is returned, for an input the result is null. Each logs one error, which makes the count 2.
  EXPECT_EQ(g.FindClock4Output("output", 1), a);  // no relation: the group clock, with an error
  g.AddInput2Group("zzz", 9);
  EXPECT_EQ(g.FindClock4Input("output", 9), nullptr);
  EXPECT_EQ(capture.ErrorCount(), 2u);
  EXPECT_TRUE(capture.HasError(
      "Sgl::clock_groups::FindClock4Input",
      "there is no clocks' groups relation defined for given reference group and input index"));
  // Factors of -1 are what GetMultirateFactorsFromClocks() gives for clocks of different masters.
  // No clock can be derived from them, so the lookup gives null and does not fall back to the
  // group clock.
  g.AddClockRelation("output", "other", -1, -1);
  EXPECT_EQ(g.FindClock4Output("output", 1), nullptr);
}

// Group lines keep the order they were added in; of several groups holding a line, the first
// by name answers, whatever order they were made in.
TEST_F(CoreTest, ClockGroupLinesKeepTheirOrder) {
  Sgl::clock_groups g;
  g.AddInputs2Group("a", 2, 4);
  g.AddInput2Group("a", 3);  // there already
  g.AddInput2Group("a", 0);  // out of order
  g.AddInputs2Group("a", 4, 6);
  EXPECT_EQ(g.groups["a"].InputsIndexes, (std::vector<int32_t>{2, 3, 4, 0, 5, 6}));
  EXPECT_TRUE(g.groups["a"].IsInputInGroup(0));
  EXPECT_FALSE(g.groups["a"].IsInputInGroup(1));
  for (const char* name : {"zz", "b", "m"}) g.AddOutput2Group(name, 1);
  EXPECT_EQ(g.FindGroupName4Output(1), "b");
  EXPECT_EQ(g.FindGroupName4Input(6), "a");
  EXPECT_EQ(g.FindGroupName4Output(0), "");
  const Sgl::clock_groups copy = g;
  g.AddInput2Group("a", 9);
  EXPECT_EQ(std::vector<int32_t>(copy.groups.Find("a")->InputsIndexes).size(), 6u);
}

// L and M are the expected factors and result is the expected return value. Cycle lengths of 6 and
// 4 give 6 / 4, reduced to 3 / 2. Equal clocks give 1 / 1 and false, while clocks from different
// masters give -1 / -1 and true, so a true result does not mean the factors can be used.
struct FactorsCase {
  int64_t in_L, in_M, out_L, out_M;  // both clocks derived from one master
  bool other_domain;
  int64_t L, M;
  bool result;
};
void PrintTo(const FactorsCase& c, std::ostream* os) { *os << c.L << "/" << c.M; }

class MultirateFactors : public CoreTest, public ::testing::WithParamInterface<FactorsCase> {};

TEST_P(MultirateFactors, FromCycleLengths) {
  const FactorsCase& c = GetParam();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr in = Sgl::Clock::GetClock(master, c.in_L, c.in_M);
  Sgl::Clock_ptr out = c.other_domain ? Sgl::Clock::CreateMasterClock()
                                      : Sgl::Clock::GetClock(master, c.out_L, c.out_M);
  TestBlock b("b");
  // Zero is not a result of any case, so factors that the call failed to write would be noticed.
  int64_t L = 0, M = 0;
  EXPECT_EQ(b.GetMultirateFactorsFromClocks(in, out, L, M, true), c.result);
  EXPECT_EQ(L, c.L);
  EXPECT_EQ(M, c.M);
  // The comparison works both ways: the error must appear for the clock of another master and must
  // be absent in the other cases.
  EXPECT_EQ(capture.HasError("Sgl::Block::GetMultirateFactorsFromClocks",
                             "Detected asynchronous clock in component >>b<< !!!"),
            c.other_domain);
}

INSTANTIATE_TEST_SUITE_P(Core, MultirateFactors,
                         ::testing::Values(FactorsCase{1, 6, 1, 4, false, 3, 2, true},
                                           FactorsCase{1, 1, 1, 1, false, 1, 1, false},
                                           FactorsCase{1, 1, 1, 1, true, -1, -1, true}),
                         [](const ::testing::TestParamInfo<FactorsCase>& info) {
                           const FactorsCase& c = info.param;
                           // The factors are -1 here, and GoogleTest does not accept a minus sign
                           // in a test name.
                           if (c.other_domain) return std::string("OtherDomain");
                           return "L" + std::to_string(c.L) + "_M" + std::to_string(c.M);
                         });

}  // namespace

namespace {

TEST_F(CoreTest, OutputClockConflictIsReported) {
  struct Hybrid : Sgl::Block, Sgl::Source {
    Hybrid(Sgl::Clock_ptr out) {
      SetName("hyb");
      SetNoOfInputs(1, false);
      // Both bases offer SetNoOfOutputs(), so the qualifier picks the one of the source.
      Sgl::Source::SetNoOfOutputs(1);
      DefineInput("in", 0);
      // The output clock is fixed here, before any input is connected. The clock that arrives
      // later at the input has to be compared with it.
      RegisterOutputClock(out, 0);
      Execute_ptr = &Hybrid::In;
      OutputExecute_ptr = &Hybrid::Out;
    }
    static void In(INPUT_EXECUTE_ARGS) {}
    static bool Out(OUTPUT_EXECUTE_ARGS) { return true; }
  };
  Sgl::Clock_ptr a = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr third = Sgl::Clock::GetClock(a, 1, 3);
  Hybrid h(third);
  TestSource s("s", a);
  capture.clear();
  // The conflict is reported but does not refuse the connection, and the clock registered by the
  // constructor stays in force.
  EXPECT_TRUE(s.Output("out") >> h.Input("in"));
  EXPECT_EQ(Peek::OutClocks(&h)[0], third);
  // The message holds two line breaks; the log ends a line at each of them.
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::Block::SetBlockInputClock|creating clock group >>all<< for block hyb\n"
            "E|SetBlockInputClock|Input clock differs from output clock for (hyb) probably at "
            "input (0) \n"
            "I| >> Master clock index: 0; Output clock cycle_length based on input clock: 1|\n"
            "I| >> Master clock index: 0; Actual output clock cycle_length: 3|\n");
}

}  // namespace

namespace {

// A constant on a line that is connected, or that a macro boundary has recorded, would silence
// that line: it is refused, and the connection keeps delivering.
TEST_F(CoreTest, ConstantOnAConnectedLineIsRefused) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("src", master);
  TestBlock add("add", 2);
  ASSERT_TRUE(src.Output("out") >> add.Input("in1"));
  capture.clear();
  EXPECT_FALSE(add.SetConstInput("in1", 5.0f));
  EXPECT_FALSE(add.SetConstInput("in1", 5.0f, 6.0f));  // the pair's first line is fed
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::Block::SetConstInput|Can't make input (add:0) constant. It is already "
            "connected to output (src:0).\n"
            "E|Sgl::Block::SetConstInput|Can't make input (add:0) constant. It is already "
            "connected to output (src:0).\n");
  EXPECT_EQ(add.recalculations, 0u);
  EXPECT_TRUE(add.SetConstInput("in2", 1.0f));
  EXPECT_EQ(Sgl::Clock::Execute(master, 3), 0u);
  EXPECT_EQ(add.sets, (std::vector<std::vector<Sgl::Float>>{{1, 1}, {2, 1}, {3, 1}}));

  // The inner input a macro boundary stands for, before anything feeds the macro.
  TestMacro m("M", false);
  // The macro is built without its input wiring, which is done here, so the result of that step
  // can be checked on its own.
  ASSERT_TRUE(m.ConnectIn());
  capture.clear();
  EXPECT_FALSE(m.inner->SetConstInput("in", 5.0f));
  EXPECT_TRUE(capture.HasError("Sgl::Block::SetConstInput", "Can't make input (M.inner:0)"))
      << capture.Dump();
  TestSource outside("outside", master);
  EXPECT_TRUE(outside.Output("out") >> m.Input("in"));
  EXPECT_EQ(Sgl::Clock::Execute(master, 2), 0u);
  // The source outside joined after the first three instants and starts counting at 1, so the
  // inner block gets 1 and 2 through the boundary, untouched by the refused constant.
  EXPECT_EQ(m.inner->sets, (std::vector<std::vector<Sgl::Float>>{{1}, {2}}));
}

}  // namespace
