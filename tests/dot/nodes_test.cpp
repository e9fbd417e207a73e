// Node tables, edge attributes and node names: the text of single nodes.
#include "dot_test_util.h"

#include <cmath>
#include <limits>

using sgltest::TestBlock;

namespace {

class DotNodes : public sgltest::DiagramTest {};

const char* const kHead = "label=<<TABLE BORDER=\"0\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n";

// The port name doubles as the visible text of the cell; `span` is the number of table columns it
// covers.
std::string Cell(unsigned span, const std::string& port) {
  return "<TD COLSPAN=\"" + std::to_string(span) + "\" PORT=\"" + port +
         "\"><FONT POINT-SIZE=\"8.0\">" + port + "</FONT></TD>";
}

// `what` is only printed when a case fails; the other fields are the arguments of the label
// function and the text it must return.
struct LabelCase {
  const char* what;
  unsigned long inputs, outputs;
  std::string name;
  unsigned border;
  std::string expected;
};

// With 3 inputs and 2 outputs the table has 6 columns: input cells span 2, output cells 3 and the
// name all 6. A side without lines gets no row, and with no lines at all the name spans 1.
TEST_F(DotNodes, HtmlLabelsSpanTheLeastCommonMultipleOfTheirLines) {
  const std::string sp = "    ";
  // In the byte case the control character becomes U+FFFD, the complete two-byte UTF-8 sequence
  // passes unchanged, and bytes that form no complete sequence are written as numeric references,
  // such as 0xFF as &#255;.
  const std::vector<LabelCase> cases = {
      {"3 in, 2 out", 3, 2, "Sum", 0,
       kHead + sp + "  <TR>" + Cell(2, "in1") + Cell(2, "in2") + Cell(2, "in3") + "</TR>\n" + sp +
           "  <TR><TD COLSPAN=\"6\">Sum</TD></TR>\n" + sp + "  <TR>" + Cell(3, "out1") +
           Cell(3, "out2") + "</TR>\n" + sp + "  </TABLE>>, shape=plain"},
      {"no lines", 0, 0, "Noname block", 0,
       kHead + sp + "  <TR><TD COLSPAN=\"1\">Noname\\ block</TD></TR>\n" + sp +
           "  </TABLE>>, shape=plain"},
      {"source", 0, 1, "src", 0,
       kHead + sp + "  <TR><TD COLSPAN=\"1\">src</TD></TR>\n" + sp + "  <TR>" + Cell(1, "out1") +
           "</TR>\n" + sp + "  </TABLE>>, shape=plain"},
      {"2 in, 4 out", 2, 4, "x", 0,
       kHead + sp + "  <TR>" + Cell(2, "in1") + Cell(2, "in2") + "</TR>\n" + sp +
           "  <TR><TD COLSPAN=\"4\">x</TD></TR>\n" + sp + "  <TR>" + Cell(1, "out1") +
           Cell(1, "out2") + Cell(1, "out3") + Cell(1, "out4") + "</TR>\n" + sp +
           "  </TABLE>>, shape=plain"},
      {"escaping", 1, 0, "a b{c|d}<e>&\"f\\", 3,
       std::string("label=<<TABLE BORDER=\"3\" CELLBORDER=\"1\" CELLSPACING=\"0\">\n") + sp +
           "  <TR>" + Cell(1, "in1") + "</TR>\n" + sp +
           "  <TR><TD COLSPAN=\"1\">a\\ b\\{c\\|d\\}&lt;e&gt;&amp;&quot;f\\</TD></TR>\n" + sp +
           "  </TABLE>>, shape=plain"},
      {"control characters and stray bytes", 0, 0, "c\x01\xff\xc3\xbc\xe2\x82", 0,
       kHead + sp + "  <TR><TD COLSPAN=\"1\">c&#xFFFD;&#255;\xc3\xbc&#226;&#130;</TD></TR>\n" + sp +
           "  </TABLE>>, shape=plain"},
      {"empty name", 0, 0, "", 0,
       kHead + sp + "  <TR><TD COLSPAN=\"1\">NONAME</TD></TR>\n" + sp + "  </TABLE>>, shape=plain"},
  };
  for (const LabelCase& c : cases)
    EXPECT_EQ(Sgl::Component::GetHtmlNodeLabel_DOTfile(c.inputs, c.outputs, c.name, sp, c.border),
              c.expected)
        << c.what;
}

TEST_F(DotNodes, EdgeColoursFollowTheOutputLine) {
  TestBlock block("b", 1, 11);
  Sgl::u::Splitter real(3);
  Sgl::u::Splitter complex(true, 3);
  Sgl::Component& b = block;
  Sgl::Component& r = real;
  Sgl::Component& c = complex;
  struct Case {
    Sgl::Component* component;
    unsigned line;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {&b, 0, "[color=royalblue2]"},
      {&b, 1, "[color=red]"},
      {&b, 8, "[color=goldenrod1]"},
      {&b, 9, "[color=royalblue2]"},
      {&r, 2, "[color=green3]"},
      {&c, 2, "[color=royalblue2]"},
      {&c, 3, "[color=red]"},
      {&c, 5, "[color=red]"},
      {&r, Sgl::FO_NoOutput, "[color=black]"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(k.component->GetComponentEdgeParams_DOTfile(k.line), k.expected) << k.line;
  // The node is a bare point with no table, hence no port cells an edge could refer to.
  EXPECT_EQ(r.GetComponentNodeParams_DOTfile("    "), "[shape=point]");
  EXPECT_FALSE(r.UsePorts_DOTfile());
  EXPECT_TRUE(b.UsePorts_DOTfile());
}

TEST_F(DotNodes, NodeNamesCarryTypeWordAndRegistryIndex) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  sgltest::PlaybackSource source(master, 1, {});
  TestBlock block("b", 1, 0);
  Sgl::Component_ptr dummy = Sgl::Component::GetComponent(0);
  EXPECT_EQ(dummy->GetComponentName_DOTfile(), "block_0");
  // Source and block were registered last, so they hold the indices count - 2 and count - 1.
  // Counting from the end keeps the test independent of what the table held before; a component
  // created in between would shift both.
  const int64_t s = Sgl::Component::GetNoOfComponentsInTable() - 2;
  EXPECT_EQ(static_cast<Sgl::Component&>(source).GetComponentName_DOTfile(),
            "source_" + std::to_string(s));
  EXPECT_EQ(static_cast<Sgl::Component&>(block).GetComponentName_DOTfile(),
            "block_" + std::to_string(s + 1));
}

}  // namespace
