// The listings and the input check: exact texts and padding on a small diagram.
#include "macro_test_util.h"

#include <sstream>

using Sgl::Clock;
using namespace sgltest;

namespace {

// Addresses differ from run to run, so the expected texts are built with the same stream
// formatting of a pointer.
std::string Addr(const void* p) {
  std::ostringstream s;
  s << p;
  return s.str();
}
// A derived pointer prefers this overload to the const void* one and is converted to its Component
// part first. With several bases that part can lie at another address than the object itself, and
// the listing prints the Component's.
std::string Addr(Sgl::Component_ptr c) { return Addr(static_cast<const void*>(c)); }

// A block that is also a source, with one input line and no output line.
class Hybrid : public Sgl::Block, public Sgl::Source {
 public:
  Hybrid() {
    SetName("H");
    SetNoOfInputs(1, false);
    DefineInput("in", 0);
  }
};

// src -> A.in1 and C (through an automatic splitter), A -> B; A.in2 and H unconnected; s2 on a
// derived clock -> K.in2 with K.in1 constant; a macro whose input nothing feeds.
class ListingTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    m = Clock::CreateMasterClock();
    h = Clock::GetClock(m, 1, 2);
    // The order of creation fixes the numbers in the listings: src is 1 and K is 7, and the macro
    // adds its two boundaries and its inner block as 8 to 10.
    src = std::make_unique<TestSource>("src", m);
    a = std::make_unique<TestBlock>("A", 2, 1);
    b = std::make_unique<TestBlock>("B", 1);
    c = std::make_unique<TestBlock>("C", 1);
    hy = std::make_unique<Hybrid>();
    s2 = std::make_unique<TestSource>("s2", h);
    k = std::make_unique<TestBlock>("K", 2);
    mac = std::make_unique<TestMacro>("M");
    src->Output("out") >> a->Input("in1");
    // The second receiver on this output brings in the splitter, which is registered last and so
    // becomes number 11. The new receiver C takes its output 0 and the earlier receiver A its
    // output 1.
    src->Output("out") >> c->Input("in");
    a->Output("out") >> b->Input("in");
    k->SetConstInput("in1", 5);
    s2->Output("out") >> k->Input("in2");
    // Nothing in the fixture owns the splitter; it is found as the receiver now standing in the
    // output table of src.
    splitter = Peek::Outs(src.get())[0];
    // Drops whatever the wiring logged, so each test compares its own output alone.
    capture.clear();
  }
  void TearDown() override {
    // The macro goes before the base class tears down, whereas the other members live until the
    // fixture itself is destroyed.
    mac.reset();
    CoreTest::TearDown();
  }
  Sgl::Clock_ptr m = nullptr, h = nullptr;
  std::unique_ptr<TestSource> src, s2;
  std::unique_ptr<TestBlock> a, b, c, k;
  std::unique_ptr<Hybrid> hy;
  std::unique_ptr<TestMacro> mac;
  Sgl::Component_ptr splitter = nullptr;
};

TEST_F(ListingTest, ListOfAllComponents) {
  Sgl::Component::ListOfAllComponents(true);
  const std::string M = Addr(m) + "; Master Clock index = 0";
  const std::string H = Addr(h) + "; Master Clock index = 0";
  // The text for a line without a clock: a null address and an unknown master index.
  const std::string none = "0; Master Clock index = ?";
  // An unconnected output points at the dummy block instead of null, so its address and its name
  // "Noname block" appear in the listing.
  const std::string dummy = Addr(Peek::Dummy());
  Sgl::Component_ptr in = mac->In(), out = mac->Out(), inner = mac->inner.get();
  const std::string expected =
      "I|  Number of components|11\n"
      "I|  1:  >>source(outputs=1)|src\n"
      "I|    OutputClocks[0]| = " +
      M +
      "\n"
      "I|out  0 ==>  <" +
      Addr(splitter) +
      ">[  0]|Splitter\n"
      "I|  2:  >>block(inputs=2,outputs=1)|A\n"
      "I|    InputClocks[0]|<" +
      Addr(a.get()) + "> = " + M +
      "\n"
      "I|out  0 ==>  <" +
      Addr(b.get()) +
      ">[  0]|B\n"
      "I|  3:  >>block(inputs=1,outputs=0)|B\n"
      "I|    InputClocks[0]|<" +
      Addr(b.get()) + "> = " + M +
      "\n"
      "I|  4:  >>block(inputs=1,outputs=0)|C\n"
      "I|    InputClocks[0]|<" +
      Addr(c.get()) + "> = " + M +
      "\n"
      "I|  5:  >>mixed(inputs=1,outputs=0)|H\n"
      "I|    InputClocks[0]| = " +
      none +
      "\n"
      "I|    OutputClocks[0]|undefined (NoOfOutputs == 0)!\n"
      "I|  6:  >>source(outputs=1)|s2\n"
      "I|    OutputClocks[0]| = " +
      H +
      "\n"
      "I|out  0 ==>  <" +
      Addr(k.get()) +
      ">[  1]|K\n"
      "I|  7:  >>block(inputs=2,outputs=0)|K\n"
      "I|    InputClocks[0]|<" +
      Addr(k.get()) + "> = " + none +
      "\n"
      "I|  8:  >>copy(inputs=1,outputs=1)|M<Input>\n"
      "I|    InputClocks[0]|<" +
      Addr(in) + "> = " + none +
      "\n"
      "I|out  0 ==>  <" +
      Addr(inner) +
      ">[  0]|M.inner\n"
      "I|  9:  >>copy(inputs=1,outputs=1)|M<Output>\n"
      "I|    InputClocks[0]|<" +
      Addr(out) + "> = " + none +
      "\n"
      "I|out  0 ==>  <" +
      dummy +
      ">[  0]|Noname block\n"
      "I| 10:  >>block(inputs=1,outputs=1)|M.inner\n"
      "I|    InputClocks[0]|<" +
      Addr(inner) + "> = " + none +
      "\n"
      "I|out  0 ==>  <" +
      dummy +
      ">[  0]|Noname block\n"
      "I| 11:  >>auto(inputs=1,outputs=2)|Splitter\n"
      "I|    InputClocks[0]|<" +
      Addr(splitter) + "> = " + M +
      "\n"
      "I|out  0 ==>  <" +
      Addr(c.get()) +
      ">[  0]|C\n"
      "I|out  1 ==>  <" +
      Addr(a.get()) +
      ">[  0]|A\n"
      "I||\n";
  EXPECT_EQ(capture.Dump(), expected);
}

TEST_F(ListingTest, CheckInputsOfAllComponents) {
  // A fill character stays set on a stream. With '#' in the log, a listing that relied on the
  // log's fill would print "#1" where "01" is expected, and one that changed it would fail the
  // comparison below.
  Sgl::log << std::setfill('#');
  Sgl::Component::CheckInputsOfAllComponents();
  // The last of the four lines is logged as an error. Together with the line about the input,
  // every faulty block therefore adds two to the error count.
  auto mismatch = [](const std::string& n, int inputs, int connected) {
    return "I|  >>block (" + n +
           "): NoOfInputsConnected + InitialNoOfInputsProcessed != NoOfInputs|\n"
           "I|    NoOfInputs = " +
           std::to_string(inputs) +
           "|\n"
           "I|    NoOfInputsConnected = " +
           std::to_string(connected) +
           "|\n"
           "E|    InitialNoOfInputsProcessed = 0|\n";
  };
  // Blocks are reported in registry order. K is absent, since a constant counts as a connected
  // input. M.inner has a connection, but it ends at a boundary nobody feeds, so it is reported
  // with a text of its own.
  const std::string expected =
      "I|Sgl::Component::CheckInputsOfAllComponents|Start\n" + mismatch("A", 2, 1) +
      "E|   Block >>A<< input 01 UNCONNECTED|\n" + mismatch("H", 1, 0) +
      "E|   Block >>H<< input 00 UNCONNECTED|\n" + mismatch("M<Input>", 1, 0) +
      "E|   Block >>M<Input><< input 00 UNCONNECTED|\n" + mismatch("M.inner", 1, 0) +
      "E|   Block >>M.inner<< input 00 connected only to Sgl::u::Copy >>M<Input><< input 00|\n"
      "I|  Number of checked components|11 (2 copy blocks & 1 autosplitters)\n"
      "I||\n"
      "I|Sgl::Component::CheckInputsOfAllComponents|End\n";
  EXPECT_EQ(capture.Dump(), expected);
  // The listing pads with its own fill character and leaves the log's alone.
  EXPECT_EQ(Sgl::log.fill(), '#');
  Sgl::log << std::setfill(' ');
  // Once the macro input is fed, its inside is connected as well.
  src->Output("out") >> mac->Input("in");
  capture.clear();
  Sgl::Component::CheckInputsOfAllComponents();
  // Feeding the boundary must clear both reports, although nothing about M.inner's own connection
  // was changed.
  EXPECT_EQ(capture.Dump().find("M<Input>"), std::string::npos) << capture.Dump();
  EXPECT_EQ(capture.Dump().find("M.inner"), std::string::npos) << capture.Dump();
  // Two errors each for A and H. Before the macro was fed there were eight.
  EXPECT_EQ(capture.ErrorCount(), 4u) << capture.Dump();  // A and H as before
}

TEST_F(ListingTest, ClockListings) {
  Sgl::Component::ListComponents();
  // The plain list starts with the dummy block, which the numbered listing leaves out.
  EXPECT_EQ(
      capture.Dump(),
      "I|Noname "
      "block|\nI|src|\nI|A|\nI|B|\nI|C|\nI|H|\nI|s2|\nI|K|\nI|M<Input>|\nI|M<Output>|\nI|M.inner|\n"
      "I|Splitter|\n");
  // Within a clock the sources come before the blocks, and each group keeps the registry order,
  // which puts the splitter at the end.
  const std::string on_m =
      "I|  >>source|src\nI|  >>block|A\nI|  >>block|B\nI|  >>block|C\nI|  >>block|Splitter\n";
  const std::string on_h = "I|  >>source|s2\nI|  >>block|K\n";  // K's first line is constant
  // Clocks arrive through connections, so a macro that nothing feeds has none at its boundaries or
  // inside.
  const std::string on_none = "I|  >>block|M<Input>\nI|  >>block|M<Output>\nI|  >>block|M.inner\n";
  capture.clear();
  // Without an argument every domain is listed, with an empty line after each clock, followed by
  // the components that have no clock.
  Clock::ListComponents();
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::Clock::ListComponents|Starting ...\n"
            "I|Sgl::Clock::ListComponents|Master clock (index = 0) / Number of Master clocks 1\n" +
                on_m + "I||\n" + on_h + "I||\n" +
                "I|Sgl::Clock::ListComponents|Master clock >>NULL<<\n" + on_none +
                "I|Sgl::Clock::ListComponents|End\nI||\n");
  capture.clear();
  // For one master the derived clock's components follow directly, without empty lines and without
  // the group that has no clock.
  Clock::ListComponents(m);
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::Clock::ListComponents|Starting ...\n"
            "I|Sgl::Clock::ListComponents|List for master clock with index: 0\n" +
                on_m + on_h + "I|Sgl::Clock::ListComponents|End\nI||\n");
  // Not a master clock: a derived clock, null, a released one.
  for (Sgl::Clock_ptr given : {h, static_cast<Sgl::Clock_ptr>(nullptr)}) {
    capture.clear();
    Clock::ListComponents(given);
    EXPECT_EQ(capture.Dump(),
              "I|Sgl::Clock::ListComponents|Starting ...\n"
              "I|>> WARNING|Given Clock does not exists\n"
              "I|Sgl::Clock::ListComponents|End\nI||\n");
  }
  // After the clocks are released nothing of them is read.
  Sgl::Clock_ptr released = m;
  Clock::FreeClocks();
  capture.clear();
  Clock::ListComponents(released);
  EXPECT_TRUE(capture.Has(">> WARNING", "Given Clock does not exists"));
  capture.clear();
  Clock::ListOfAllComponents(false);
  const auto& lines = capture.lines();
  // An ASSERT, because the lines below index the first four entries and count back from the end.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].source + "|" + lines[0].message,
            "Sgl::Clock::ListOfAllComponents|Starting ...");
  EXPECT_EQ(lines[2].source + "|" + lines[2].message, "  1:  >>source(outputs=1)|src");
  // The component still holds the old address, which is printed as a number. The master index
  // would have to be read from the clock, so a note takes its place.
  EXPECT_EQ(lines[3].message, " = " + Addr(released) + "; Master Clock index = ? (clock released)");
  EXPECT_EQ(lines[lines.size() - 2].source, "Sgl::Clock::ListOfAllComponents");
  EXPECT_EQ(lines[lines.size() - 2].message, "End");
  EXPECT_EQ(lines.back().source + lines.back().message, "");
}

// This uses the base fixture, so no diagram exists and the dummy is the one component left. It is
// not counted, and the first two listings then also omit their closing empty line.
TEST_F(CoreTest, ListingsOfAnEmptyRegistry) {
  Sgl::Component::ListOfAllComponents(true);
  EXPECT_EQ(capture.Dump(), "I|  Number of components|0\n");
  capture.clear();
  Sgl::Component::CheckInputsOfAllComponents();
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::Component::CheckInputsOfAllComponents|Start\n"
            "I|  Number of checked components|0 (0 copy blocks & 0 autosplitters)\n"
            "I|Sgl::Component::CheckInputsOfAllComponents|End\n");
  capture.clear();
  Clock::ListComponents();
  EXPECT_EQ(capture.Dump(),
            "I|Sgl::Clock::ListComponents|Starting ...\nI|Sgl::Clock::ListComponents|End\nI||\n");
}

}  // namespace
