// Macros in DOT files: the drawing modes, the opened-up drawing, automatic splitters beside
// them, and diagrams the walk must finish on.
#include "dot_test_util.h"

using sgltest::ChainMacro;
using sgltest::Normalised;
using sgltest::ReadFile;
using sgltest::TestBlock;

namespace {

// Makes a macro input line constant the way a constant input is stored (the boundary blocks
// themselves refuse SetConstInput).
struct ConstantPoke : Sgl::Block {
  // ConstantPoke declares none of these members; naming them through the derived class is what
  // grants access to protected ones. The resulting member pointers belong to the base class, so
  // they can be applied to any Sgl::Block_ptr, not just to a ConstantPoke.
  static void Set(Sgl::Block_ptr b, unsigned line, Sgl::Float value) {
    (b->*(&ConstantPoke::IsUsingConstants)) = true;
    std::vector<bool>& constant = b->*(&ConstantPoke::IsConstantInput);
    std::vector<Sgl::Float>& values = b->*(&ConstantPoke::ConstantInputValues);
    // Both vectors are brought to the number of input lines first, because at() below throws for
    // an index beyond the end. Flags and values already set for other lines survive the resize.
    constant.resize(b->GetNoOfInputs(), false);
    values.resize(b->GetNoOfInputs(), 0.0f);
    constant.at(line) = true;
    values.at(line) = value;
  }
};

class DotMacros : public sgltest::DiagramTest {
 protected:
  // With `drawn` left null the whole scheme is exported; a macro given there is opened up instead.
  // The returned text spells macro nodes as macro_0xADDR, so it can be compared between runs. The
  // file on disk keeps the real addresses, which matters to tests that read it back through
  // GraphvizEdges.
  std::string Export(Sgl::Clock_ptr clock, const std::string& file,
                     Sgl::Macro_ptr drawn = nullptr) {
    Sgl::Clock::SchemeToDOTfile(clock, file, drawn);
    return Normalised(ReadFile(file));
  }
  // Component names are built from a type word and a registry index, not from an address, so they
  // can be searched for in the normalised text as they stand.
  static std::string Name(Sgl::Component& c) { return c.GetComponentName_DOTfile(); }
};

// source -> macro M (two blocks inside) -> sink.
struct Diagram {
  // The joins are checked with EXPECT because the ASSERT macros contain a return statement that a
  // constructor does not allow. A failed join therefore shows up as a failure, but the test body
  // still runs.
  explicit Diagram(Sgl::Clock_ptr clock) : source(clock, 1, {}), macro("M", 2), sink(1) {
    EXPECT_TRUE(source.Output("out1") >> macro.Input("in1"));
    EXPECT_TRUE(macro.Output("ou1") >> sink.Input("in1"));
  }
  sgltest::PlaybackSource source;
  ChainMacro macro;
  sgltest::RecordingSink sink;
};

TEST_F(DotMacros, WrappedMacroIsOneNodeWithItsPortsInEitherWrapMode) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Diagram d(master);
  // No mode is set before this export, so comparing it with the DOT_macro_as_component text also
  // pins what a new macro does by default.
  const std::string wrap = Export(master, "wrap.dot");
  d.macro.SetDOTmode(Sgl::e::DOTmode::DOT_macro_as_component);
  EXPECT_EQ(Export(master, "as_component.dot"), wrap);
  const std::string source = Name(d.source), sink = Name(d.sink);
  // The node is matched as one piece with its outgoing edge and the empty lines behind it, which
  // fixes the order of writing too. The incoming edge is written with the source and is therefore
  // searched for separately.
  const std::string node =
      "  macro_0xADDR [label=<<TABLE BORDER=\"3\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n"
      "    <TR><TD COLSPAN=\"1\" PORT=\"in1\"><FONT POINT-SIZE=\"8.0\">in1</FONT></TD></TR>\n"
      "    <TR><TD COLSPAN=\"1\">M</TD></TR>\n"
      "    <TR><TD COLSPAN=\"1\" PORT=\"out1\"><FONT POINT-SIZE=\"8.0\">out1</FONT></TD></TR>\n"
      "    </TABLE>>, shape=plain, color=blue];\n"
      "    macro_0xADDR:out1 -> " +
      sink + ":in1;\n\n\n";
  EXPECT_NE(wrap.find(node), std::string::npos) << wrap;
  EXPECT_NE(wrap.find("    " + source + ":out1 -> macro_0xADDR:in1;\n"), std::string::npos) << wrap;
  // The trailing space makes this match a node statement and keeps a name such as block_1 from
  // matching inside block_12. Edges to a port, as in name:in1, would slip through here; the edge
  // comparison further down covers those.
  for (auto& inner : d.macro.blocks)
    EXPECT_EQ(wrap.find(Name(*inner) + " "), std::string::npos) << wrap;
  // The cast comes first because a base class may lie at another address than the ChainMacro
  // object, and the node name carries the address of the Sgl::Macro.
  const std::string macro = "macro_" + sgltest::AddressOf(static_cast<Sgl::Macro_ptr>(&d.macro));
  std::vector<sgltest::Edge> expected = {{source, macro}, {macro, sink}};
  // Edges are compared as a sorted list. Here the pair starting with "macro_" moves ahead of the
  // one starting with "source_", although the signal runs the other way.
  std::sort(expected.begin(), expected.end());
  // Each connection left in this drawing has the macro node at one end, so nothing remains once
  // only edges between components are kept.
  EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges("wrap.dot")),
            std::vector<sgltest::Edge>{});
  std::vector<sgltest::Edge> read;
  // rfind with position 0 is a prefix test: edges that start at a clock node are skipped, leaving
  // just the signal path.
  for (const sgltest::Edge& e : sgltest::GraphvizEdges("wrap.dot"))
    if (e.first.rfind("clock_", 0) != 0) read.push_back(e);
  EXPECT_EQ(read, expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(DotMacros, UnwrappedModesDrawTheInsideAsOrdinaryNodes) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Diagram d(master);
  const std::vector<Sgl::e::DOTmode> modes = {Sgl::e::DOTmode::DOT_macro_unwrap,
                                              Sgl::e::DOTmode::DOT_macro_subgraph,
                                              Sgl::e::DOTmode::DOT_macro_inactive};
  std::string first;
  for (Sgl::e::DOTmode mode : modes) {
    d.macro.SetDOTmode(mode);
    const std::string file = "unwrap" + std::to_string(static_cast<int>(mode) + 1) + ".dot";
    const std::string text = Export(master, file);
    // The first mode supplies the reference text, so its own comparison is trivially true; the two
    // later modes are the ones really tested against it.
    if (first.empty()) first = text;
    EXPECT_EQ(text, first);
    EXPECT_EQ(text.find("macro_"), std::string::npos) << text;
    // With the macro's inside drawn, the edges Graphviz reads must equal the connections between
    // the components themselves, which a wrapped drawing cannot satisfy.
    EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges(file)),
              sgltest::ConnectionEdges());
  }
  for (auto& inner : d.macro.blocks)
    EXPECT_NE(first.find("    " + Name(*inner) + " [label="), std::string::npos);
}

TEST_F(DotMacros, ConstantOnAMacroInput) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  ChainMacro fed("F", 1);
  ChainMacro constant("C", 1);
  ASSERT_TRUE(source.Output("out1") >> fed.Input("in1"));
  // C's inside feeds F's inside, so meeting it marks C used.
  ASSERT_TRUE(fed.Output("ou1") >> constant.Input("in1"));
  ConstantPoke::Set(constant.In(), 0, 2.0f);
  const std::string text = Export(master, "macro_constant.dot");
  EXPECT_NE(text.find("    macro_0xADDR_const_in1 [shape=none,label=2.000];\n"
                      "    macro_0xADDR_const_in1 -> macro_0xADDR:in1 [color=royalblue2];\n"),
            std::string::npos)
      << text;
  // The returned edges are not compared; the call is here so that Graphviz has to read the file.
  sgltest::GraphvizEdges("macro_constant.dot");
}

TEST_F(DotMacros, OpenedUpMacroIsFramedByItsBoundaryNodes) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Diagram d(master);
  const std::string text = Export(master, "opened.dot", &d.macro);
  // The boundary blocks stand in for the outside: the input block shows just an output port and
  // the output block just an input port. Their names contain angle brackets, which must appear
  // escaped in the HTML label.
  Sgl::Component& in = *d.macro.In();
  Sgl::Component& out = *d.macro.Out();
  const std::string b0 = Name(*d.macro.blocks[0]), b1 = Name(*d.macro.blocks[1]);
  // Both boundary nodes are expected directly after one another. The edge into the output block is
  // written behind that block's node, not behind the inner block that feeds it.
  const std::string input_node =
      "  " + Name(in) +
      " [label=<<TABLE BORDER=\"3\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n"
      "    <TR><TD COLSPAN=\"1\">M&lt;Input&gt;</TD></TR>\n"
      "    <TR><TD COLSPAN=\"1\" PORT=\"out1\"><FONT POINT-SIZE=\"8.0\">out1</FONT></TD></TR>\n"
      "    </TABLE>>, shape=plain, color=blue];\n"
      "    " +
      Name(in) + ":out1 -> " + b0 +
      ":in1;\n\n"
      "  " +
      Name(out) +
      " [label=<<TABLE BORDER=\"3\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n"
      "    <TR><TD COLSPAN=\"1\" PORT=\"in1\"><FONT POINT-SIZE=\"8.0\">in1</FONT></TD></TR>\n"
      "    <TR><TD COLSPAN=\"1\">M&lt;Output&gt;</TD></TR>\n"
      "    </TABLE>>, shape=plain, color=blue];\n"
      "    " +
      b1 + ":out1 -> " + Name(out) + ":in1;\n\n";
  EXPECT_NE(text.find(input_node), std::string::npos) << text;
  EXPECT_EQ(text.find(Name(d.source) + " "), std::string::npos) << text;
  EXPECT_EQ(text.find(Name(d.sink) + " "), std::string::npos) << text;
  // Two inner blocks give three edges: input block to the first, first to second, second to output
  // block. An edge leading to the source or the sink would break the equality.
  std::vector<sgltest::Edge> expected = {{Name(in), b0}, {b0, b1}, {b1, Name(out)}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges("opened.dot")), expected);
}

// A wrapped macro inside the opened-up one keeps its node.
class Nest : public Sgl::Macro {
 public:
  // The parts are built between MacroInitStarted and MacroInitFinished, which is what places them,
  // the inner macro included, inside this one.
  Nest() : Sgl::Macro("Outer", 1, 1) {
    MacroInitStarted();
    first = std::make_unique<TestBlock>("first", 1, 1);
    inner = std::make_unique<ChainMacro>("Inner", 1);
    EXPECT_TRUE(MacroInput("in1") >> first->Input("in1"));
    EXPECT_TRUE(first->Output("out1") >> inner->Input("in1"));
    EXPECT_TRUE(inner->Output("ou1") >> MacroOutput("ou1"));
    MacroInitFinished();
  }
  // Held by pointer because members stored by value would be constructed before the constructor
  // body runs, and so before MacroInitStarted.
  std::unique_ptr<TestBlock> first;
  std::unique_ptr<ChainMacro> inner;
};

TEST_F(DotMacros, NestedWrappedMacroInsideTheOpenedUpOne) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  Nest nest;
  sgltest::RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out1") >> nest.Input("in1"));
  ASSERT_TRUE(nest.Output("ou1") >> sink.Input("in1"));
  const std::string opened = Export(master, "nested_opened.dot", &nest);
  // Only the inner macro has a macro_ node in this drawing, so the normalised name is unambiguous
  // although the address is gone.
  EXPECT_NE(opened.find("    " + Name(*nest.first) + ":out1 -> macro_0xADDR:in1;\n"),
            std::string::npos)
      << opened;
  EXPECT_NE(opened.find("<TD COLSPAN=\"1\">Inner</TD>"), std::string::npos) << opened;
  sgltest::GraphvizEdges("nested_opened.dot");
  // Drawn whole, the outer macro hides the inner one.
  const std::string whole = Export(master, "nested_whole.dot");
  EXPECT_NE(whole.find("<TD COLSPAN=\"1\">Outer</TD>"), std::string::npos) << whole;
  EXPECT_EQ(whole.find("<TD COLSPAN=\"1\">Inner</TD>"), std::string::npos) << whole;
  sgltest::GraphvizEdges("nested_whole.dot");
  // The mode is set on the outer macro alone; the inner one keeps its default and must still come
  // out as a single node.
  nest.SetDOTmode(Sgl::e::DOTmode::DOT_macro_unwrap);
  const std::string unwrapped = Export(master, "nested_unwrapped.dot");
  EXPECT_NE(unwrapped.find("<TD COLSPAN=\"1\">Inner</TD>"), std::string::npos) << unwrapped;
  EXPECT_NE(unwrapped.find("    " + Name(*nest.first) + " [label="), std::string::npos)
      << unwrapped;
  sgltest::GraphvizEdges("nested_unwrapped.dot");
}

TEST_F(DotMacros, SplitterBesideADrawnComponentAndFanOut) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Diagram d(master);
  sgltest::RecordingSink second(1);
  // A second connection from the same output line makes the library insert a splitter by itself.
  ASSERT_TRUE(d.source.Output("out1") >> second.Input("in1"));
  // The splitter is the newest entry of the component table, so it must be fetched before anything
  // else is created. The name check below confirms that the right component was found.
  Sgl::Component_ptr splitter =
      Sgl::Component::GetComponent(Sgl::Component::GetNoOfComponentsInTable() - 1);
  ASSERT_EQ(splitter->GetComponentName_DOTfile().rfind("auto_", 0), 0u);
  d.macro.SetDOTmode(Sgl::e::DOTmode::DOT_macro_unwrap);
  const std::string text = Export(master, "fanout.dot");
  const std::string auto_name = splitter->GetComponentName_DOTfile();
  EXPECT_NE(text.find("    " + auto_name + " [shape=point];\n"), std::string::npos) << text;
  // A splitter is drawn as a point without ports, so its edges leave from the bare name, while the
  // block at the other end still gets its :in1.
  EXPECT_NE(
      text.find("    " + auto_name + " -> " + Name(*d.macro.blocks[0]) + ":in1 [color=red];\n"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("    " + auto_name + " -> " + Name(second) + ":in1 [color=royalblue2];\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges("fanout.dot")),
            sgltest::ConnectionEdges());
  // Opened up, the splitter stands beside the drawn first inner block and stays; the
  // outside sink does not.
  const std::string opened = Export(master, "fanout_opened.dot", &d.macro);
  EXPECT_NE(opened.find("    " + auto_name + " [shape=point];\n"), std::string::npos) << opened;
  EXPECT_EQ(opened.find(Name(second) + " "), std::string::npos) << opened;
  sgltest::GraphvizEdges("fanout_opened.dot");
}

TEST_F(DotMacros, FeedbackLoopHiddenInAWrappedMacroEnds) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  ChainMacro loop("L", 3, true);
  sgltest::RecordingSink sink(1);
  ASSERT_TRUE(source.Output("out1") >> loop.Input("in1"));
  ASSERT_TRUE(loop.Output("ou1") >> sink.Input("in1"));
  // Registering the middle block gives the drawing a notification edge that can be hidden or
  // shown; without it the search for a dashed line below would prove nothing.
  loop.blocks[1]->RegisterForNotification(master);
  const std::string text = Export(master, "loop.dot");
  // The sink joined after the macro was built, through a splitter outside it.
  EXPECT_NE(text.find("    macro_0xADDR:out1 -> auto_"), std::string::npos) << text;
  EXPECT_NE(text.find("-> " + Name(sink) + ":in1"), std::string::npos) << text;
  // The notified block is hidden: no notification edge.
  EXPECT_EQ(text.find("style=dashed"), std::string::npos) << text;
  sgltest::GraphvizEdges("loop.dot");
  loop.SetDOTmode(Sgl::e::DOTmode::DOT_macro_unwrap);
  const std::string open = Export(master, "loop_open.dot");
  // Same scheme, but with the inside visible, so the dashed edge has a node to point to. In
  // Graphviz constraint=false keeps such an edge from influencing the ranking of nodes.
  EXPECT_NE(
      open.find("-> " + Name(*loop.blocks[1]) + " [style=dashed, constraint=false, color=red];"),
      std::string::npos)
      << open;
  EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges("loop_open.dot")),
            sgltest::ConnectionEdges());
}

// A block built inside a macro that is destroyed before it belongs to no macro any more.
TEST_F(DotMacros, ComponentOutlivingItsMacro) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  std::vector<std::unique_ptr<TestBlock>> kept;
  auto gone = std::make_unique<ChainMacro>("Gone", 1);
  // Moving the vector out first keeps the block alive when the macro is destroyed on the next
  // line.
  kept = std::move(gone->blocks);
  gone.reset();
  ASSERT_TRUE(source.Output("out1") >> kept[0]->Input("in1"));
  const std::string text = Export(master, "outlived.dot");
  EXPECT_NE(text.find("    " + Name(*kept[0]) + " [label="), std::string::npos) << text;
  // Any trace of the destroyed macro, be it a node or an edge end, would contain this prefix.
  EXPECT_EQ(text.find("macro_"), std::string::npos) << text;
  sgltest::GraphvizEdges("outlived.dot");
}

// A macro whose input line goes straight to its output line (`pass`), or into an inner block
// whose output is joined to nothing inside.
class OpenEndedMacro : public Sgl::Macro {
 public:
  // With `pass` true no block is created and `inner` stays null. Otherwise the output line of the
  // macro has nothing feeding it from inside.
  OpenEndedMacro(const std::string& n, bool pass) : Sgl::Macro(n, 1, 1) {
    MacroInitStarted();
    if (pass) {
      EXPECT_TRUE(MacroInput("in1") >> MacroOutput("ou1"));
    } else {
      inner = std::make_unique<TestBlock>(n + ".b", 1, 1);
      EXPECT_TRUE(MacroInput("in1") >> inner->Input("in1"));
    }
    MacroInitFinished();
  }
  std::unique_ptr<TestBlock> inner;
};

// Opened up behind two automatic splitters that feed each other (one before the pass-through
// macro, one behind it), the export ends; first in a child, where a crash fails this test alone.
TEST_F(DotMacros, OpenedUpMacroBehindSplittersThatFeedEachOther) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  OpenEndedMacro pass("P", true);
  sgltest::RecordingSink a(1), b(1), c(1);
  // Each pair of joins from one output creates a splitter: the first serves a and the macro, the
  // second serves b and c.
  ASSERT_TRUE(source.Output("out1") >> a.Input("in1"));
  ASSERT_TRUE(source.Output("out1") >> pass.Input("in1"));
  ASSERT_TRUE(pass.Output("ou1") >> b.Input("in1"));
  ASSERT_TRUE(pass.Output("ou1") >> c.Input("in1"));
  // The child reaches _Exit(0) only if the export returns; a crash ends it with another status.
  // _Exit also skips destructors and exit handlers, so the child does no clean-up of the copied
  // state.
  EXPECT_EXIT(
      {
        Sgl::Clock::SchemeToDOTfile(master, "splitters_opened.dot", &pass);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // After a failure in the child the same export would crash this process too and take the
  // remaining tests with it.
  if (HasFailure()) return;
  const std::string opened = Export(master, "splitters_opened.dot", &pass);
  // Nothing outside is drawn: no splitter stands beside a drawn component.
  EXPECT_EQ(opened.find("[shape=point]"), std::string::npos) << opened;
  EXPECT_EQ(opened.find(Name(a) + " "), std::string::npos) << opened;
  sgltest::GraphvizEdges("splitters_opened.dot");
  // Exported whole, both splitters are drawn.
  const std::string whole = Export(master, "splitters_whole.dot");
  size_t points = 0;
  for (size_t at = whole.find("[shape=point]"); at != std::string::npos;
       at = whole.find("[shape=point]", at + 1))
    ++points;
  EXPECT_EQ(points, 2u) << whole;
}

// A wrapped macro whose output line is joined to nothing inside carries nothing to the block
// behind it: no edge to that block, which is never drawn, so Graphviz finds no unknown node.
TEST_F(DotMacros, MacroOutputJoinedToNothingInsideHasNoEdge) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  OpenEndedMacro m("M", false);
  sgltest::RecordingSink r(1);
  ASSERT_TRUE(source.Output("out1") >> m.Input("in1"));
  ASSERT_TRUE(m.Output("ou1") >> r.Input("in1"));
  // Messages logged while building the scheme are dropped, so the one looked for below must come
  // from the export.
  log_.clear();
  const std::string text = Export(master, "unjoined_output.dot");
  // Searched without a trailing space, unlike elsewhere, so that an edge ending in name:in1 is
  // caught as well as a node statement.
  EXPECT_EQ(text.find(Name(r)), std::string::npos) << text;
  EXPECT_TRUE(
      log_.Has("Sgl::Macro::MacroEdgesToDOTfile", "Nothing connected to the output block's input"))
      << log_.Dump();
  sgltest::GraphvizEdges("unjoined_output.dot");
}

}  // namespace
