// The guard against feedback loops that never end: a loop whose blocks all pass a sample on at
// once (no Sgl::u::LoopDelay in it) calls round and round within one hop. The hop compares the
// stack pointer with a floor set while Execute runs; below it the loop is reported and left.
#include "Sgl_logstream.h"
#include "core/component.h"

#include <deque>
#include <string>
#include <unordered_map>

#if defined(__GLIBC__)
#include <pthread.h>
#endif

namespace Sgl {

uintptr_t Component::HopStackFloor = 0;

namespace {
// Left for the report, the unwinding and whatever a routine does between two hops.
constexpr uintptr_t StackReserve = 256 * 1024;
// Assumed when the thread's stack cannot be asked for.
constexpr uintptr_t AssumedStack = 1024 * 1024;

unsigned GuardDepth = 0;  // nested runs of signal-activated clocks keep the outer floor
bool LoopReported = false;

uintptr_t StackPointerNow() {
#if defined(__GNUC__)
  // The frame itself, not a local, which a sanitizer may keep on a stack of its own.
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#else
  const char probe = 0;
  return reinterpret_cast<uintptr_t>(&probe);
#endif
}

// Lowest usable address of this thread's stack and its size, asked for once per thread.
void ThreadStack(uintptr_t& low, uintptr_t& size) {
  thread_local uintptr_t cached_low = 0;
  thread_local uintptr_t cached_size = 0;
  if (cached_size == 0) {
#if defined(__GLIBC__)
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      size_t bytes = 0;
      if (pthread_attr_getstack(&attr, &addr, &bytes) == 0 && bytes != 0) {
        cached_low = reinterpret_cast<uintptr_t>(addr);
        cached_size = bytes;
      }
      pthread_attr_destroy(&attr);
    }
#endif
    if (cached_size == 0) {
      const uintptr_t sp = StackPointerNow();
      cached_size = AssumedStack;
      cached_low = sp > AssumedStack ? sp - AssumedStack : 0;
    }
  }
  low = cached_low;
  size = cached_size;
}

// The main thread's stack is asked for before main (for that thread the answer is read from
// the process's memory map), so a run never pays for it.
[[maybe_unused]] const bool MainThreadStackKnown = [] {
  uintptr_t low = 0, size = 0;
  ThreadStack(low, size);
  return size != 0;
}();

uintptr_t FloorForThisThread() {
  uintptr_t low = 0, size = 0;
  ThreadStack(low, size);
  const uintptr_t reserve = size / 4 < StackReserve ? size / 4 : StackReserve;
  uintptr_t floor = low + reserve;
  const uintptr_t sp = StackPointerNow();
  // Called already deep down the stack: half of what is left still goes to the hops.
  if (sp < floor + reserve) floor = sp > low ? low + (sp - low) / 2 : sp;
  return floor;
}

// The shortest way round from `start` back to it along output lines, as "A -> B -> A"; with
// `skip_sources`, through blocks only (a source's side of a hybrid emits on its clock and so
// breaks a loop). Empty when there is none.
std::string LoopThrough(Component_ptr start, Block_ptr dummy, bool skip_sources,
                        const std::vector<Block_ptr>& (*outs)(Component_ptr)) {
  std::unordered_map<Component_ptr, Component_ptr> came_from;
  std::deque<Component_ptr> queue{start};
  while (!queue.empty()) {
    Component_ptr c = queue.front();
    queue.pop_front();
    for (Block_ptr b : outs(c)) {
      Component_ptr r = b;
      if (b == nullptr || b == dummy ||
          (skip_sources && b->Convert2Source() != nullptr && r != start))
        continue;
      if (r == start) {
        std::string names = start->GetName();
        for (Component_ptr k = c; k != start; k = came_from[k])
          names = k->GetName() + " -> " + names;
        return start->GetName() + " -> " + names;
      }
      if (came_from.emplace(r, c).second) queue.push_back(r);
    }
  }
  return std::string();
}
}  // namespace

Component::HopGuard::HopGuard() {
  if (GuardDepth++ > 0) return;
  LoopReported = false;
  HopStackFloor = FloorForThisThread();
}

Component::HopGuard::~HopGuard() {
  if (--GuardDepth > 0) return;
  HopStackFloor = 0;
}

void Component::RefuseRunawayHop(unsigned line) {
  if (HopStackFloor == 0) return;  // not below a floor: a run that ended meanwhile
  // Every later hop of this run lands here as well, so the calls unwind without going round
  // again and the rest of the run passes nothing on.
  HopStackFloor = UINTPTR_MAX;
  if (LoopReported) return;
  LoopReported = true;
  auto outs = [](Component_ptr c) -> const std::vector<Block_ptr>& { return c->OutputBlocks; };
  std::string loop;
  for (bool skip_sources : {true, false}) {
    if (loop.empty()) loop = LoopThrough(this, &DummyBlock, skip_sources, outs);
    if (loop.empty() && line < NoOfOutputs && OutputBlocks[line] != &DummyBlock)
      loop = LoopThrough(OutputBlocks[line], &DummyBlock, skip_sources, outs);
  }
  if (loop.empty()) loop = GetName();
  LogError("Sgl::Clock::Execute") << "Feedback loop without Sgl::u::LoopDelay runs without end ("
                                  << loop << "); the rest of this run is dropped" << std::endl;
}

}  // namespace Sgl
