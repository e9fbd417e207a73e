// Who feeds an input line: the two feeder searches over the registry, with constant lines and
// the provisional records of macro boundaries.
#include "macro_test_util.h"

#include <functional>

using namespace sgltest;

namespace {

struct Feeder {
  bool found;
  Sgl::Component_ptr block;
  unsigned line;
};

// Both searches, reached through a class derived from the component root.
struct FeederPeek : Sgl::Component {
  static Feeder First(Sgl::Component_ptr target, unsigned input) {
    Feeder f{false, nullptr, 99};
    f.found = IsOutputConnectedToThisInput(target, input, f.block, f.line);
    return f;
  }
  static Feeder Second(Sgl::Component_ptr target, unsigned input) {
    Feeder f{false, nullptr, 99};
    f.found = IsOutputConnectedToThisInput2(target, input, f.block, f.line);
    return f;
  }
};

enum class Who { none, source, boundary };

// A diagram built for one case; `target` and `input` name the line asked about.
struct Scene {
  Sgl::Clock_ptr clock = nullptr;
  std::unique_ptr<TestMacro> macro;
  std::unique_ptr<TestSource> source;
  std::unique_ptr<TestBlock> block;
  Sgl::Component_ptr target = nullptr;
  unsigned input = 0;

  Sgl::Component_ptr Resolve(Who who) const {
    if (who == Who::source) return source.get();
    if (who == Who::boundary) return macro->In();
    return nullptr;
  }
};

struct FeederCase {
  const char* name;
  std::function<void(Scene&)> build;
  bool first_found;
  Who first_block;
  bool second_found;
  Who second_block;
  unsigned line;  // the feeder's output line when a feeder is named
};
void PrintTo(const FeederCase& c, std::ostream* os) { *os << c.name; }

class FeederSearch : public CoreTest, public ::testing::WithParamInterface<FeederCase> {};

TEST_P(FeederSearch, BothForms) {
  const FeederCase& c = GetParam();
  Scene scene;
  scene.clock = Sgl::Clock::CreateMasterClock();
  c.build(scene);
  const Feeder first = FeederPeek::First(scene.target, scene.input);
  const Feeder second = FeederPeek::Second(scene.target, scene.input);
  EXPECT_EQ(first.found, c.first_found);
  EXPECT_EQ(first.block, scene.Resolve(c.first_block));
  EXPECT_EQ(second.found, c.second_found);
  EXPECT_EQ(second.block, scene.Resolve(c.second_block));
  if (c.first_block != Who::none) {
    EXPECT_EQ(first.line, c.line);
  }
  if (c.second_block != Who::none) {
    EXPECT_EQ(second.line, c.line);
  }
}

// The inner block of a macro whose input boundary was connected inside before anything fed the
// macro: the boundary's line records the inner block as its receiver, a provisional link.
void ProvisionalInner(Scene& s) {
  s.macro = std::make_unique<TestMacro>("M", false);
  ASSERT_TRUE(s.macro->ConnectIn());
  s.target = s.macro->inner.get();
}

INSTANTIATE_TEST_SUITE_P(
    Core, FeederSearch,
    ::testing::Values(
        FeederCase{"NullTarget", [](Scene& s) { s.target = nullptr; }, false, Who::none, false,
                   Who::none, 0},
        FeederCase{"SourceIsNoBlock",
                   [](Scene& s) {
                     s.source = std::make_unique<TestSource>("src", s.clock);
                     s.target = s.source.get();
                   },
                   false, Who::none, false, Who::none, 0},
        FeederCase{"Unfed",
                   [](Scene& s) {
                     s.block = std::make_unique<TestBlock>("b", 2);
                     s.target = s.block.get();
                   },
                   false, Who::none, false, Who::none, 0},
        FeederCase{"FedOnItsSecondLine",
                   [](Scene& s) {
                     s.source = std::make_unique<TestSource>("src", s.clock, 2);
                     s.block = std::make_unique<TestBlock>("b", 1);
                     ASSERT_TRUE(s.source->Output("out2") >> s.block->Input("in"));
                     s.target = s.block.get();
                   },
                   true, Who::source, true, Who::source, 1},
        FeederCase{"ConstantLineHasNoFeeder",
                   [](Scene& s) {
                     s.block = std::make_unique<TestBlock>("b", 2);
                     ASSERT_TRUE(s.block->SetConstInput("in2", 1.5f));
                     s.target = s.block.get();
                     s.input = 1;
                   },
                   true, Who::none, true, Who::none, 0},
        // Only the boundary's record points at the line: fed for the first form, not for the
        // second, and both name the boundary.
        FeederCase{"OnlyAProvisionalLink", ProvisionalInner, true, Who::boundary, false,
                   Who::boundary, 0},
        // The boundary's record comes first in the registry; the scan goes on to the producer.
        FeederCase{"ProducerAfterAProvisionalLink",
                   [](Scene& s) {
                     ProvisionalInner(s);
                     s.source = std::make_unique<TestSource>("src", s.clock);
                     ASSERT_TRUE(s.source->Output("out") >> s.macro->Input("in1"));
                   },
                   true, Who::source, true, Who::source, 0},
        // A boundary's own line: its recorded producer.
        FeederCase{"BoundaryLine",
                   [](Scene& s) {
                     s.macro = std::make_unique<TestMacro>("M");
                     s.source = std::make_unique<TestSource>("src", s.clock);
                     ASSERT_TRUE(s.source->Output("out") >> s.macro->Input("in1"));
                     s.target = s.macro->In();
                   },
                   true, Who::source, true, Who::source, 0},
        FeederCase{"UnfedBoundaryLine",
                   [](Scene& s) {
                     s.macro = std::make_unique<TestMacro>("M");
                     s.target = s.macro->In();
                   },
                   false, Who::none, false, Who::none, 0}),
    [](const ::testing::TestParamInfo<FeederCase>& info) { return info.param.name; });

}  // namespace
