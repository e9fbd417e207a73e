// The scheduler's fast path against its general loop, on random diagrams: every diagram is built
// and run twice, once with the general loop only, and both runs must give the same polls,
// deliveries and notifications in the same order, the same log lines, the same values from
// Execute and the same cycle counts. SGL_DIFFERENTIAL_SEEDS sets how many diagrams (default 1000)
// and SGL_DIFFERENTIAL_FIRST the first seed (scripts/differential.sh runs many more).
#include "core_test_util.h"

#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>

using Sgl::Clock;
using Sgl::ClockTestAccess;
using namespace sgltest;

namespace {

// The sources a routine can take off their clock.
class MutableSource : public TestSource {
 public:
  using Sgl::Source::UnregisterOutputClocks;
  using TestSource::TestSource;
};

// The two halves of a loop delay: a source emitting what the holder received one cycle before.
class HeldSource : public Sgl::Source {
 public:
  HeldSource(const std::string& n, Sgl::Clock_ptr clock) {
    SetName(n);
    SetNoOfOutputs(1);
    DefineOutput("out", 0);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &HeldSource::Emit;
  }
  Sgl::Float held = 0;

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<HeldSource*>(source);
    Events().push_back("poll:" + self->GetName());
    EXECUTE_PTR(self->OutputBlocks[0], self->OutputBlocks_InputNo[0], self->held + 1, self);
    return true;
  }
};
class Holder : public Sgl::Block {
 public:
  Holder(const std::string& n, HeldSource* target) : target_(target) {
    SetName(n);
    SetNoOfInputs(1, false);
    DefineInput("in", 0);
    Execute_ptr = &Holder::InputRoutine;
  }

 private:
  static void InputRoutine(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<Holder*>(block);
    Events().push_back("in:" + self->GetName() + "=" + Fmt(value));
    self->target_->held = value;
  }
  HeldSource* target_;
};

// A rate converter in two halves: the input side queues on one clock, the output side emits on
// another; with its queue empty it refuses once per instant (the input may still come in this
// instant) and then repeats its last value.
class BridgeOut : public Sgl::Source {
 public:
  BridgeOut(const std::string& n, Sgl::Clock_ptr clock) {
    SetName(n);
    SetNoOfOutputs(1);
    DefineOutput("out", 0);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &BridgeOut::Emit;
  }
  std::vector<Sgl::Float> queue;
  Sgl::Float last = 0;

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<BridgeOut*>(source);
    Events().push_back("poll:" + self->GetName());
    if (self->queue.empty() && clock->n != self->refused_at) {
      self->refused_at = clock->n;
      return false;
    }
    if (!self->queue.empty()) {
      self->last = self->queue.front();
      self->queue.erase(self->queue.begin());
    }
    EXECUTE_PTR(self->OutputBlocks[0], self->OutputBlocks_InputNo[0], self->last, self);
    return true;
  }
  uint32_t refused_at = ~0u;
};
class BridgeIn : public Sgl::Block {
 public:
  BridgeIn(const std::string& n, BridgeOut* out) : out_(out) {
    SetName(n);
    SetNoOfInputs(1, false);
    DefineInput("in", 0);
    Execute_ptr = &BridgeIn::InputRoutine;
  }

 private:
  static void InputRoutine(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<BridgeIn*>(block);
    Events().push_back("in:" + self->GetName() + "=" + Fmt(value));
    if (self->out_->queue.size() < 4) self->out_->queue.push_back(value);
  }
  BridgeOut* out_;
};

// A rate converter whose output side, with its queue empty, refuses without a trace and says so
// in KnownNotReady, as the library's converter does: the fast path leaves those polls out, the
// general loop makes them. The input side queues, per input, the outputs of the phases c, c + M,
// ... below L, so that on a clock derived by L/M from the input's the queue is never short.
class QuietOut : public Sgl::Source {
 public:
  QuietOut(const std::string& n, Sgl::Clock_ptr clock) {
    SetName(n);
    SetNoOfOutputs(1);
    DefineOutput("out", 0);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &QuietOut::Emit;
    KnownNotReady = true;
  }
  void Queue(Sgl::Float value) {
    queue.push_back(value);
    KnownNotReady = false;
  }

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<QuietOut*>(source);
    if (self->queue.empty()) return false;
    Events().push_back("poll:" + self->GetName());
    const Sgl::Float value = self->queue.front();
    self->queue.erase(self->queue.begin());
    self->KnownNotReady = self->queue.empty();
    EXECUTE_PTR(self->OutputBlocks[0], self->OutputBlocks_InputNo[0], value, self);
    return true;
  }
  std::vector<Sgl::Float> queue;
};
class QuietIn : public Sgl::Block {
 public:
  QuietIn(const std::string& n, QuietOut* out, uint64_t L, uint64_t M) : out_(out), L_(L), M_(M) {
    SetName(n);
    SetNoOfInputs(1, false);
    DefineInput("in", 0);
    Execute_ptr = &QuietIn::InputRoutine;
  }

 private:
  static void InputRoutine(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<QuietIn*>(block);
    Events().push_back("in:" + self->GetName() + "=" + Fmt(value));
    uint64_t phase = self->phase_;
    for (; phase < self->L_; phase += self->M_)
      self->out_->Queue(value * 10 + static_cast<Sgl::Float>(phase));
    self->phase_ = phase - self->L_;
  }
  QuietOut* out_;
  uint64_t L_, M_;
  uint64_t phase_ = 0;
};

// A source that changes the diagram from inside its routine at chosen polls.
class Mutator : public Sgl::Source {
 public:
  Mutator(const std::string& n, Sgl::Clock_ptr clock) {
    SetName(n);
    SetNoOfOutputs(1);
    DefineOutput("out", 0);
    RegisterOutputClock(clock, 0);
    OutputExecute_ptr = &Mutator::Emit;
  }
  std::vector<std::pair<unsigned, std::function<void()>>> actions;  // (poll, action)

 private:
  static bool Emit(OUTPUT_EXECUTE_ARGS) {
    auto* self = static_cast<Mutator*>(source);
    ++self->polls_;
    Events().push_back("poll:" + self->GetName());
    for (auto& a : self->actions)
      if (a.first == self->polls_) {
        Events().push_back("mutate:" + self->GetName());
        a.second();
      }
    EXECUTE_PTR(self->OutputBlocks[0], self->OutputBlocks_InputNo[0], 1, self);
    return true;
  }
  unsigned polls_ = 0;
};

// One random diagram, built and run the same way from its seed in either mode.
class RandomDiagram {
 public:
  explicit RandomDiagram(unsigned seed) : rng_(seed) {}

  std::vector<std::string> Run() {
    Events().clear();
    Build();
    std::vector<std::string> transcript;
    const unsigned calls = 2 + Pick(5);
    for (unsigned k = 0; k < calls; ++k) {
      const bool other = !b_clocks_.empty() && Pick(6) == 0;
      std::vector<Sgl::Clock_ptr>& domain = other ? b_clocks_ : a_clocks_;
      Sgl::Clock_ptr reference = domain[Pick(domain.size())];
      const uint64_t cycles = 1 + Pick(12);
      const uint64_t left = Clock::Execute(reference, cycles, Pick(8) == 0);
      std::string line = "execute " + std::to_string(cycles) + " -> " + std::to_string(left);
      for (Sgl::Clock_ptr c : a_clocks_) line += " " + std::to_string(c->n);
      for (Sgl::Clock_ptr c : b_clocks_) line += " " + std::to_string(c->n);
      transcript.push_back(line);
    }
    transcript.insert(transcript.end(), Events().begin(), Events().end());
    // Components first (they withdraw from their clocks), then the clocks.
    while (!parts_.empty()) parts_.pop_back();
    Clock::FreeClocks();
    return transcript;
  }

 private:
  size_t Pick(size_t n) { return static_cast<size_t>(rng_() % n); }
  std::string Name(const char* kind) { return kind + std::to_string(parts_.size()); }
  template <typename T, typename... Args>
  T* Make(Args&&... args) {
    auto part = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = part.get();
    parts_.push_back(std::move(part));
    return raw;
  }
  TestBlock* Sink() { return Make<TestBlock>(Name("k")); }

  // Ready, late once or twice per instant (asking for time or not), blocked after some samples,
  // or never ready.
  void Behave(TestSource* s) {
    const size_t kind = Pick(20);
    if (kind < 11) return;
    if (kind < 16) {
      s->refuse_per_instant = 1 + static_cast<int>(Pick(2));
      s->ask_for_time = Pick(2) == 0;
    } else if (kind < 18) {
      s->block_at = static_cast<unsigned>(3 + Pick(10));
    } else {
      s->refusals_total = Pick(3) == 0 ? -1 : static_cast<int>(5 + Pick(1500));
      s->ask_for_time = Pick(2) == 0;
    }
  }

  void Build() {
    Sgl::Clock_ptr a = Clock::CreateMasterClock();
    a_clocks_ = {a};
    const size_t derived = Pick(4);
    for (size_t k = 0; k < derived; ++k) {
      Sgl::Clock_ptr parent = a_clocks_[Pick(a_clocks_.size())];
      Sgl::Clock_ptr c = Clock::GetClock(parent, 1 + static_cast<int64_t>(Pick(3)),
                                         1 + static_cast<int64_t>(Pick(3)));
      if (std::find(a_clocks_.begin(), a_clocks_.end(), c) == a_clocks_.end())
        a_clocks_.push_back(c);
    }
    // Mostly one source per clock and nothing to notify, the diagrams the fast path takes.
    const bool plain = Pick(3) != 0;
    std::vector<TestSource*> sources;
    std::vector<Sgl::Clock_ptr> source_clocks;
    // A clock left to the quiet converter below, so that its output side may also come before
    // its feeder in the clock list.
    Sgl::Clock_ptr quiet_to = nullptr;
    if (a_clocks_.size() > 1 && Pick(3) == 0) quiet_to = a_clocks_[1 + Pick(a_clocks_.size() - 1)];
    for (Sgl::Clock_ptr c : a_clocks_) {
      if (c == quiet_to) continue;
      const size_t role = Pick(6);
      if (role == 0) {
        // A loop through a delay.
        HeldSource* held = Make<HeldSource>(Name("d"), c);
        TestBlock* through = Make<TestBlock>(Name("t"), 1, 2);
        Holder* holder = Make<Holder>(Name("h"), held);
        held->Output("out") >> through->Input("in");
        through->Output("out1") >> holder->Input("in");
        through->Output("out2") >> Sink()->Input("in");
        if (plain) continue;
      }
      for (size_t n = plain ? 1 : 1 + Pick(2); n > 0; --n) {
        auto* s = Make<MutableSource>(Name("s"), c, 2);
        Behave(s);
        s->Output("out1") >> Sink()->Input("in");
        sources.push_back(s);
        source_clocks.push_back(c);
      }
    }
    if (!plain)
      for (size_t n = Pick(3); n > 0; --n)
        Make<Listener>(Name("l"))->RegisterForNotification(a_clocks_[Pick(a_clocks_.size())]);
    // A converter between two clocks: fed by a source's second line.
    TestSource* fed = nullptr;
    if (a_clocks_.size() > 1 && !sources.empty() && Pick(2) == 0) {
      TestSource* feed = sources[Pick(sources.size())];
      Sgl::Clock_ptr to = a_clocks_[Pick(a_clocks_.size())];
      if (to != feed->last_clock && !(plain && Pick(2) == 0)) {
        BridgeOut* out = Make<BridgeOut>(Name("co"), to);
        feed->Output("out2") >> Make<BridgeIn>(Name("ci"), out)->Input("in");
        fed = feed;
        out->Output("out") >> Sink()->Input("in");
      }
    }
    // A quiet converter from a source's second line (unless the converter above took it) onto
    // the clock left to it, or onto one derived from the feeder's.
    if (!sources.empty() && (quiet_to != nullptr || Pick(2) == 0)) {
      const size_t k = Pick(sources.size());
      Sgl::Clock_ptr to = quiet_to;
      uint64_t L = 1 + Pick(3), M = 1 + Pick(3);
      if (to == nullptr) {
        to = Clock::GetClock(source_clocks[k], static_cast<int64_t>(L), static_cast<int64_t>(M));
        if (std::find(a_clocks_.begin(), a_clocks_.end(), to) == a_clocks_.end())
          a_clocks_.push_back(to);
      } else {
        const uint64_t from_length = source_clocks[k]->cycle_length;
        const uint64_t g = std::gcd(from_length, to->cycle_length);
        L = from_length / g;
        M = to->cycle_length / g;
      }
      if (sources[k] != fed) {
        QuietOut* out = Make<QuietOut>(Name("qo"), to);
        sources[k]->Output("out2") >> Make<QuietIn>(Name("qi"), out, L, M)->Input("in");
        out->Output("out") >> Sink()->Input("in");
      }
    }
    // Signal-activated clocks of a second domain, started by a clock trigger.
    b_clocks_.clear();
    if (Pick(3) == 0) {
      Sgl::Clock_ptr b = Clock::CreateMasterClock();
      b_clocks_ = {b};
      if (Pick(2) == 0)
        b_clocks_.push_back(Clock::GetClock(b, 1 + static_cast<int64_t>(Pick(2)), 2));
      for (Sgl::Clock_ptr c : b_clocks_) {
        TestSource* s = Make<TestSource>(Name("b"), c);
        if (Pick(4) == 0) Behave(s);
        s->Output("out") >> Sink()->Input("in");
      }
      Sgl::Clock_ptr at = a_clocks_[Pick(a_clocks_.size())];
      TestSource* act = Make<TestSource>(Name("a"), at);
      auto* trigger = Make<Sgl::u::ClockTrigger>(at, b_clocks_[Pick(b_clocks_.size())],
                                                 static_cast<int>(1 + Pick(3)));
      act->Output("out") >> trigger->Input("act");
    }
    // Routines that add or remove a source or a listener while the run goes on.
    if (Pick(3) != 0) {
      Sgl::Clock_ptr on = a_clocks_[Pick(a_clocks_.size())];
      Mutator* mutator = Make<Mutator>(Name("m"), on);
      mutator->Output("out") >> Sink()->Input("in");
      auto* spare = Make<MutableSource>(Name("spare"), nullptr, 1);
      spare->Output("out") >> Sink()->Input("in");
      Listener* listener = Make<Listener>(Name("l"));
      for (size_t n = 1 + Pick(3); n > 0; --n) {
        const unsigned poll = static_cast<unsigned>(1 + Pick(30));
        Sgl::Clock_ptr where = a_clocks_[Pick(a_clocks_.size())];
        switch (Pick(4)) {
          case 0:
            mutator->actions.push_back(
                {poll, [spare, where] { spare->RegisterOutputClock(where, 0); }});
            break;
          case 1:
            mutator->actions.push_back({poll, [spare] { spare->UnregisterOutputClocks(); }});
            break;
          case 2:
            mutator->actions.push_back(
                {poll, [listener, where] { listener->RegisterForNotification(where); }});
            break;
          default:
            if (sources.empty()) break;
            MutableSource* victim = static_cast<MutableSource*>(sources[Pick(sources.size())]);
            mutator->actions.push_back({poll, [victim] { victim->UnregisterOutputClocks(); }});
        }
      }
    }
  }

  std::mt19937 rng_;
  std::vector<Sgl::Clock_ptr> a_clocks_;
  std::vector<Sgl::Clock_ptr> b_clocks_;
  std::vector<std::unique_ptr<Sgl::Component>> parts_;
};

unsigned FromEnvironment(const char* name, unsigned fallback) {
  const char* text = std::getenv(name);
  return text == nullptr ? fallback : static_cast<unsigned>(std::strtoul(text, nullptr, 10));
}

std::vector<std::string> RunOnce(unsigned seed, bool general_only, sgltest::LogCapture& capture) {
  ClockTestAccess::ForceGeneralLoop(general_only);
  capture.clear();
  std::vector<std::string> transcript = RandomDiagram(seed).Run();
  transcript.push_back(capture.Dump());
  return transcript;
}

TEST_F(CoreTest, FastPathRunsAsTheGeneralLoop) {
  const bool forced = ClockTestAccess::GeneralLoopForced();
  Sgl::f::SetSleepFunction([](uint32_t) {});
  const unsigned first = FromEnvironment("SGL_DIFFERENTIAL_FIRST", 1);
  const unsigned seeds = FromEnvironment("SGL_DIFFERENTIAL_SEEDS", 1000);
  for (unsigned seed = first; seed < first + seeds; ++seed) {
    const std::vector<std::string> general = RunOnce(seed, true, capture);
    const std::vector<std::string> fast = RunOnce(seed, false, capture);
    ASSERT_EQ(fast, general) << "seed " << seed;
  }
  Sgl::f::SetSleepFunction(nullptr);
  ClockTestAccess::ForceGeneralLoop(forced);
}

}  // namespace
