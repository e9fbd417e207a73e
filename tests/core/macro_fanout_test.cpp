// Macro boundary lines with several receivers: inner blocks, the macro's own outputs, other
// macros' boundaries and outside receivers, connected in every order, each get every sample, and
// nothing the connections made outlives the diagram.
#include "macro_test_util.h"

#include <algorithm>
#include <functional>
#include <numeric>

using Sgl::Clock;
using namespace sgltest;

namespace {

// A macro whose one input line is free for the test to wire: `sinks` inner receivers without
// outputs, and optionally a nested macro of the same kind built inside its construction.
class WiredMacro : public Sgl::Macro {
 public:
  // The nested macro is built with nested_sinks 0, which ends the recursion, and with outs 0, so
  // ToOwnOutput belongs to the outer macro alone.
  WiredMacro(const std::string& n, unsigned sinks, unsigned nested_sinks = 0, unsigned outs = 1)
      : Sgl::Macro(n, 1, outs) {
    // Everything created between this call and MacroInitFinished is built as the inside of the
    // macro, the nested macro included.
    MacroInitStarted();
    for (unsigned k = 0; k < sinks; ++k)
      inner.push_back(std::make_unique<TestBlock>(n + ".x" + std::to_string(k), 1));
    if (nested_sinks > 0) nested = std::make_unique<WiredMacro>(n + ".N", nested_sinks, 0, 0);
    MacroInitFinished();
  }
  // The caller must keep k below the number of sinks; the index is not checked.
  bool ToInner(unsigned k) { return MacroInput("in1") >> inner[k]->Input("in"); }
  bool ToOwnOutput() { return MacroInput("in1") >> MacroOutput("ou1"); }
  // Requires a macro built with nested_sinks above zero, since nested is null otherwise.
  bool ToNested() { return MacroInput("in1") >> nested->Input("in1"); }
  Sgl::u::Copy_ptr In() { return MacroInput_block; }

  // As members, the inner blocks and the nested macro are destroyed before the Macro base, so they
  // leave while its boundaries still exist.
  std::vector<std::unique_ptr<TestBlock>> inner;
  std::unique_ptr<WiredMacro> nested;
};

// One diagram: what it owns, the connections to make (in a chosen order), and every receiver.
struct Diagram {
  // Each entry makes one connection and returns whether it succeeded. The test permutes the
  // indices of this list, so an entry must work whatever has been connected before it.
  std::vector<std::function<bool()>> ops;
  // Borrowed pointers; the blocks belong to Owned or to a macro in it and must not be used after
  // the teardown.
  std::vector<TestBlock*> receivers;
  std::vector<std::function<void()>> teardown;  // one step per owned object
};

struct FanCase {
  const char* name;
  // Creates the objects and records the connections without making any, because the order is
  // chosen afterwards. It must add the same operations in the same order each time, since one
  // index list serves all passes.
  std::function<void(Diagram&, Sgl::Clock_ptr)> build;
};
void PrintTo(const FanCase& c, std::ostream* os) { *os << c.name; }

// The objects of a case, kept alive for the duration of one connection order.
struct Owned {
  // Objects are held by pointer, so the raw pointers captured in the operations stay valid while
  // the vectors grow.
  std::vector<std::unique_ptr<TestSource>> sources;
  std::vector<std::unique_ptr<TestBlock>> blocks;
  std::vector<std::unique_ptr<WiredMacro>> macros;
  TestSource* Source(Sgl::Clock_ptr m) {
    sources.push_back(std::make_unique<TestSource>("src", m));
    return sources.back().get();
  }
  TestBlock* Block(const std::string& n) {
    blocks.push_back(std::make_unique<TestBlock>(n, 1));
    return blocks.back().get();
  }
  WiredMacro* Macro(const std::string& n, unsigned sinks, unsigned nested_sinks = 0) {
    macros.push_back(std::make_unique<WiredMacro>(n, sinks, nested_sinks));
    return macros.back().get();
  }
};

// The case functions receive a diagram and a clock but no owner, so they reach the objects through
// this pointer. It must be set before build is called.
Owned* owned = nullptr;  // the case being run

void AddInner(Diagram& d, WiredMacro* m) {
  for (unsigned k = 0; k < m->inner.size(); ++k) {
    // m and k are captured by value, because the operation runs long after this loop has ended.
    d.ops.push_back([m, k] { return m->ToInner(k); });
    d.receivers.push_back(m->inner[k].get());
  }
}

// A case with n operations runs n! times, so each added connection multiplies the run time; at
// least four are needed to reach the minimum of 24 runs.
const FanCase kCases[] = {
    {"LineFeedsInnerBlockAndOwnOutput",
     [](Diagram& d, Sgl::Clock_ptr m) {
       // One input line ends up with four receivers: the inner block directly, and three outside
       // blocks that share the macro's own output. The six operations give 720 orders.
       WiredMacro* M = owned->Macro("M", 1);
       TestSource* src = owned->Source(m);
       AddInner(d, M);
       d.ops.push_back([M] { return M->ToOwnOutput(); });
       d.ops.push_back([src, M] { return src->Output("out") >> M->Input("in1"); });
       for (int k = 0; k < 3; ++k) {
         TestBlock* r = owned->Block("r" + std::to_string(k));
         d.ops.push_back([M, r] { return M->Output("ou1") >> r->Input("in"); });
         d.receivers.push_back(r);
       }
     }},
    {"PassThroughIntoFanOutMacro",
     [](Diagram& d, Sgl::Clock_ptr m) {
       // A has no inner blocks and merely passes its line on. Its output feeds the boundary of B,
       // which fans out again, and the plain block c, so one sample must reach B.x0, B.x1 and c.
       WiredMacro* A = owned->Macro("A", 0);
       WiredMacro* B = owned->Macro("B", 2);
       TestSource* src = owned->Source(m);
       TestBlock* c = owned->Block("c");
       AddInner(d, B);
       d.ops.push_back([A] { return A->ToOwnOutput(); });
       d.ops.push_back([A, B] { return A->Output("ou1") >> B->Input("in1"); });
       d.ops.push_back([A, c] { return A->Output("ou1") >> c->Input("in"); });
       d.ops.push_back([src, A] { return src->Output("out") >> A->Input("in1"); });
       d.receivers.push_back(c);
     }},
    {"NestedMacroAndInnerBlock",
     [](Diagram& d, Sgl::Clock_ptr m) {
       // The input of O leads to its own block and to the boundary of the nested macro, which
       // leads to another block. Four operations make this the smallest case, with 24 orders.
       WiredMacro* O = owned->Macro("O", 1, 1);
       TestSource* src = owned->Source(m);
       AddInner(d, O);
       AddInner(d, O->nested.get());
       d.ops.push_back([O] { return O->ToNested(); });
       d.ops.push_back([src, O] { return src->Output("out") >> O->Input("in1"); });
     }},
    {"NestedFanOutAndOwnOutputs",
     [](Diagram& d, Sgl::Clock_ptr m) {
       // The largest case: seven operations, 5040 orders. Three kinds of receivers share the line
       // of O, namely its inner block, a nested boundary with two blocks and the macro's own
       // output.
       WiredMacro* O = owned->Macro("O", 1, 2);
       TestSource* src = owned->Source(m);
       TestBlock* r = owned->Block("r");
       AddInner(d, O);
       AddInner(d, O->nested.get());
       d.ops.push_back([O] { return O->ToNested(); });
       d.ops.push_back([O] { return O->ToOwnOutput(); });
       d.ops.push_back([O, r] { return O->Output("ou1") >> r->Input("in"); });
       d.ops.push_back([src, O] { return src->Output("out") >> O->Input("in1"); });
       d.receivers.push_back(r);
     }},
    {"LineFansOutToInnerBlocksAndOutsideReceivers",
     [](Diagram& d, Sgl::Clock_ptr m) {
       WiredMacro* M = owned->Macro("M", 3);
       TestSource* src = owned->Source(m);
       TestBlock* direct = owned->Block("direct");
       AddInner(d, M);
       d.ops.push_back([src, M] { return src->Output("out") >> M->Input("in1"); });
       // The producer also feeds a receiver of its own outside the macro.
       d.ops.push_back([src, direct] { return src->Output("out") >> direct->Input("in"); });
       d.receivers.push_back(direct);
     }},
    {"TwoMacrosOnOneProducer",
     [](Diagram& d, Sgl::Clock_ptr m) {
       // Two boundaries share one source output, and one of them fans out inside as well, so
       // splitting at the source has to stay apart from splitting behind M1.
       WiredMacro* M1 = owned->Macro("M1", 2);
       WiredMacro* M2 = owned->Macro("M2", 1);
       TestSource* src = owned->Source(m);
       AddInner(d, M1);
       AddInner(d, M2);
       d.ops.push_back([src, M1] { return src->Output("out") >> M1->Input("in1"); });
       d.ops.push_back([src, M2] { return src->Output("out") >> M2->Input("in1"); });
     }},
};

class MacroFanOut : public CoreTest, public ::testing::WithParamInterface<FanCase> {};

// Every order of the connections, each torn down in one of three orders.
TEST_P(MacroFanOut, EveryReceiverGetsEverySampleInEveryOrder) {
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  int run = 0;
  // Stays empty until the first build shows how many operations there are; from then on it carries
  // the permutation from pass to pass.
  std::vector<size_t> order;
  bool more = true;
  while (more) {
    // Every pass builds a new diagram, because connections are made once and torn down completely.
    Sgl::Clock_ptr m = Clock::CreateMasterClock();
    Owned objects;
    owned = &objects;
    Diagram d;
    GetParam().build(d, m);
    if (order.empty()) {
      order.resize(d.ops.size());
      // Starts from the sorted order 0, 1, 2 and so on. next_permutation reaches all orders just
      // when it begins with the smallest one.
      std::iota(order.begin(), order.end(), 0);
    }
    std::string trace;
    for (size_t op : order) {
      // The index is added before the connection is tried, so the last number in a failure message
      // is the operation that failed.
      trace += std::to_string(op) + " ";
      ASSERT_TRUE(d.ops[op]()) << "order " << trace << capture.Dump();
    }
    ASSERT_EQ(Clock::Execute(m, 5), 0u);
    for (TestBlock* r : d.receivers) {
      // Exactly five: fewer means a receiver was left out, more means that it is reached along two
      // paths.
      ASSERT_EQ(r->sets.size(), 5u) << r->GetName() << " order " << trace;
      ASSERT_EQ(r->Connected(), 1u) << r->GetName() << " order " << trace;
    }
    ASSERT_EQ(capture.ErrorCount(), 0u) << "order " << trace << capture.Dump();
    // Each connection order gets one teardown, not all three; the remainder rotates them so that
    // successive orders are destroyed differently.
    switch (run % 3) {
      case 0:  // producers first, then macros, then outside receivers
        objects.sources.clear();
        objects.macros.clear();
        objects.blocks.clear();
        break;
      case 1:  // macros first
        objects.macros.clear();
        objects.blocks.clear();
        objects.sources.clear();
        break;
      default:  // receivers first
        // Outside blocks go first, then the macros from the last made to the first, and the
        // sources while nobody listens any more.
        objects.blocks.clear();
        while (!objects.macros.empty()) objects.macros.pop_back();
        objects.sources.clear();
        break;
    }
    // Automatic splitters are components too, though no list here owns them. A count above the
    // start would reveal one that was left behind.
    ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start) << "order " << trace;
    ASSERT_EQ(capture.ErrorCount(), 0u) << "order " << trace << capture.Dump();
    // The clocks are released in every pass; otherwise thousands of orders would pile up master
    // clocks.
    Clock::FreeClocks();
    ++run;
    // Returns false once the order has wrapped round to the sorted one, which ends the loop after
    // each order has run once.
    more = std::next_permutation(order.begin(), order.end());
  }
  owned = nullptr;
  // Guards against a loop that ends early: the smallest case has 4! = 24 orders.
  EXPECT_GE(run, 24);
}

INSTANTIATE_TEST_SUITE_P(Core, MacroFanOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FanCase>& info) {
                           return info.param.name;
                         });

// Connecting without splitting never replaces a receiver silently: it refuses, naming the
// receiver the line already feeds.
struct DirectCase {
  const char* name;
  bool receiver_behind_splitter;  // the downstream macro fans out to two inner blocks
  const char* error;
};
void PrintTo(const DirectCase& c, std::ostream* os) { *os << c.name; }

class MacroDirect : public CoreTest, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(MacroDirect, RefusesInsteadOfReplacing) {
  const DirectCase& c = GetParam();
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  {
    TestSource src("src", m);
    TestBlock other("c", 1);
    // With the splitter case A is a pure pass-through. In the other case it has one inner block,
    // which takes the line before the output does.
    WiredMacro A("A", c.receiver_behind_splitter ? 0 : 1);
    WiredMacro B("B", 2);
    std::vector<TestBlock*> fed;
    if (c.receiver_behind_splitter) {
      EXPECT_TRUE(A.ToOwnOutput());
      EXPECT_TRUE(B.ToInner(0));
      EXPECT_TRUE(B.ToInner(1));
      // The boundary of B already fans out to two blocks, so what the output of A really feeds is
      // a splitter, and the error names that splitter instead of a block.
      EXPECT_TRUE(A.Output("ou1") >> B.Input("in1"));
      fed = {B.inner[0].get(), B.inner[1].get()};
    } else {
      EXPECT_TRUE(A.ToInner(0));
      // The output boundary has nothing behind it yet, but the line it continues already feeds x0
      // higher up. The refusal therefore names A<Input> as the occupied output.
      EXPECT_TRUE(A.ToOwnOutput());
      fed = {A.inner[0].get()};
    }
    capture.clear();
    EXPECT_FALSE(DirectConnect::Connect(A.Output("ou1"), other.Input("in")));
    // The whole log is compared, so the refusal must produce this single error and nothing else.
    EXPECT_EQ(capture.Dump(), std::string("E|Sgl::Component::SetOutput|") + c.error + "\n");
    // The source joins after the refusal. The five samples below then show that the failed attempt
    // left the existing connections intact.
    EXPECT_TRUE(src.Output("out") >> A.Input("in1"));
    EXPECT_EQ(Clock::Execute(m, 5), 0u);
    for (TestBlock* t : fed) EXPECT_EQ(t->sets.size(), 5u) << t->GetName();
    EXPECT_EQ(other.sets.size(), 0u);
    // No samples alone would not be enough: a half-made connection would still count as connected
    // and block a later producer.
    EXPECT_EQ(other.Connected(), 0u);
  }
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start);
}

INSTANTIATE_TEST_SUITE_P(
    Core, MacroDirect,
    ::testing::Values(
        DirectCase{
            "EndOfChainFeedsSplitter", true,
            "Can't connect output (A<Output>:0) to input (c:0). Output (A<Output>:0) is already "
            "connected to (Splitter:0)."},
        DirectCase{
            "LineAboveFeedsInnerBlock", false,
            "Can't connect output (A<Output>:0) to input (c:0). Output (A<Input>:0) is already "
            "connected to (A.x0:0)."}),
    [](const ::testing::TestParamInfo<DirectCase>& info) { return info.param.name; });

// A long chain of pass-through macros, wired from the far end, ending in a fan-out: the walks
// along the copy records reach both ends.
TEST_F(CoreTest, LongBoundaryChainsResolve) {
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  {
    std::vector<std::unique_ptr<WiredMacro>> chain;
    for (int k = 0; k < 40; ++k)
      chain.push_back(std::make_unique<WiredMacro>("P" + std::to_string(k), 0));
    TestBlock a("a", 1), b("b", 1);
    TestSource src("src", m);
    EXPECT_TRUE(chain.back()->Output("ou1") >> a.Input("in"));
    // The second receiver forces a splitter at the far end, before any producer or even the last
    // macro's own line is connected.
    EXPECT_TRUE(chain.back()->Output("ou1") >> b.Input("in"));
    // Each round joins the macro's input to its output and then links it to the macro before it.
    // The chain grows towards the source, and the fan-out has to be found again through an ever
    // longer row of boundaries.
    for (int k = 39; k >= 0; --k) {
      EXPECT_TRUE(chain[k]->ToOwnOutput());
      if (k > 0) {
        EXPECT_TRUE(chain[k - 1]->Output("ou1") >> chain[k]->Input("in1"));
      }
    }
    EXPECT_TRUE(src.Output("out") >> chain.front()->Input("in1"));
    EXPECT_EQ(Clock::Execute(m, 5), 0u);
    EXPECT_EQ(a.sets.size(), 5u);
    EXPECT_EQ(b.sets.size(), 5u);
    // Eighty boundaries, the blocks a and b, the source and the splitter make 84. A splitter made
    // anew at some boundary along the way would raise the count.
    EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start + 84);  // one splitter
    EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
  }
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start);
}

}  // namespace

namespace {

// A producer that feeds a macro and a receiver of its own: when it goes, the macro keeps its
// splitter for the next producer, and the outside receiver is free again.
TEST_F(CoreTest, OutsideReceiverNeverJoinsTheBoundarySplitter) {
  const int64_t start = Sgl::Component::GetNoOfComponentsInTable();
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  {
    WiredMacro M("M", 2);
    TestBlock y("y", 1);
    EXPECT_TRUE(M.ToInner(0));
    // The second inner block gives the boundary a splitter that belongs to the macro and exists
    // before any producer does.
    EXPECT_TRUE(M.ToInner(1));
    auto first = std::make_unique<TestSource>("first", m);
    EXPECT_TRUE(first->Output("out") >> M.Input("in1"));
    // y shares the output of the first producer with the macro. If it were hung on the macro's
    // splitter, it would stay connected after that producer is gone, and the next check would
    // fail.
    EXPECT_TRUE(first->Output("out") >> y.Input("in"));
    first.reset();
    EXPECT_EQ(y.Connected(), 0u);
    // Two producers, so that y and the macro are fed separately; the connection to y would be
    // refused if it still counted as fed.
    TestSource again("again", m), other("other", m);
    EXPECT_TRUE(again.Output("out") >> M.Input("in1"));
    EXPECT_TRUE(other.Output("out") >> y.Input("in"));
    EXPECT_EQ(Clock::Execute(m, 3), 0u);
    EXPECT_EQ(M.inner[0]->sets.size(), 3u);
    // Both inner blocks were never reconnected, so their three samples show that the macro's
    // fan-out survived the change of producer.
    EXPECT_EQ(M.inner[1]->sets.size(), 3u);
    EXPECT_EQ(y.sets.size(), 3u);
    EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
  }
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), start);
}

}  // namespace

namespace {

// Which macro input leads to each inner receiver, also behind splitters of nested boundaries.
TEST_F(CoreTest, MacroInputNumbersBehindNestedSplitters) {
  // The nested boundary is joined to O either after its own fan-out exists or before, so the
  // lookup meets splitters made in both orders.
  for (bool nested_first : {true, false}) {
    // There is no clock and no source here: the input numbers must follow from the wiring alone.
    WiredMacro O("O", 1, 2);
    TestBlock r("r", 1);
    if (nested_first) {
      EXPECT_TRUE(O.ToNested());
      EXPECT_TRUE(O.nested->ToInner(0));
      EXPECT_TRUE(O.nested->ToInner(1));
    }
    EXPECT_TRUE(O.ToInner(0));
    EXPECT_TRUE(O.ToOwnOutput());
    EXPECT_TRUE(O.Output("ou1") >> r.Input("in"));
    if (!nested_first) {
      EXPECT_TRUE(O.nested->ToInner(0));
      EXPECT_TRUE(O.nested->ToInner(1));
      EXPECT_TRUE(O.ToNested());
    }
    // Input 0 of O must be found for its own block and, across the nested boundary and its
    // fan-out, for both nested blocks.
    for (TestBlock* t : {O.inner[0].get(), O.nested->inner[0].get(), O.nested->inner[1].get()})
      EXPECT_EQ(O.GetMacroInputNo(t, 0), 0u) << t->GetName() << " nested first " << nested_first;
    EXPECT_EQ(O.nested->GetMacroInputNo(O.nested->inner[1].get(), 0), 0u);
    // The block of O is not reached from the nested macro's input, and the answer for that is the
    // largest 32-bit value, not 0, which is a valid input number.
    EXPECT_EQ(O.nested->GetMacroInputNo(O.inner[0].get(), 0), 0xFFFFFFFFu);
    EXPECT_EQ(capture.ErrorCount(), 0u) << capture.Dump();
  }
}

}  // namespace
