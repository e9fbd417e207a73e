// Tearing a diagram down in any order relative to Sgl::Clock::FreeClocks. The sanitizer build
// turns every read of a released clock or component into a failure.
#include "core_test_util.h"

using Sgl::Clock;
using namespace sgltest;

namespace {

enum class Order { ComponentsThenClocks, ClocksThenComponents, ClocksThenReverse, Interleaved };
// PrintToString finds this by overload and its text becomes the test's name. The strings are
// indexed by the enum value, so both lists must keep the same order.
void PrintTo(Order o, std::ostream* os) {
  const char* names[] = {"ComponentsThenClocks", "ClocksThenComponents", "ClocksThenReverse",
                         "Interleaved"};
  *os << names[static_cast<int>(o)];
}

class Teardown : public CoreTest, public ::testing::WithParamInterface<Order> {};

TEST_P(Teardown, InAnyOrder) {
  Sgl::Clock_ptr m = Clock::CreateMasterClock();
  Sgl::Clock_ptr fast = Clock::GetClock(m, 2, 1);
  Sgl::Clock_ptr other = Clock::CreateMasterClock();
  // The vector owns the parts while the raw pointers are used for wiring. The Interleaved case
  // depends on the positions: 0 is src and 3 is A.
  std::vector<std::unique_ptr<Sgl::Component>> parts;
  auto* src = new TestSource("src", m);
  auto* fast_src = new TestSource("fast", fast);
  auto* far_src = new TestSource("far", other);
  auto* a = new TestBlock("A", 1, 1);
  auto* b = new TestBlock("B", 2);
  auto* c = new TestBlock("C");
  auto* l = new Listener("L");
  parts.emplace_back(src);
  parts.emplace_back(fast_src);
  parts.emplace_back(far_src);
  parts.emplace_back(a);
  parts.emplace_back(b);
  parts.emplace_back(c);
  parts.emplace_back(l);
  src->Output("out") >> a->Input("in");
  src->Output("out") >> c->Input("in");  // automatic splitter
  a->Output("out") >> b->Input("in1");
  fast_src->Output("out") >> b->Input("in2");
  EXPECT_FALSE(far_src->Output("out") >> c->Input("in"));  // already fed
  // The listener is registered with two separate domains, so its own destruction must cope with
  // either of them having been released before.
  l->RegisterForNotification(m);
  l->RegisterForNotification(other);
  EXPECT_EQ(Clock::Execute(m, 4), 0u);
  EXPECT_EQ(Clock::Execute(other, 2), 0u);
  // Four ticks of m give four samples. The two ticks of the other master add none; with the
  // refused connection in place there would be six.
  EXPECT_EQ(c->sets.size(), 4u);
  // Seven parts, the automatic splitter and the one entry that remains after every teardown make
  // nine.
  ASSERT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 9);

  switch (GetParam()) {
    case Order::ComponentsThenClocks:
      parts.clear();
      Clock::FreeClocks();
      break;
    case Order::ClocksThenComponents:
      Clock::FreeClocks();
      parts.clear();
      break;
    case Order::ClocksThenReverse:
      // Here the parts go strictly last to first, so the receivers die before the producers that
      // feed them.
      Clock::FreeClocks();
      while (!parts.empty()) parts.pop_back();
      break;
    case Order::Interleaved:
      parts[3].reset();  // A: its receiver loses a line while the clocks live
      // Releases the domain of m, including the derived clock, while the other master lives on
      // until the general call below.
      Clock::FreeClocks(m);
      parts[0].reset();  // the producer of the splitter, after its domain is gone
      Clock::FreeClocks();
      parts.clear();
      break;
  }
  // Nothing here owns the splitter, so a count of one also proves that it went with its
  // connections.
  EXPECT_EQ(Sgl::Component::GetNoOfComponentsInTable(), 1);
  EXPECT_EQ(Clock::GetNoOfClocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Core, Teardown,
                         ::testing::Values(Order::ComponentsThenClocks, Order::ClocksThenComponents,
                                           Order::ClocksThenReverse, Order::Interleaved),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           return ::testing::PrintToString(info.param);
                         });

}  // namespace
