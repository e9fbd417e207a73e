// Whole DOT files of clock domains: head, component sections, clusters, trigger and
// notification edges, and what Graphviz reads back from them.
#include "dot_test_util.h"

#include <cmath>
#include <limits>

using sgltest::ChainMacro;
using sgltest::Normalised;
using sgltest::ReadFile;
using sgltest::TestBlock;

namespace {

// The tests here build diagrams and export them without running a clock. Clock nodes are named by
// object address, so text can only be compared between runs once the addresses are replaced.
class DotExport : public sgltest::DiagramTest {
 protected:
  // Writes the diagram of `clock` and returns the file with its addresses normalised.
  std::string Export(Sgl::Clock_ptr clock, const std::string& file,
                     Sgl::Macro_ptr drawn = nullptr) {
    Sgl::Clock::SchemeToDOTfile(clock, file, drawn);
    return Normalised(ReadFile(file));
  }
  static std::string Banner() {
    std::string banner = Sgl::lib_version_string();
    // The banner stands inside a one-line comment of the file, so the line breaks of the version
    // string are expected as spaces.
    for (char& ch : banner)
      if (ch == '\n') ch = ' ';
    return banner;
  }
  static std::string Head() {
    return "/* This is output of Sgl::Clock::SchemeToDOTfile */\n/* " + Banner() +
           " */\n\ndigraph TEST {\n";
  }
};

// Despite its name it also builds the expected input cells. The span widens a row with fewer ports
// to the table's width: one output below two inputs gets COLSPAN 2.
std::string OutCell(const std::string& port, unsigned span = 1) {
  return "<TD COLSPAN=\"" + std::to_string(span) + "\" PORT=\"" + port +
         "\"><FONT POINT-SIZE=\"8.0\">" + port + "</FONT></TD>";
}

TEST_F(DotExport, SourceBlockConstantAndUnconnectedOutput) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  ASSERT_EQ(master->GetMasterClockIndex(), 0u);
  // Only component 0 may exist at this point. The expected text has fixed node names, and source_1
  // and block_2 come out right only if the next two components take numbers 1 and 2.
  ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1);
  // An empty sample list is enough, as the source is drawn but never run.
  sgltest::PlaybackSource source(master, 1, {});
  // Output out1 stays unconnected on purpose; the export draws it as an edge to block_0, the
  // component that was there before the test built its own.
  TestBlock sum("Sum", 2, 1);
  ASSERT_TRUE(source.Output("out1") >> sum.Input("in1"));
  ASSERT_TRUE(sum.SetConstInput("in2", 0.5f));
  const std::string text = Export(master, "simple.dot");
  const std::string head = "<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n";
  const std::string expected =
      Head() + "  subgraph BLOCKS {\n" + "    source_1 [label=<" + head +
      "      <TR><TD COLSPAN=\"1\">PlaybackSource</TD></TR>\n"
      "      <TR>" +
      OutCell("out1") +
      "</TR>\n"
      "      </TABLE>>, shape=plain];\n"
      "    source_1[color=red];\n"
      "    clock_0xADDR -> source_1 [style=dotted, constraint=false, color=red];\n\n\n"
      "    source_1:out1 -> block_2:in1;\n\n\n"
      "    block_2 [label=<" +
      head + "      <TR>" + OutCell("in1") + OutCell("in2") +
      "</TR>\n"
      "      <TR><TD COLSPAN=\"2\">Sum</TD></TR>\n"
      "      <TR>" +
      OutCell("out1", 2) +
      "</TR>\n"
      "      </TABLE>>, shape=plain];\n"
      "    block_2:out1 -> block_0;\n\n"
      "    block_2_const_in2 [shape=none,label=0.500];\n"
      "    block_2_const_in2 -> block_2:in2 [color=red];\n\n"
      "    block_0 [label=<" +
      head +
      "      <TR><TD COLSPAN=\"1\">Noname\\ block</TD></TR>\n"
      "      </TABLE>>, shape=plain];\n\n\n"
      "    style=invis;\n"
      "  }\n\n"
      "  subgraph cluster_clock_group_0 {\n"
      "    clock_0xADDR [shape=box,peripheries=2,label = \"cycle length=1\",color=red];\n"
      "    label = \"Clocks group #0\";\n"
      "  }\n"
      "}\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  // A second check that does not rest on the string above: ConnectionEdges derives the edges from
  // the live components, and Graphviz reports those it found in the file. Both lists are sorted.
  EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges("simple.dot")),
            sgltest::ConnectionEdges());
  // The same diagram gives the same text again; the file is rewritten, not appended to.
  EXPECT_EQ(Export(master, "simple.dot"), expected);
}

TEST_F(DotExport, DomainWithoutSourcesHasNoCluster) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The derived clock makes the domain more than a bare master, yet with no source on either clock
  // no cluster is drawn.
  Sgl::Clock::GetClock(master, 1, 4);
  EXPECT_EQ(Export(master, "empty.dot"),
            Head() + "  subgraph BLOCKS {\n    style=invis;\n  }\n\n}\n");
  // The returned edges are not needed; the call checks that Graphviz exits with 0 and prints
  // nothing on standard error.
  sgltest::GraphvizEdges("empty.dot");
}

TEST_F(DotExport, NullClockAndUnwritableFileAreReported) {
  {
    // The block closes the stream, so the text is on disk before the export is tried.
    std::ofstream keep("kept.dot");
    keep << "keep";
  }
  Sgl::Clock::SchemeToDOTfile(nullptr, "kept.dot", nullptr);
  EXPECT_TRUE(log_.HasError("Sgl::Clock::SchemeToDOTfile", "NULL ReferenceClock")) << log_.Dump();
  // The null clock must be refused before the file is opened for writing, or the old content would
  // be lost.
  EXPECT_EQ(ReadFile("kept.dot"), "keep");
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // Removes the null clock error, so that the count of one line below covers the second export
  // alone.
  log_.clear();
  Sgl::Clock::SchemeToDOTfile(master, "no_such_directory/x.dot", nullptr);
  ASSERT_EQ(log_.lines().size(), 1u) << log_.Dump();
  EXPECT_TRUE(log_.HasError("Sgl::Clock::SchemeToDOTfile",
                            "Cannot open file >no_such_directory/x.dot< for writing"))
      << log_.Dump();
}

// Two clocks of a domain in the list order 4, 1 (a decimating block's output clock comes
// second), a triggered second domain, and a block notified by the first domain's master.
TEST_F(DotExport, ClustersTriggersAndNotifications) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The second master gets domain index 1. In the expected text domain 0 is red and domain 1
  // royalblue2, and clocks, ties and trigger marks take the colour of their domain.
  Sgl::Clock_ptr triggered = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 2, {});
  TestBlock decimator("Dec", 1, 1, 4);
  // Sits on the first domain's clock and starts the second. This link is what brings the second
  // domain into an export that is asked for `master` only.
  Sgl::u::ClockTrigger trigger(master, triggered, 3);
  sgltest::PlaybackSource inner(triggered, 1, {});
  sgltest::RecordingSink sink(1);
  TestBlock notified("Notified", 1, 0);
  ASSERT_TRUE(source.Output("out1") >> decimator.Input("in1"));
  ASSERT_TRUE(source.Output("out2") >> trigger.Input("act"));
  ASSERT_TRUE(decimator.Output("out1") >> notified.Input("in1"));
  ASSERT_TRUE(inner.Output("out1") >> sink.Input("in1"));
  notified.RegisterForNotification(master);
  const uint32_t d0 = master->GetMasterClockIndex(), d1 = triggered->GetMasterClockIndex();
  ASSERT_EQ(d0, 0u);
  ASSERT_EQ(d1, 1u);
  const std::string text = Export(master, "clusters.dot");
  Sgl::Component& trigger_c = trigger;
  Sgl::Component& notified_c = notified;
  const std::string trigger_name = trigger_c.GetComponentName_DOTfile();
  const std::string notified_name = notified_c.GetComponentName_DOTfile();
  // The trigger block gets a thick border in the colour of the domain it starts, not of the one it
  // belongs to.
  EXPECT_NE(text.find("</TABLE>>, shape=plain,penwidth=3.0,color=royalblue2];\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  " + trigger_name + " -> clock_0xADDR [style=dashed,color=royalblue2];\n"),
            std::string::npos)
      << text;
  // A notification edge runs from the clock to the block, opposite to a trigger edge, and takes
  // the notifying clock's colour.
  EXPECT_NE(text.find("    clock_0xADDR -> " + notified_name +
                      " [style=dashed, constraint=false, color=red];\n\n\n"),
            std::string::npos)
      << text;
  // Two output lines: each edge carries the colour of its line.
  Sgl::Component& src_c = source;
  Sgl::Component& dec_first = decimator;
  EXPECT_NE(text.find("    " + src_c.GetComponentName_DOTfile() + ":out1 -> " +
                      dec_first.GetComponentName_DOTfile() + ":in1 [color=royalblue2];\n    " +
                      src_c.GetComponentName_DOTfile() + ":out2 -> " + trigger_name +
                      ":in1 [color=red];\n"),
            std::string::npos)
      << text;
  // The decimator is tied to its output clock, in its domain's colour.
  Sgl::Component& dec_c = decimator;
  const std::string dec = dec_c.GetComponentName_DOTfile();
  EXPECT_NE(text.find("    " + dec + "[color=red];\n    clock_0xADDR -> " + dec +
                      " [style=dotted, constraint=false, color=red];\n\n\n"),
            std::string::npos)
      << text;
  // The clocks appear by cycle length, 1 before 4, against their list order, and the chain edge
  // joins them in that sequence. The double outline marks the master of each domain.
  const std::string clusters =
      "  subgraph cluster_clock_group_0 {\n"
      "    clock_0xADDR [shape=box,peripheries=2,label = \"cycle length=1\",color=red];\n"
      "    clock_0xADDR [shape=box,label = \"cycle length=4\",color=red];\n"
      "    clock_0xADDR -> clock_0xADDR;\n"
      "    label = \"Clocks group #0\";\n"
      "    }\n"
      "  subgraph cluster_clock_group_1 {\n"
      "    clock_0xADDR [shape=box,peripheries=2,label = \"cycle length=1\",color=royalblue2];\n"
      "    label = \"Clocks group #1\";\n"
      "  }\n"
      "}\n";
  // Without this guard a shorter text would make the unsigned subtraction below wrap, and substr
  // would throw.
  ASSERT_GE(text.size(), clusters.size());
  EXPECT_EQ(text.substr(text.size() - clusters.size()), clusters) << text;
  // Both domains exported together: no complaint about the clock count.
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  const std::vector<sgltest::Edge> read = sgltest::GraphvizEdges("clusters.dot");
  EXPECT_EQ(sgltest::ComponentEdgesOnly(read), sgltest::ConnectionEdges());
  // Clock edges: two source ties, the decimator's tie, the chain edge, the trigger edge and the
  // notification edge, by their real clock names.
  auto clock_name = [](Sgl::Clock_ptr c) { return "clock_" + sgltest::AddressOf(c); };
  Sgl::Clock_ptr slow = decimator.GetOutputClock(0);
  // The name of a null clock would match no node, so a missing output clock is stopped here.
  ASSERT_NE(slow, nullptr);
  Sgl::Component& source_c = source;
  Sgl::Component& inner_c = inner;
  std::vector<sgltest::Edge> clock_edges = {
      {clock_name(master), source_c.GetComponentName_DOTfile()},
      {clock_name(triggered), inner_c.GetComponentName_DOTfile()},
      {clock_name(slow), dec},
      {clock_name(master), clock_name(slow)},
      {trigger_name, clock_name(triggered)},
      {clock_name(master), notified_name},
  };
  // Addresses change from run to run, and with them the order of the names. GraphvizEdges returns
  // a sorted list and the filter below keeps its order, so sorting this side is enough.
  std::sort(clock_edges.begin(), clock_edges.end());
  std::vector<sgltest::Edge> read_clock_edges;
  for (const sgltest::Edge& e : read)
    if (e.first.rfind("clock_", 0) == 0 || e.second.rfind("clock_", 0) == 0)
      read_clock_edges.push_back(e);
  EXPECT_EQ(read_clock_edges, clock_edges);
}

// A derived clock four times as fast as its master: the domain's list holds the master (cycle
// length 4) first, the cluster draws the faster clock first.
TEST_F(DotExport, ClocksOfADomainAreDrawnByAscendingCycleLength) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // The domain counts in the fastest clock's cycles: with a clock four times as fast, that one
  // gets length 1 and the master goes from 1 to 4.
  Sgl::Clock_ptr fast = Sgl::Clock::GetClock(master, 4, 1);
  ASSERT_NE(fast, nullptr);
  ASSERT_EQ(master->cycle_length, 4u);
  ASSERT_EQ(fast->cycle_length, 1u);
  sgltest::PlaybackSource slow_source(master, 1, {});
  sgltest::PlaybackSource fast_source(fast, 1, {});
  const std::string text = Export(master, "sorted.dot");
  const std::string fast_name = "clock_" + sgltest::AddressOf(fast),
                    master_name = "clock_" + sgltest::AddressOf(master);
  // Exported again to get at the real addresses. In normalised text the chain edge reads the same
  // in both directions, so only the raw file shows that it runs from the fast clock to the master.
  Sgl::Clock::SchemeToDOTfile(master, "sorted.dot", nullptr);
  const std::string raw = ReadFile("sorted.dot");
  const std::string cluster =
      "  subgraph cluster_clock_group_0 {\n"
      "    " +
      fast_name +
      " [shape=box,label = \"cycle length=1\",color=red];\n"
      "    " +
      master_name +
      " [shape=box,peripheries=2,label = \"cycle length=4\",color=red];\n"
      "    " +
      fast_name + " -> " + master_name +
      ";\n"
      "    label = \"Clocks group #0\";\n"
      "  }\n}\n";
  ASSERT_GE(raw.size(), cluster.size());
  EXPECT_EQ(raw.substr(raw.size() - cluster.size()), cluster) << raw;
  // Also shows that two exports of an unchanged diagram differ in nothing but, at most, addresses.
  EXPECT_EQ(Normalised(raw), text);
  sgltest::GraphvizEdges("sorted.dot");
}

// A clock trigger that outlives the domain it starts is drawn without a trigger edge.
TEST_F(DotExport, TriggerWhoseClockWasFreed) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr triggered = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  Sgl::u::ClockTrigger trigger(master, triggered, 1);
  ASSERT_TRUE(source.Output("out1") >> trigger.Input("act"));
  // Frees the second domain alone; the trigger block and the first domain live on.
  Sgl::Clock::FreeClocks(triggered);
  // Drops whatever was logged up to here, so the error count below speaks for the export only.
  log_.clear();
  const std::string text = Export(master, "freed_trigger.dot");
  EXPECT_EQ(text.find("style=dashed"), std::string::npos) << text;
  // The thick border goes together with the edge: with no clock left to start, the trigger is
  // drawn like an ordinary block.
  EXPECT_EQ(text.find("penwidth"), std::string::npos) << text;
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
  sgltest::GraphvizEdges("freed_trigger.dot");
}

TEST_F(DotExport, ExportingOneOfSeveralDomainsReportsTheClockCount) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  // Nothing links this second domain to the first, so the export cannot reach it and the number of
  // drawn clocks falls short of the number that exist. In ClustersTriggersAndNotifications the
  // trigger makes that link and no error is logged.
  Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  Export(master, "one_of_two.dot");
  EXPECT_TRUE(log_.HasError("Sgl::Clock::SchemeToDOTfile", "wrong number of clocks in ClocksList"))
      << log_.Dump();
  EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  // The error does not stop the export; the file is still complete enough for Graphviz to accept.
  sgltest::GraphvizEdges("one_of_two.dot");
}

// The label is the exact text after "label=", including the quotes where they are expected.
struct ConstantCase {
  Sgl::Float value;
  const char* label;
};

TEST_F(DotExport, ConstantsInFixedNotationAndNonFiniteOnesQuoted) {
  // Three decimals with rounding: 0.0005f is stored slightly above 0.0005 and so becomes 0.001.
  // The quotes are needed because DOT does not accept a bare -inf or -nan as an identifier. The
  // sign of a NaN is kept.
  const std::vector<ConstantCase> cases = {
      {1.0f, "1.000"},
      {-0.5f, "-0.500"},
      {0.0005f, "0.001"},
      {std::numeric_limits<Sgl::Float>::infinity(), "\"inf\""},
      {-std::numeric_limits<Sgl::Float>::infinity(), "\"-inf\""},
      {std::numeric_limits<Sgl::Float>::quiet_NaN(), "\"nan\""},
      {-std::numeric_limits<Sgl::Float>::quiet_NaN(), "\"-nan\""},
  };
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  // One input more than there are constants: in1 takes the source, and the seven constants go to
  // in2 up to in8.
  TestBlock block("K", static_cast<unsigned>(cases.size()) + 1, 0);
  ASSERT_TRUE(source.Output("out1") >> block.Input("in1"));
  for (size_t i = 0; i < cases.size(); ++i)
    ASSERT_TRUE(block.SetConstInput("in" + std::to_string(i + 2), cases[i].value));
  const std::string text = Export(master, "constants.dot");
  Sgl::Component& c = block;
  const std::string name = c.GetComponentName_DOTfile();
  // Case i sits on input i + 2, which is line i + 1 from zero, and that line number picks the edge
  // colour. Case 0 is in2 with colour 1; the last, case 6, is in8 with colour 7, so the remainder
  // by 9 never wraps here.
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string node = name + "_const_in" + std::to_string(i + 2);
    EXPECT_NE(text.find("    " + node + " [shape=none,label=" + cases[i].label + "];\n    " + node +
                        " -> " + name + ":in" + std::to_string(i + 2) +
                        " [color=" + Sgl::DOT_edge_colors[(i + 1) % 9] + "];\n"),
              std::string::npos)
        << cases[i].label << "\n"
        << text;
  }
  EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges("constants.dot")),
            sgltest::ConnectionEdges());
}

TEST_F(DotExport, NamesWithMarkupCharactersStillGiveValidFiles) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  source.SetName("q\"uote <tag> & \\ {x|y} ;]", false);
  // The empty name is expected to be drawn as NONAME.
  TestBlock block("", 1, 1);
  // Mixes control characters, a lone \xe9 byte that is not valid UTF-8, and a proper two-byte
  // sequence. The spaces after \x02 and \xe9 end the escapes, which would otherwise take in any
  // hex digits that follow. No text is expected for this name; Graphviz only has to read the file
  // without complaint.
  TestBlock odd("tab\tnew\nline\x02 latin\xe9 utf8\xc3\xa9", 1, 0);
  ASSERT_TRUE(source.Output("out1") >> block.Input("in1"));
  ASSERT_TRUE(block.Output("out1") >> odd.Input("in1"));
  const std::string text = Export(master, "names.dot");
  // Two kinds of escaping meet in one cell: quotes, angle brackets and ampersands become HTML
  // entities, while spaces, backslashes, braces and bars get a backslash. The semicolon and the
  // square bracket stay as they are.
  EXPECT_NE(
      text.find("<TD COLSPAN=\"1\">q&quot;uote\\ &lt;tag&gt;\\ &amp;\\ \\\\ \\{x\\|y\\}\\ ;]</TD>"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(">NONAME</TD>"), std::string::npos) << text;
  EXPECT_EQ(sgltest::ComponentEdgesOnly(sgltest::GraphvizEdges("names.dot")),
            sgltest::ConnectionEdges());
}

}  // namespace
