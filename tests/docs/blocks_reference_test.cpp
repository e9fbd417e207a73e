// docs/blocks.md against the code: every construction named in the page's port tables is built
// here, and its port names and line counts must be the rows of the page, in definition order.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "diagram_test.h"

namespace {

// Reaches the protected port lists of any block or component (a member pointer named through a
// derived class may be applied to every object of the base).
struct PortPeek : Sgl::Block {
  // A component that is no block converts to null and gets an empty list, so PortsOf reports only
  // its outputs.
  static std::vector<Sgl::input> Inputs(Sgl::Component* c) {
    Sgl::Block_ptr b = c->Convert2Block();
    return b != nullptr ? b->*(&PortPeek::DefinedInputs) : std::vector<Sgl::input>{};
  }
  static std::vector<Sgl::output> Outputs(Sgl::Component* c) {
    return c->*(&PortPeek::DefinedOutputs);
  }
};

// Equality takes in all three fields, so a port with the right name but another direction or line
// count is still a mismatch.
struct Port {
  std::string name;
  std::string direction;  // "in" or "out"
  size_t lines;
  bool operator==(const Port& o) const {
    return name == o.name && direction == o.direction && lines == o.lines;
  }
};

// Writes the four-column layout that ReadPage parses, so the rows printed on a failure can be
// pasted into the page. Construction "X" with port {"in", "in", 2} gives "| `X` | in | in | 2 |";
// Trim takes the backticks off again.
std::string Row(const std::string& construction, const Port& p) {
  return "| `" + construction + "` | " + p.name + " | " + p.direction + " | " +
         std::to_string(p.lines) + " |";
}

// Outputs first, then inputs, each in definition order.
std::vector<Port> PortsOf(Sgl::Component* c) {
  std::vector<Port> ports;
  // The test compares rows by position, so this order is part of what the page must follow.
  for (const Sgl::output& o : PortPeek::Outputs(c))
    ports.push_back({o.get_name(), "out", o.Outputs.size()});
  for (const Sgl::input& i : PortPeek::Inputs(c))
    ports.push_back({i.get_name(), "in", i.Inputs.size()});
  return ports;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" `");
  // A cell of nothing but spaces and backticks has no first character to keep; without this
  // return, substr would throw on npos.
  if (a == std::string::npos) return "";
  const size_t b = s.find_last_not_of(" `");
  return s.substr(a, b - a + 1);
}

// Rows of the tables headed "| construction | port | direction | lines |" (further columns are
// prose), grouped by construction in page order.
std::map<std::string, std::vector<Port>> ReadPage(const std::string& path,
                                                  std::vector<std::string>& order) {
  // The map sorts by construction, so page order is kept apart in `order`. A file that cannot be
  // opened gives an empty map, which the caller asserts against.
  std::map<std::string, std::vector<Port>> page;
  std::ifstream in(path);
  std::string line;
  bool in_table = false;
  while (std::getline(in, line)) {
    // Matching only the start of the line lets a header carry further columns after "lines".
    if (line.rfind("| construction | port | direction | lines |", 0) == 0) {
      in_table = true;
      continue;
    }
    if (!in_table) continue;
    // A table ends at the first line that does not begin with a bar, and rows are ignored from
    // there until the next matching header.
    if (line.empty() || line[0] != '|') {
      in_table = false;
      continue;
    }
    std::vector<std::string> cells;
    // Dropping the leading bar makes cells[0] the construction; otherwise the split would begin
    // with an empty cell. A bar inside a cell splits it too.
    std::stringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(Trim(cell));
    // Skips the dashed separator under the header and rows too short to index up to cells[3]. A
    // fourth cell that is not a number makes stoul throw, which fails the test.
    if (cells.size() < 4 || cells[0].rfind("---", 0) == 0) continue;
    if (page.find(cells[0]) == page.end()) order.push_back(cells[0]);
    page[cells[0]].push_back({cells[1], cells[2], static_cast<size_t>(std::stoul(cells[3]))});
  }
  return page;
}

using Make = std::function<std::unique_ptr<Sgl::Component>(Sgl::Clock_ptr master)>;

// T is named by the caller and Args are deduced; the result converts to the base pointer that Make
// returns.
template <typename T, typename... Args>
std::unique_ptr<Sgl::Component> New(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...);
}

// The callbacks have empty bodies because this test only reads port lists and never runs a clock;
// just their signatures matter.
void Collect(unsigned, Sgl::Float_ptr, unsigned, Sgl::Float_ptr, Sgl::void_ptr*, unsigned,
             Sgl::Component_ptr) {}
void Notified(Sgl::Component_ptr, unsigned) {}
void Buffered(unsigned, unsigned, Sgl::Float_vector&, Sgl::void_ptr*, unsigned,
              Sgl::Component_ptr) {}

// Every construction of the page, by the text of its first column.
std::vector<std::pair<std::string, Make>> Constructions();

}  // namespace

#include "block_constructions.inc"

namespace {

class BlocksReference : public sgltest::DiagramTest {};

TEST_F(BlocksReference, EveryPortTableMatchesTheCode) {
  std::vector<std::string> order;
  const auto page = ReadPage(SGL_DOCS_DIR "/blocks.md", order);
  ASSERT_FALSE(page.empty()) << "no port tables found in " SGL_DOCS_DIR "/blocks.md";
  std::map<std::string, bool> built;
  for (const auto& [text, make] : Constructions()) {
    // Marked before any comparison, so a construction with wrong rows is not reported a second
    // time as unbuilt.
    built[text] = true;
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    std::unique_ptr<Sgl::Component> block = make(master);
    const std::vector<Port> code = PortsOf(block.get());
    std::string rows;
    for (const Port& p : code) rows += Row(text, p) + "\n";
    const auto it = page.find(text);
    if (it == page.end()) {
      ADD_FAILURE() << "docs/blocks.md has no port table rows for " << text
                    << "; the code defines:\n"
                    << rows;
      continue;
    }
    const std::vector<Port>& doc = it->second;
    // Runs to the longer of the two lists, so surplus rows on either side are seen. With two rows
    // in the page and three ports in the code, k = 2 reports the third port as missing from the
    // page.
    for (size_t k = 0; k < std::max(doc.size(), code.size()); ++k) {
      if (k < doc.size() && k < code.size() && doc[k] == code[k]) continue;
      if (k >= code.size()) {
        ADD_FAILURE() << text << ": port " << doc[k].name << " (" << doc[k].direction
                      << ") is in docs/blocks.md but not in the code";
      } else if (k >= doc.size()) {
        ADD_FAILURE() << text << ": port " << code[k].name << " (" << code[k].direction << ", "
                      << code[k].lines << " lines) is missing from docs/blocks.md";
      } else {
        ADD_FAILURE() << text << ": port " << k + 1 << " is " << code[k].name << " ("
                      << code[k].direction << ", " << code[k].lines << " lines) in the code, "
                      << doc[k].name << " (" << doc[k].direction << ", " << doc[k].lines
                      << " lines) in docs/blocks.md";
      }
      ADD_FAILURE() << "the rows of " << text << " in the code's order:\n" << rows;
      // One missing row shifts all that follow, so only the first difference is reported, together
      // with the full set of rows.
      break;
    }
    // The block is destroyed before the clocks it was built on are freed.
    block.reset();
    Sgl::Clock::FreeClocks();
  }
  // The opposite direction: constructions the page names but the loop above did not build, in page
  // order.
  for (const std::string& text : order)
    EXPECT_TRUE(built.count(text)) << "docs/blocks.md names " << text
                                   << ", which the test does not build (add it to "
                                      "tests/docs/block_constructions.inc)";
}

}  // namespace
