// Registry, lines, ports, constant inputs and the diagram-export attributes of components.
#include "core_test_util.h"

using namespace sgltest;

namespace {

// The table starts with one entry, the placeholder at index 0, so the first component a test
// creates gets index 1. A lookup past either end of the table gives null, which is how a caller
// finds out that an index is unused.
TEST_F(CoreTest, RegistryStartsWithDummyAndClosesGaps) {
  ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1);
  Sgl::Component_ptr dummy = Sgl::Component::GetComponent(0);
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy->GetName(), "Noname block");
  EXPECT_EQ(dummy, Peek::Dummy());
  EXPECT_EQ(Sgl::Component::GetComponent(1), nullptr);
  EXPECT_EQ(Sgl::Component::GetComponent(-1), nullptr);
  {
    auto a = std::make_unique<TestBlock>("a");
    auto b = std::make_unique<TestBlock>("b");
    auto c = std::make_unique<TestBlock>("c");
    EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 4);
    // The dummy has index 0 and a has 1, so b sits at 2 and c at 3.
    EXPECT_EQ(Sgl::Component::GetComponent(2), b.get());
    b.reset();  // later entries move down
    // An entry below the gap keeps its index, while c drops from 3 to 2. An index therefore names
    // a component only until one with a lower index is destroyed and must not be stored across a
    // destruction.
    EXPECT_EQ(Sgl::Component::GetComponent(1), a.get());
    EXPECT_EQ(Sgl::Component::GetComponent(2), c.get());
    EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 3);
  }
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1);
}

TEST_F(CoreTest, RegistryGrowsPastOneSegmentInOrder) {
  std::vector<std::unique_ptr<TestBlock>> blocks;
  // Block i must sit at index i + 1, because the dummy holds index 0. The count is high enough
  // that the table has to grow while it is being filled, and growing must neither reorder nor lose
  // entries.
  for (int i = 0; i < 1100; ++i)
    blocks.push_back(std::make_unique<TestBlock>("b" + std::to_string(i)));
  ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1101);
  for (int i = 0; i < 1100; ++i) ASSERT_EQ(Sgl::Component::GetComponent(i + 1), blocks[i].get());
  // Erasing element 10 destroys block b10, which had index 11. The vector and the table both close
  // the gap, so b11 is now blocks[10] and has index 11.
  blocks.erase(blocks.begin() + 10);
  EXPECT_EQ(Sgl::Component::GetComponent(11), blocks[10].get());
}

TEST_F(CoreTest, DefaultNamesTypesAndConversions) {
  // GetName() can be called on a Hybrid without naming a base, so Block and Source share one
  // virtual base object. That leaves one name and one type for the whole object, and the second
  // base constructor to run changes what the first one set.
  struct Hybrid : Sgl::Block, Sgl::Source {
    Sgl::e::ComponentType T() const { return Type; }
  };
  struct PureSource : Sgl::Source {};
  Hybrid h;
  PureSource s;
  TestBlock b("b");
  EXPECT_EQ(h.T(), Sgl::e::ComponentType::mixed);
  EXPECT_EQ(h.GetName(), "Noname source");  // the later base names it
  EXPECT_EQ(s.GetName(), "Noname source");
  // A conversion answers with null when the component is not of the wanted kind and logs nothing
  // as part of the answer, so callers can use it as a type test. A mixed component passes both
  // tests.
  EXPECT_NE(h.Convert2Block(), nullptr);
  EXPECT_NE(h.Convert2Source(), nullptr);
  EXPECT_EQ(s.Convert2Block(), nullptr);
  EXPECT_EQ(b.Convert2Source(), nullptr);
  EXPECT_EQ(b.Convert2File(), nullptr);
  EXPECT_EQ(b.Convert2ClockTrigger(), nullptr);
  EXPECT_EQ(b.Convert2Copy(), nullptr);
  EXPECT_TRUE(b.Reset());
  // With true as second argument the text is added to the present name in angle brackets instead
  // of replacing it.
  b.SetName("tag", true);
  EXPECT_EQ(b.GetName(), "b<tag>");

  // Input() of a pure source reports and gives the null port.
  EXPECT_TRUE(s.Input("in").is_null());
  EXPECT_TRUE(capture.HasError("Sgl::Block::Input",
                               "Block<Noname source> should not have Input() method called."));
}

// The line count is real + 2 * complex, since a complex input takes two lines: 2 real and 1
// complex give 2 + 2 = 4. The odd flag follows the number of real inputs, so it is false for that
// case and true for 1 real and 1 complex, which has 3 lines.
struct InputLayoutCase {
  unsigned real, complex;
  bool allow;
  unsigned lines;
  bool odd;
  bool allowed;
};
// GoogleTest finds this function by argument-dependent lookup and uses it in failure messages;
// without it a failing case would be shown as raw bytes.
void PrintTo(const InputLayoutCase& c, std::ostream* os) {
  *os << c.real << "r" << c.complex << "c";
}

class InputLayout : public CoreTest, public ::testing::WithParamInterface<InputLayoutCase> {};

TEST_P(InputLayout, LinesAndConstantPermission) {
  // The layout call and the two flags are not public, so a local subclass makes the call in its
  // constructor and hands the flags out for reading.
  struct B : Sgl::Block {
    B(const InputLayoutCase& c) { SetNoOfInputs(c.real, c.complex, c.allow); }
    bool odd() const { return IsComplex_real_odd; }
    bool allowed() const { return BlockAllowsForConstantInputs; }
  };
  const InputLayoutCase& c = GetParam();
  B b(c);
  EXPECT_EQ(b.GetNoOfInputs(), c.lines);
  EXPECT_EQ(b.odd(), c.odd);
  // Asking for constants is not enough: with no input lines at all the permission stays false
  // although true was passed, as the 0r0c case shows.
  EXPECT_EQ(b.allowed(), c.allowed);
  // The index equals the line count, so it is the first one past the end. The getter must answer
  // null there, also for the block with no lines, where that index is 0.
  EXPECT_EQ(b.GetBlockInputClock(c.lines), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Core, InputLayout,
                         ::testing::Values(InputLayoutCase{1, 1, true, 3, true, true},
                                           InputLayoutCase{2, 1, true, 4, false, true},
                                           InputLayoutCase{0, 0, true, 0, false, false},
                                           InputLayoutCase{3, 0, false, 3, true, false}),
                         [](const ::testing::TestParamInfo<InputLayoutCase>& info) {
                           // GoogleTest accepts just letters, digits and underscores in these
                           // names and needs each to be unique, so the name is built from the
                           // counts and a suffix.
                           const InputLayoutCase& c = info.param;
                           return "R" + std::to_string(c.real) + "_C" + std::to_string(c.complex) +
                                  (c.allow ? "" : "_NoConstants");
                         });

TEST_F(CoreTest, OutputLinesAndOutputClocks) {
  // The using declarations make protected members callable from the test, which needs to change
  // lines and clocks after construction.
  struct S : Sgl::Source {
    S() { SetNoOfOutputs(2); }
    using Sgl::Component::AddOutputLine;
    using Sgl::Source::RegisterOutputClock;
    bool multi() const { return IsMultiClock; }
  };
  Sgl::Clock_ptr a = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Sgl::Clock::GetClock(a, 1, 2);
  S s;
  TestBlock r("r", 1);
  EXPECT_TRUE(s.DefineOutput("o0", 0));
  EXPECT_TRUE(s.Output("o0") >> r.Input("in"));
  EXPECT_EQ(s.AddOutputLine(), 2);
  // Adding a line must keep the connections already made and fill the new place in each per-line
  // table: the dummy as receiver, input number 0 and no clock. A sample sent on the new line thus
  // meets the dummy instead of a null pointer.
  EXPECT_EQ(Peek::Outs(&s)[0], &r);
  EXPECT_EQ(Peek::Outs(&s)[2], Peek::Dummy());
  EXPECT_EQ(Peek::OutInputs(&s)[2], 0u);
  EXPECT_EQ(Peek::OutClocks(&s)[2], nullptr);

  s.RegisterOutputClock(a, 1);
  EXPECT_TRUE(s.multi());
  EXPECT_EQ(s.GetOutputClock(1), a);
  s.RegisterOutputClock(b, 0);
  EXPECT_FALSE(s.multi());
  EXPECT_EQ(s.GetOutputClock(1), b);  // line 0's clock while single-clock
  // Three lines exist after AddOutputLine(), so 3 is the first index out of range and gives null.
  EXPECT_EQ(s.GetOutputClock(3), nullptr);
  // Clock a still counts the source although GetOutputClock(1) now answers b. The answer of that
  // getter is therefore no guide to the clocks a source is registered with.
  EXPECT_EQ(a->NoOfSources, 1u);

  capture.clear();
  // Neither call can report failure through a result, so the log is the one place where a null
  // clock or a line index of 3 shows up.
  s.RegisterOutputClock(nullptr, 0);
  s.RegisterOutputClock(a, 3);
  EXPECT_TRUE(capture.HasError(
      "Sgl::Source::RegisterOutputClock",
      "Attempt to register source <Noname source> to NULL clock (output_index = 0)"));
  EXPECT_TRUE(capture.HasError("Sgl::Source::RegisterOutputClock",
                               "Attempt to register source output with index out of range = 3"));
}

TEST_F(CoreTest, SourceLeavesEveryClockItRegisteredWith) {
  // Line 1 on clock a, then line 0 on clock b: the source is single-clock again but must still
  // leave a's table when destroyed.
  struct S : Sgl::Source {
    S() { SetNoOfOutputs(2); }
    using Sgl::Source::RegisterOutputClock;
  };
  // Two separate masters are used, so nothing done for one clock can clean up the other by way of
  // a common parent.
  Sgl::Clock_ptr a = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr b = Sgl::Clock::CreateMasterClock();
  {
    S s;
    s.RegisterOutputClock(a, 1);
    s.RegisterOutputClock(b, 0);
  }
  EXPECT_EQ(a->NoOfSources, 0u);
  EXPECT_EQ(b->NoOfSources, 0u);
}

TEST_F(CoreTest, NotificationRegistrationIsCountedOncePerClock) {
  Sgl::Clock_ptr a = Sgl::Clock::CreateMasterClock();
  Listener l("l");
  l.RegisterForNotification(a);
  // The second registration with the same clock adds nothing, so a single call of
  // UnregisterNotifications() is enough to bring the count back to 0.
  l.RegisterForNotification(a);
  EXPECT_EQ(a->NoOfComponents, 1u);
  l.UnregisterNotifications();
  EXPECT_EQ(a->NoOfComponents, 0u);
  EXPECT_EQ(capture.ErrorCount(), 0u);
  l.RegisterForNotification(nullptr);
  EXPECT_TRUE(capture.HasError("Sgl::Source::RegisterClockForNotification",
                               "Attempt to register source <l> to NULL clock"));
  TestBlock plain("plain");
  // Registering does not check that the component has its own notification function. TestBlock has
  // none, and this comes out only when the clock runs and the default Notify() reports it.
  plain.RegisterForNotification(a);
  Sgl::Clock::Execute(a, 1);
  EXPECT_TRUE(capture.HasError("Sgl::Component::Notify",
                               "Component >>plain<< registered for notifications but notification "
                               "function not implemented !!!"));
}

// --- ports ---------------------------------------------------------------------------------------

TEST_F(CoreTest, PortNamesAndRedefinition) {
  TestBlock b("blk", 3, 3);
  // An empty name removes the whole list. The names given by the TestBlock constructor have to go
  // first, or they would appear in the listings compared below.
  b.UndefineInput("");
  b.UndefineOutput("");
  // When a port is defined with an empty name, its line number becomes the name, so these two
  // ports are found as "0" and "1".
  EXPECT_TRUE(b.DefineOutput("", 0));
  EXPECT_TRUE(b.DefineOutput("", 1));
  EXPECT_FALSE(b.Output("0").is_null());
  EXPECT_EQ(b.Output("1").Outputs, std::vector<unsigned>{1});
  EXPECT_TRUE(b.DefineOutput("out", 0, 1));
  EXPECT_TRUE(b.DefineOutput("x", 2));
  capture.clear();
  // The old port is removed and the new one is added at the end, so the order changes from 0, 1,
  // out, x to 0, 1, x, out. The listing further down depends on that order.
  EXPECT_TRUE(b.DefineOutput("out", 2));  // replaced, now last
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0].source, "DefineOutput");
  EXPECT_EQ(capture.lines()[0].message, "Name >out< already defined for block: >blk<");
  // The second line has blanks as its source, as many as "DefineOutput" has letters, which keeps
  // the two messages aligned in the log. The input version below has one blank less for the same
  // reason.
  EXPECT_EQ(capture.lines()[1].source, "            ");
  EXPECT_EQ(capture.lines()[1].message, "Name will be deleted before redefining");
  EXPECT_FALSE(capture.lines()[0].is_error);

  capture.clear();
  EXPECT_TRUE(b.Output("Out").is_null());  // case-sensitive
  const std::vector<std::string> expected = {
      "E|Sgl::Component::Output|Block<blk> has no output named <Out>",
      "I|Sgl::Component::Output|Available output names:",
      "I|Sgl::Component::Output|   \"0\"",
      "I|Sgl::Component::Output|   \"1\"",
      "I|Sgl::Component::Output|   \"x\"",
      "I|Sgl::Component::Output|   \"out\"",
      "E|Sgl::Component::Output|Use one of defined outputs or define new one using "
      "Sgl::Component::DefineOutput function"};
  std::string want;
  for (const auto& line : expected) want += line + "\n";
  EXPECT_EQ(capture.Dump(), want);

  // Inputs: the same rules with their own texts; names may repeat across the two lists.
  EXPECT_TRUE(b.DefineInput("state", 0));
  EXPECT_TRUE(b.DefineOutput("state", 0));
  capture.clear();
  EXPECT_TRUE(b.DefineInput("state", 1));
  EXPECT_EQ(capture.Dump(),
            "I|DefineInput|Name >state< already defined for block: >blk<\n"
            "I|           |Name will be deleted before redefining\n");
  capture.clear();
  EXPECT_TRUE(b.Input("nope").is_null());
  // For inputs the opening line is information, while for outputs it is an error. A failed input
  // lookup therefore raises the error count by one and a failed output lookup by two.
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::Block::Input|Block<blk> has no input named <nope>\n"
            "I|Sgl::Block::Input|Available input names:\n"
            "I|Sgl::Block::Input|   \"state\"\n"
            "E|Sgl::Block::Input|Use one of defined inputs or define new one using "
            "Sgl::Block::DefineInput function\n");
  capture.clear();
  // Removing an unknown name fails with an information line, but removing everything succeeds even
  // when the list is already empty, as the last call shows.
  EXPECT_FALSE(b.UndefineInput("nope"));
  EXPECT_EQ(capture.Dump(), "I|UndefineInput|Name >nope< was not defined for block: >blk<\n");
  EXPECT_TRUE(b.UndefineInput(""));
  EXPECT_TRUE(b.UndefineInput(""));
}

// The form picks one of the six overloads and lines holds its arguments: one number, a real and
// imaginary pair, or a whole list.
struct DefineErrorCase {
  const char* name;
  int form;  // 0..2 output forms, 3..5 input forms
  std::vector<unsigned> lines;
  std::string source, message;
};
void PrintTo(const DefineErrorCase& c, std::ostream* os) { *os << c.message; }

class PortRangeErrors : public CoreTest, public ::testing::WithParamInterface<DefineErrorCase> {};

TEST_P(PortRangeErrors, RefusedWithoutChange) {
  const DefineErrorCase& c = GetParam();
  TestBlock b("blk", 1, 3);
  EXPECT_TRUE(b.DefineOutput("x", 0));
  EXPECT_TRUE(b.DefineInput("x", 0));
  capture.clear();
  // Starting from true makes a form without a matching case fail the check below instead of
  // passing unnoticed.
  bool ok = true;
  switch (c.form) {
    case 0: ok = b.DefineOutput("x", c.lines[0]); break;
    case 1: ok = b.DefineOutput("x", c.lines[0], c.lines[1]); break;
    case 2: ok = b.DefineOutput("x", c.lines); break;
    case 3: ok = b.DefineInput("x", c.lines[0]); break;
    case 4: ok = b.DefineInput("x", c.lines[0], c.lines[1]); break;
    case 5: ok = b.DefineInput("x", c.lines); break;
  }
  EXPECT_FALSE(ok);
  // The whole log is compared, so it also shows that the range check comes before the redefinition
  // step: no message about deleting the old name may appear.
  EXPECT_EQ(capture.Dump(), "E|" + c.source + "|" + c.message + "\n");
  if (c.form < 3)
    EXPECT_EQ(b.Output("x").Outputs, std::vector<unsigned>{0});
  else
    EXPECT_EQ(b.Input("x").Inputs, std::vector<unsigned>{0});
}

// The block has 1 input line and 3 output lines, so input 1 and output 3 are the first numbers
// refused. The list forms report the position in the list and not the line: {0, 5} gives 1 and {0,
// 0, 4} gives 2. The pair forms for inputs report the line number itself.
INSTANTIATE_TEST_SUITE_P(
    Core, PortRangeErrors,
    ::testing::Values(
        DefineErrorCase{
            "OutputLine", 0, {3}, "DefineOutput", "Output number out too large for block: >blk<"},
        DefineErrorCase{"OutputPairReal",
                        1,
                        {5, 0},
                        "DefineOutput",
                        "Output number (realis) out too large for block: blk"},
        DefineErrorCase{"OutputPairImaginary",
                        1,
                        {0, 5},
                        "DefineOutput",
                        "Output number (imaginaris) out too large for block: blk"},
        DefineErrorCase{"OutputList",
                        2,
                        {0, 5},
                        "DefineOutput",
                        "Output number (1) out too large for block: blk"},
        DefineErrorCase{
            "InputLine", 3, {1}, "DefineInput(\"x\")", "Input number:1, too large for block: blk"},
        DefineErrorCase{"InputPairImaginary",
                        4,
                        {0, 1},
                        "DefineInput(\"x\")",
                        "Input number 1 (imaginaris) too large for block: blk"},
        DefineErrorCase{"InputPairReal",
                        4,
                        {2, 0},
                        "DefineInput(\"x\")",
                        "Input number:2, (realis) too large for block: blk"},
        DefineErrorCase{"InputList",
                        5,
                        {0, 0, 4},
                        "DefineInput(\"x\")",
                        "Input number:2, too large for block: blk"}),
    [](const ::testing::TestParamInfo<DefineErrorCase>& info) { return info.param.name; });

// Port lines read back exactly as defined, in order or not; a copied port keeps its own lines;
// a name set on one port leaves the same name in other blocks alone.
TEST_F(CoreTest, PortLinesAndNamesReadBackExactly) {
  TestBlock b("blk", 4, 4), c("other", 4, 4);
  // The lists include an empty one, a run from 0, a reversed pair, a repeat and a gap. Storage
  // that sorted the lines, dropped repeats or kept just a first line and a count would get at
  // least one of them wrong.
  const std::vector<std::vector<unsigned>> cases = {{},        {2},    {0, 1, 2, 3}, {1, 0},
                                                    {3, 1, 2}, {1, 1}, {0, 2}};
  for (size_t k = 0; k < cases.size(); ++k) {
    const std::string n = "p" + std::to_string(k);
    ASSERT_TRUE(b.DefineInput(n, cases[k]));
    ASSERT_TRUE(b.DefineOutput(n, cases[k]));
    EXPECT_EQ(b.Input(n).Inputs, cases[k]) << n;
    EXPECT_EQ(b.Output(n).Outputs, cases[k]) << n;
    const Sgl::input copy = b.Input(n);
    EXPECT_EQ(std::vector<unsigned>(copy.Inputs), cases[k]) << n;
  }
  EXPECT_TRUE(b.DefineInput("pair", 3, 2));
  EXPECT_EQ(b.Input("pair").Inputs, (std::vector<unsigned>{3, 2}));
  // Output() gives access to the stored port and not to a copy, so the new name is found by the
  // next lookup.
  b.Output("out").set_name("renamed");
  EXPECT_FALSE(b.Output("renamed").is_null());
  EXPECT_EQ(c.Output("out").get_name(), "out");
  EXPECT_EQ(c.Output("out").Outputs, std::vector<unsigned>{0});
}

// The small tables behind input clocks and feeder records keep their entries through the move
// from the inline room to the heap, a swap and a shrink.
TEST(SmallTable, KeepsEntriesAcrossGrowthAndSwap) {
  // There is inline room for 2 entries, so the push of k = 2 is the first that needs the heap.
  // Comparing after each push shows the step in which an entry is lost, not just that one is
  // missing at the end.
  Sgl::SmallTable<int, 2> a, b;
  std::vector<int> expected;
  for (int k = 0; k < 9; ++k) {
    a.push_back(k);
    expected.push_back(k);
    ASSERT_EQ(std::vector<int>(a.begin(), a.end()), expected) << k;
  }
  // One entry still fits inline while a has nine, so the swap has to exchange tables that keep
  // their entries in different places.
  b.push_back(42);
  a.swap(b);
  EXPECT_EQ(std::vector<int>(b.begin(), b.end()), expected);
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), std::vector<int>{42});
  // The table holds 0 to 8 at this point, so 7 is the last entry once 8 is removed.
  b.pop_back();
  EXPECT_EQ(b.back(), 7);
  b.assign(3, 5);
  EXPECT_EQ(std::vector<int>(b.begin(), b.end()), (std::vector<int>{5, 5, 5}));
  b.clear();
  EXPECT_TRUE(b.empty());
  // A cleared table must be usable again, including one that had already moved to the heap.
  b.assign(1, 6);
  EXPECT_EQ(b[0], 6);
}

TEST_F(CoreTest, NullPortsRefuseNames) {
  Sgl::output::null().set_name("x");
  Sgl::input::null().set_name("x");
  // The null ports are fetched again after the refused calls, so a name that had been kept would
  // show up here.
  EXPECT_EQ(Sgl::output::null().get_name(), "");
  EXPECT_EQ(Sgl::input::null().get_name(), "");
  EXPECT_EQ(capture.Dump(),
            "E|Sgl::output::set_name|Attempt to set name to null output object\n"
            "E|Sgl::input::set_name|Attempt to set name to null input object\n");
}

// --- constant inputs
// -------------------------------------------------------------------------------

TEST_F(CoreTest, ConstantInputCompletesTheSetEveryInstant) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  TestSource src("src", master);
  TestBlock add("add", 2);
  // The constant is set before in1 has a feeder, and setting it makes the block recalculate once,
  // without waiting for a clock.
  EXPECT_TRUE(add.SetConstInput("in2", 10.0f));
  EXPECT_EQ(add.recalculations, 1u);
  EXPECT_TRUE(src.Output("out") >> add.Input("in1"));
  EXPECT_EQ(Sgl::Clock::Execute(master, 3), 0u);
  ASSERT_EQ(add.sets.size(), 3u);
  EXPECT_EQ(add.sets[2], (std::vector<Sgl::Float>{3, 10}));

  // Setting the same line again only replaces the value; a second line counts too.
  EXPECT_TRUE(add.SetConstInput("in2", 5.0f));
  EXPECT_EQ(BlockPeek::Initial(&add), 1u);
  // A constant line refuses connections.
  TestSource other("other", master);
  capture.clear();
  // The refusal is logged twice, first by the check of the input with the reason and then by
  // SetOutput() with both ends of the connection. The number in add:1 is the line index counted
  // from 0, so it stands for in2.
  EXPECT_FALSE(other.Output("out") >> add.Input("in2"));
  EXPECT_TRUE(capture.HasError("IsInputAvailable", "tried to connect to constant input (add:1)"));
  EXPECT_TRUE(
      capture.HasError("Sgl::Component::SetOutput",
                       "Cant't connect output (other:0) to input (add:1). Something is already "
                       "connected to input (add:1)."));
}

TEST_F(CoreTest, ConstantInputRefusals) {
  // One block has constants switched off and another allows them but has no input lines. Both
  // count as not supporting constants, so the refusal comes before the port name is looked up.
  TestBlock closed("closed", 2, 0, false);
  TestBlock open("open", 2);
  TestBlock none("none", 0, 0, true);
  EXPECT_FALSE(closed.SetConstInput("in1", 1.0f));
  EXPECT_FALSE(closed.SetConstInput("in1", Sgl::Complex(1, 2)));
  EXPECT_FALSE(none.SetConstInput("in", 1.0f));
  EXPECT_TRUE(capture.HasError("Sgl::Block::SetConstInput",
                               "Block >>closed<< doesn't support constant inputs !!!"));
  // The complex overload words its message a little differently from the real one, so the two
  // texts are checked separately.
  EXPECT_TRUE(capture.HasError("Sgl::Block::SetConstInput",
                               "Block >>closed<< doesn't support for constant inputs !!!"));
  EXPECT_TRUE(capture.HasError("Sgl::Block::SetConstInput",
                               "Block >>none<< doesn't support constant inputs !!!"));
  capture.clear();
  EXPECT_FALSE(open.SetConstInput("in2", 1.0f, 2.0f));  // no line after the last one: silent
  EXPECT_EQ(capture.lines().size(), 0u);
  EXPECT_FALSE(open.SetConstInput("missing", 1.0f));  // only the lookup's lines
  EXPECT_TRUE(capture.HasError("Sgl::Block::Input", "Use one of defined inputs"));
  EXPECT_TRUE(open.SetConstInput("in1", Sgl::Complex(1, 2)));
  // A complex constant fills two lines, so the count goes up by 2, yet the block recalculates once
  // for the pair. The refused calls before it caused no recalculation.
  EXPECT_EQ(BlockPeek::Initial(&open), 2u);
  EXPECT_EQ(open.recalculations, 1u);
}

// --- diagram-export attributes
// ----------------------------------------------------------------------

TEST_F(CoreTest, NodeLabelAndEdgeAttributes) {
  TestBlock b("a b", 3, 2);
  const std::string label = b.GetComponentNodeParams_DOTfile("    ");
  // Both port rows must span the same width: 3 inputs of 2 columns and 2 outputs of 3 columns each
  // make 6, which is also the span of the name. Rows are indented by the margin passed in plus two
  // blanks, and the blank in the name is escaped.
  const std::string expected =
      "[label=<<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n"
      "      <TR><TD COLSPAN=\"2\" PORT=\"in1\"><FONT POINT-SIZE=\"8.0\">in1</FONT></TD>"
      "<TD COLSPAN=\"2\" PORT=\"in2\"><FONT POINT-SIZE=\"8.0\">in2</FONT></TD>"
      "<TD COLSPAN=\"2\" PORT=\"in3\"><FONT POINT-SIZE=\"8.0\">in3</FONT></TD></TR>\n"
      "      <TR><TD COLSPAN=\"6\">a\\ b</TD></TR>\n"
      "      <TR><TD COLSPAN=\"3\" PORT=\"out1\"><FONT POINT-SIZE=\"8.0\">out1</FONT></TD>"
      "<TD COLSPAN=\"3\" PORT=\"out2\"><FONT POINT-SIZE=\"8.0\">out2</FONT></TD></TR>\n"
      "      </TABLE>>, shape=plain]";
  EXPECT_EQ(label, expected);
  // Without ports the two port rows are left out, an empty name becomes NONAME, and the last
  // argument sets the outer border. This function gives the bare attributes; the square brackets
  // are added by GetComponentNodeParams_DOTfile().
  EXPECT_EQ(Sgl::Component::GetHtmlNodeLabel_DOTfile(0, 0, "", "", 3),
            "label=<<TABLE BORDER=\"3\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n"
            "  <TR><TD COLSPAN=\"1\">NONAME</TD></TR>\n"
            "  </TABLE>>, shape=plain");
  // Two kinds of escaping apply to the name: HTML special characters turn into entities, while
  // braces and the bar get a backslash.
  EXPECT_NE(Sgl::Component::GetHtmlNodeLabel_DOTfile(0, 0, "D<I>&\"{|}", "", 0)
                .find(">D&lt;I&gt;&amp;&quot;\\{\\|\\}<"),
            std::string::npos);
  EXPECT_TRUE(b.UsePorts_DOTfile());
  // The colour follows the output line, so edges leaving the same block can be told apart. A line
  // number beyond the block's outputs still gives a usable colour.
  EXPECT_EQ(b.GetComponentEdgeParams_DOTfile(0), "[color=royalblue2]");
  EXPECT_EQ(b.GetComponentEdgeParams_DOTfile(1), "[color=red]");
  EXPECT_EQ(b.GetComponentEdgeParams_DOTfile(9), "[color=royalblue2]");
  EXPECT_EQ(Sgl::DOT_colors[2], "green3");

  Sgl::u::Splitter real(3), cplx(true, 2);
  // The calls go through a Component reference, so virtual dispatch has to reach the splitter's
  // own versions: it is drawn as a point and has no ports to attach edges to.
  Sgl::Component& as_component = real;
  EXPECT_FALSE(as_component.UsePorts_DOTfile());
  EXPECT_EQ(as_component.GetComponentNodeParams_DOTfile("  "), "[shape=point]");
  EXPECT_EQ(as_component.GetComponentNodeParams_DOTfile(), "[shape=point]");
  EXPECT_EQ(as_component.GetComponentEdgeParams_DOTfile(2), "[color=green3]");
  EXPECT_EQ(as_component.GetComponentEdgeParams_DOTfile(Sgl::FO_TheOnlyOutput), "[color=black]");
  Sgl::Component& complex_component = cplx;
  EXPECT_EQ(complex_component.GetComponentEdgeParams_DOTfile(3), "[color=red]");
}

}  // namespace
