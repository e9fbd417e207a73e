// Buffer blocks: what the input buffer sends, what the output buffer holds in each mode, the
// reads and their conversions, and the callback protocol seen from the client's routines.
#include <cstring>
#include <memory>
#include <string>

#include "io_test_util.h"

namespace {

using Sgl::Float;
using Sgl::e::BufferType;
using Sgl::e::SampleType;
using Sgl::u::InputBuffer;
using Sgl::u::OutputBuffer;

class BufferBlocksTest : public sgltest::IoTest {};

// What the client routines saw, in order.
struct Call {
  std::string kind;  // "notify" or "callback"
  uint64_t first;    // identifier, or the NoOfInputs argument
  uint64_t second;   // for callbacks: the identifier
  int64_t held;      // frames the buffer held (callbacks on an output buffer), else -1
  // Lets the tests compare whole call sequences in one EXPECT_EQ; the stream operator below makes
  // a mismatch readable.
  bool operator==(const Call& o) const {
    return kind == o.kind && first == o.first && second == o.second && held == o.held;
  }
};
std::ostream& operator<<(std::ostream& os, const Call& c) {
  return os << "{" << c.kind << " " << c.first << " " << c.second << " " << c.held << "}";
}
// The client routines are plain functions, so what they see goes into globals. A test that
// compares the sequence clears it first, since calls from an earlier test in the same process
// would still be there.
std::vector<Call> calls;
Sgl::Component_ptr last_caller = nullptr;

void RecordNotify(Sgl::Component_ptr caller, unsigned id) {
  last_caller = caller;
  // Notifications have no second identifier and report no fill level, hence 0 and -1.
  calls.push_back({"notify", id, 0, -1});
}

// Writes four frames 10, 20, ... (one per line) into an input buffer at every notification.
InputBuffer* feeding = nullptr;
void FeedNotify(Sgl::Component_ptr caller, unsigned id) {
  // Recorded first, so calls.size() below already counts the current notification and the values
  // written depend on it.
  RecordNotify(caller, id);
  // Start and stop are recorded but write nothing. The start call arrives from the constructor,
  // when the test has not yet been able to set feeding.
  if (id == Sgl::CallbackID_signal_start || id == Sgl::CallbackID_signal_stop || feeding == nullptr)
    return;
  std::vector<Float> frames;
  // The start call is entry 1, so the first data notification sees a size of 2 and writes 10 * (2
  // * 4 + f): 80, 90, 100, 110. The next goes on with 120, which makes a lost or repeated
  // notification visible in the output.
  for (int f = 0; f < 4; ++f) frames.push_back(static_cast<Float>(10 * (calls.size() * 4 + f)));
  // The size is in bytes, 16 for four floats. With reset set, the frames go to the start of the
  // buffer.
  feeding->WriteBuffer(frames.data(), static_cast<long>(frames.size() * 4), true,
                       SampleType::ST_float);
}

// The client stage of a callback form: at Init it stores a counter in the data slot; at each
// notification it reads every frame held (freeing them) and sends, on line k, the sum of the
// frames plus k; at Delete it releases the counter.
int live_states = 0;
// The NoOfInputs argument tells the calls apart: two special values mark Init and Delete, and in a
// notification it is the real number of input lines.
void Stage(unsigned NoOfInputs, unsigned NoOfOutputs, Sgl::Float_vector& out, Sgl::void_ptr* data,
           unsigned id, Sgl::Component_ptr caller) {
  last_caller = caller;
  // Used in the notification part only; Init and Delete come from the block's constructor and
  // destructor.
  OutputBuffer* block = dynamic_cast<OutputBuffer*>(caller);
  if (NoOfInputs == Sgl::Callback_Init) {
    *data = new int(0);
    ++live_states;
    calls.push_back({"callback", NoOfInputs, id, -1});
    // At Init the output vector must already have one entry per output line, set to zero.
    EXPECT_EQ(out, Sgl::Float_vector(NoOfOutputs, 0.0f));
    return;
  }
  if (NoOfInputs == Sgl::Callback_Delete) {
    // The slot is a void pointer, so it needs its type back before delete.
    delete static_cast<int*>(*data);
    *data = nullptr;
    --live_states;
    calls.push_back({"callback", NoOfInputs, id, -1});
    return;
  }
  // Works only if the pointer stored at Init is handed back in each notification.
  ++*static_cast<int*>(*data);
  // Taken before ReadBuffer, which frees the frames and would leave 0 to record.
  const int64_t held = block->NoOfSamples();
  calls.push_back({"callback", NoOfInputs, id, held});
  // With argument 1 GetBufferSize counts values, frames times lines, so the vector has room for a
  // full buffer.
  std::vector<Float> frames(static_cast<size_t>(block->GetBufferSize(1)));
  // The destination size is in bytes, and the reset of -1 empties the buffer, so the next
  // notification sees new frames only.
  const uint64_t got = block->ReadBuffer(frames.data(), static_cast<long>(frames.size() * 4), -1,
                                         SampleType::ST_float);
  Float sum = 0;
  // ReadBuffer returns frames, so the number of values is that times the input lines. Frames 1 to
  // 4 on one line give 10, sent as 10, 11, 12, 13 on four outputs.
  for (uint64_t i = 0; i < got * NoOfInputs; ++i) sum += frames[i];
  for (unsigned k = 0; k < NoOfOutputs; ++k) out[k] = sum + static_cast<Float>(k);
}

// A client that drops the values it was handed.
void Shrinking(unsigned NoOfInputs, unsigned, Sgl::Float_vector& out, Sgl::void_ptr*, unsigned,
               Sgl::Component_ptr) {
  // Init and Delete leave the vector alone; a notification empties it, although the block still
  // has output lines to serve.
  if (NoOfInputs != Sgl::Callback_Init && NoOfInputs != Sgl::Callback_Delete) out.clear();
}

// ---------------------------------------------------------------------------------------------
// Input buffer

TEST_F(BufferBlocksTest, InputBufferSendsWhatWasWritten) {
  struct Case {
    const char* name;
    BufferType mode;
    unsigned channels;
    std::vector<Float> first;  // written before the run
    bool reset;
    std::vector<Float> second;  // written after `cycles_between` cycles
    // Counts the cycles before the second write; a case with an empty second list does its whole
    // run here.
    uint64_t cycles_between;
    uint64_t cycles_after;
    std::vector<Float> sent;
  };
  // The two rewrite cases differ in the read position. Both leave 7, 8, 0, 0 in the buffer after
  // one frame has been sent. With reset, sending restarts at 7; without it, sending goes on at the
  // second entry, giving 8, 0, 0 and then 7 after the wrap.
  const Case cases[] = {
      {"standard: once, then zeros",
       BufferType::standard,
       1,
       {1, 2, 3, 4},
       false,
       {},
       6,
       0,
       {1, 2, 3, 4, 0, 0}},
      {"stop_when_full is standard here",
       BufferType::stop_when_full,
       1,
       {1, 2, 3, 4},
       false,
       {},
       6,
       0,
       {1, 2, 3, 4, 0, 0}},
      {"cyclic repeats", BufferType::cyclic, 1, {1, 2, 3, 4}, false, {}, 6, 0, {1, 2, 3, 4, 1, 2}},
      {"rewrite with reset restarts",
       BufferType::cyclic,
       1,
       {1, 2, 3, 4},
       true,
       {7, 8},
       1,
       4,
       {1, 7, 8, 0, 0}},
      {"rewrite without reset goes on",
       BufferType::cyclic,
       1,
       {1, 2, 3, 4},
       false,
       {7, 8},
       1,
       4,
       {1, 8, 0, 0, 7}},
      {"two channels, frame by frame",
       BufferType::standard,
       2,
       {1, -1, 2, -2},
       false,
       {},
       5,
       0,
       {1, -1, 2, -2, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      // The inner scope ends the block and the sink before FreeClocks takes away the clock they
      // run on.
      InputBuffer buffer(master, 4, c.channels, c.mode, -1, nullptr, 0);
      sgltest::RecordingSink sink(c.channels);
      ASSERT_TRUE(buffer.Output("out") >> sink.Input("in"));
      std::vector<Float> first = c.first;
      buffer.WriteBuffer(first.data(), static_cast<long>(first.size() * 4), false,
                         SampleType::ST_float);
      Sgl::Clock::Execute(master, c.cycles_between);
      // An empty second list means no second write at all, not a write of zero bytes, which would
      // be a different case.
      if (!c.second.empty()) {
        std::vector<Float> second = c.second;
        buffer.WriteBuffer(second.data(), static_cast<long>(second.size() * 4), c.reset,
                           SampleType::ST_float);
      }
      if (c.cycles_after > 0) Sgl::Clock::Execute(master, c.cycles_after);
      // The sink lists the values frame by frame, so 5 cycles on two channels give 10 values.
      EXPECT_EQ(sink.All(), c.sent);
    }
    Sgl::Clock::FreeClocks();
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, InputBufferConversionsAndRefusals) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  InputBuffer buffer(master, 4, 1, BufferType::cyclic, -1, nullptr, 0);
  sgltest::RecordingSink sink(1);
  ASSERT_TRUE(buffer.Output("out") >> sink.Input("in"));
  const char* const source = "Sgl::u::InputBuffer::WriteBuffer";

  // The extremes of the range: dividing by 32768 gives -1 exactly at the bottom, but 32767 / 32768
  // = 0.999969482421875 at the top.
  int16_t shorts[] = {-32768, 32767, 0, 16384};
  buffer.WriteBuffer(shorts, sizeof shorts, true, SampleType::ST_short);
  Sgl::Clock::Execute(master, 4);
  EXPECT_EQ(sink.All(), (std::vector<Float>{-1.0f, 0.999969482421875f, 0.0f, 0.5f}));

  // Unsigned bytes are centred on 128: 0 becomes -1, 255 becomes 127 / 128 = 0.9921875 and 128
  // becomes 0. Three values for four places: the fourth must be cleared, not keep the 0.5 of the
  // write before.
  uint8_t bytes[] = {0, 255, 128};
  buffer.WriteBuffer(bytes, sizeof bytes, true, SampleType::ST_uchar);
  Sgl::Clock::Execute(master, 4);
  // The sink keeps its values across runs, so the first four are those of the short write.
  EXPECT_EQ(sink.Line(0), (std::vector<Float>{-1.0f, 0.999969482421875f, 0.0f, 0.5f, -1.0f,
                                              0.9921875f, 0.0f, 0.0f}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  Float six[] = {1, 2, 3, 4, 5, 6};
  // 24 bytes for a buffer of four floats, 16 bytes. The clock does not run before the next write,
  // so only the error line is checked here.
  buffer.WriteBuffer(six, sizeof six, true, SampleType::ST_float);
  ASSERT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  EXPECT_EQ(log_.lines()[0].source, source);
  EXPECT_EQ(log_.lines()[0].message, "(InputBuffer) source_size (24) larger then Buffer size");

  log_.clear();
  // 7 bytes hold one whole float and a remainder. The error is reported, yet the whole float is
  // used and the rest of the buffer is cleared, so 1, 0, 0, 0 is sent.
  buffer.WriteBuffer(six, 7, true, SampleType::ST_float);
  ASSERT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
  EXPECT_EQ(log_.lines()[0].message, "(InputBuffer) source_size (7) doesn't match source_DataType");
  Sgl::Clock::Execute(master, 4);
  std::vector<Float> all = sink.All();
  EXPECT_EQ(std::vector<Float>(all.end() - 4, all.end()), (std::vector<Float>{1, 0, 0, 0}));

  log_.clear();
  // The unsupported type also replaces what was there: the 1 of the previous write must not be
  // sent again by this cyclic buffer.
  buffer.WriteBuffer(six, 8, true, SampleType::ST_int);  // no conversion of its own: silence
  EXPECT_TRUE(log_.HasError(source, "source_DataType not supported")) << log_.Dump();
  Sgl::Clock::Execute(master, 4);
  all = sink.All();
  EXPECT_EQ(std::vector<Float>(all.end() - 4, all.end()), (std::vector<Float>{0, 0, 0, 0}));
}

TEST_F(BufferBlocksTest, InputBufferNotifiesWithItsIdentifier) {
  calls.clear();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    // The client receives this identifier as 5, without its top byte.
    InputBuffer buffer(master, 4, 1, BufferType::standard, -1, FeedNotify, 0xAB000005u);
    // Set after construction and taken back before the buffer is destroyed, so FeedNotify does not
    // write through it during either.
    feeding = &buffer;
    // The constructor has already called the client, with the block itself as caller.
    EXPECT_EQ(last_caller, static_cast<Sgl::Component_ptr>(&buffer));
    sgltest::RecordingSink sink(1);
    ASSERT_TRUE(buffer.Output("out") >> sink.Input("in"));
    // With 4 frames in the buffer, 10 cycles need a refill before frames 1, 5 and 9: three
    // notifications, the last batch sent as far as 170.
    Sgl::Clock::Execute(master, 10);
    // A gapless stream: each notification comes just before a new pass through the buffer.
    EXPECT_EQ(sink.All(), (std::vector<Float>{80, 90, 100, 110, 120, 130, 140, 150, 160, 170}));
    feeding = nullptr;
  }
  // Compared after the inner scope, because the stop notification comes when the block is
  // destroyed.
  EXPECT_EQ(calls, (std::vector<Call>{{"notify", Sgl::CallbackID_signal_start, 0, -1},
                                      {"notify", 5, 0, -1},
                                      {"notify", 5, 0, -1},
                                      {"notify", 5, 0, -1},
                                      {"notify", Sgl::CallbackID_signal_stop, 0, -1}}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, InputBufferPortsAndEmptyBuffer) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  InputBuffer three(master, 2, 3, BufferType::standard, -1, nullptr, 0);
  EXPECT_EQ(three.GetName(), "InputBuffer");
  EXPECT_EQ(three.Output("out").Outputs, (std::vector<unsigned>{0, 1, 2}));
  // On a block with three lines, "out.im" names the second line and "out3" the third, counted from
  // 1.
  EXPECT_EQ(three.Output("out.im").Outputs, (std::vector<unsigned>{1}));
  EXPECT_EQ(three.Output("out3").Outputs, (std::vector<unsigned>{2}));
  // No channels at all still gives a block with one output, and without an error line.
  InputBuffer none(master, 3, 0, BufferType::standard, -1, nullptr, 0);
  EXPECT_EQ(none.GetNoOfOutputs(), 1u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  for (BufferType mode : {BufferType::standard, BufferType::cyclic}) {
    log_.clear();
    // The size is refused with an error line, but the block stays usable: it connects, takes a
    // write and sends zeros, 3 cycles of 2 lines.
    InputBuffer empty(master, 0, 2, mode, -1, nullptr, 0);
    EXPECT_TRUE(log_.HasError("Sgl::u::InputBuffer", "BufferSize (0) must be positive"))
        << log_.Dump();
    sgltest::RecordingSink sink(2);
    ASSERT_TRUE(empty.Output("out") >> sink.Input("in"));
    Float two[] = {1, 2};
    empty.WriteBuffer(two, sizeof two, true, SampleType::ST_float);
    Sgl::Clock::Execute(master, 3);
    EXPECT_EQ(sink.All(), std::vector<Float>(6, 0.0f));
    Sgl::Clock::FreeClocks();
    // The next mode needs a new master, the old one having just been freed.
    master = Sgl::Clock::CreateMasterClock();
  }
}

// ---------------------------------------------------------------------------------------------
// Output buffer

// Plays frames 1, 2, ... (frame n carries n and -n on two lines, or n on one) into `block`.
void Play(OutputBuffer& block, Sgl::Clock_ptr master, unsigned lines, uint64_t frames) {
  // Opposite signs on the two lines make it visible if the halves of a frame are swapped or come
  // from different frames.
  std::vector<Float> values;
  for (uint64_t n = 1; n <= frames; ++n) {
    values.push_back(static_cast<Float>(n));
    if (lines == 2) values.push_back(-static_cast<Float>(n));
  }
  // The source lives until the end of this function, so it is still connected during the run, and
  // is gone when the test goes on to read the block.
  auto source = std::make_unique<sgltest::PlaybackSource>(master, lines, values);
  // A failure here returns from Play alone; the calling test goes on.
  ASSERT_TRUE(source->Output("out") >> block.Input("in"));
  Sgl::Clock::Execute(master, frames);
}

TEST_F(BufferBlocksTest, OutputBufferModesWhenFull) {
  struct Case {
    BufferType mode;
    std::vector<Float> held;
    int64_t index;
  };
  // Six frames into room for four. Standard drops the oldest and holds 3 to 6, stop_when_full
  // keeps the first four, and cyclic overwrites from the start, so 5 and 6 replace 1 and 2. The
  // index is the number of frames held in the first two modes and the next write position, 2, in
  // cyclic mode.
  for (const Case& c : {Case{BufferType::standard, {3, 4, 5, 6}, 4},
                        Case{BufferType::stop_when_full, {1, 2, 3, 4}, 4},
                        Case{BufferType::cyclic, {5, 6, 3, 4}, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      OutputBuffer block(4, 1, c.mode, master, -1, nullptr, 0);
      Play(block, master, 1, 6);
      EXPECT_EQ(block.AccessBuffer(), c.held);
      EXPECT_EQ(block.NoOfSamples(), c.index);
      // Two lines: whole frames move and are dropped together.
      OutputBuffer two(4, 2, c.mode, master, -1, nullptr, 0);
      Play(two, master, 2, 6);
      std::vector<Float> frames;
      // The expected content follows from the one-line case: each held value v becomes the pair v,
      // -v.
      for (Float v : c.held) {
        frames.push_back(v);
        frames.push_back(-v);
      }
      EXPECT_EQ(two.AccessBuffer(), frames);
    }
    Sgl::Clock::FreeClocks();
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, OutputBufferReadsAndFreesRoom) {
  struct Case {
    const char* name;
    BufferType mode;
    uint64_t frames_in;
    long reset;
    uint64_t delivered;
    int64_t left;
    std::vector<Float> held_after;  // the frames still held, oldest first
  };
  // A positive reset asks for room for that many frames. With 3 of 4 held there is room for one,
  // so a reset of 2 drops frame 1 and leaves 2 and 3, while a reset of 1 drops nothing. Cyclic
  // mode hands out its whole storage, 4 frames although 2 arrived.
  const Case cases[] = {
      {"reset 2 on 3 of 4 drops the oldest", BufferType::standard, 3, 2, 3, 2, {2, 3}},
      {"reset 1 with room changes nothing", BufferType::standard, 3, 1, 3, 3, {1, 2, 3}},
      {"reset -1 empties", BufferType::standard, 3, -1, 3, 0, {}},
      {"reset -2 is the notification step", BufferType::standard, 4, -2, 4, 0, {}},
      {"reset 0 frees nothing", BufferType::standard, 4, 0, 4, 4, {1, 2, 3, 4}},
      {"reset -7 frees nothing", BufferType::standard, 4, -7, 4, 4, {1, 2, 3, 4}},
      {"reset above the size empties", BufferType::stop_when_full, 2, 99, 2, 0, {}},
      {"cyclic delivers its storage, any reset empties", BufferType::cyclic, 2, 5, 4, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
    {
      OutputBuffer block(4, 1, c.mode, master, -1, nullptr, 0);
      Play(block, master, 1, c.frames_in);
      Float out[6];
      // The marker -9 occurs in no result, so it shows which entries the read has written.
      std::fill(out, out + 6, -9.0f);
      // 16 bytes, room for four of the six entries in out.
      EXPECT_EQ(block.ReadBuffer(out, 16, c.reset, SampleType::ST_float), c.delivered);
      for (uint64_t i = 0; i < 4; ++i) {
        // Delivered frames count up from 1, storage that a cyclic buffer has not yet filled reads
        // as 0, and the part of the destination beyond the delivered frames is cleared.
        EXPECT_EQ(out[i], i < c.delivered
                              ? (c.mode == BufferType::cyclic && i >= c.frames_in ? 0.0f : i + 1.0f)
                              : 0.0f)
            << i;
      }
      EXPECT_EQ(out[4], -9.0f);  // nothing beyond dest_size
      EXPECT_EQ(block.NoOfSamples(), c.left);
      // The storage of a cyclic buffer does not start with its oldest frame, so held_after does
      // not apply to it.
      if (c.mode != BufferType::cyclic) {
        const Sgl::Float_vector& held = block.AccessBuffer();
        // AccessBuffer gives the full storage; the frames still held are its first entries.
        EXPECT_EQ(std::vector<Float>(held.begin(), held.begin() + c.left), c.held_after);
      }
    }
    Sgl::Clock::FreeClocks();
  }
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, OutputBufferConversionsAndMessages) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  OutputBuffer block(4, 2, BufferType::standard, master, -1, nullptr, 0);
  EXPECT_EQ(block.GetName(), "OutputBuffer");
  // The argument selects the unit: 4 frames for 0, 8 values for 1 and 32 bytes of float for 2.
  EXPECT_EQ(block.GetBufferSize(2), 32);
  EXPECT_EQ(block.GetBufferSize(1), 8);
  EXPECT_EQ(block.GetBufferSize(0), 4);
  EXPECT_EQ(block.Input("in.im").Inputs, (std::vector<unsigned>{1}));
  std::vector<Float> values{1.0f, -1.0f, 0.5f, 2.0f};
  auto source = std::make_unique<sgltest::PlaybackSource>(master, 2, values);
  ASSERT_TRUE(source->Output("out") >> block.Input("in"));
  Sgl::Clock::Execute(master, 2);

  int16_t shorts[6];
  // Filled with 7 so that clearing of the unused third frame can be seen.
  std::fill(shorts, shorts + 6, 7);
  EXPECT_EQ(block.ReadBuffer(shorts, sizeof shorts, 0, SampleType::ST_short), 2u);
  // Values outside the range are clamped: 1.0 would be 32768 and becomes 32767, and 2.0 ends at
  // the same limit, while -1.0 fits exactly.
  EXPECT_EQ(std::vector<int16_t>(shorts, shorts + 6),
            (std::vector<int16_t>{32767, -32768, 16384, 32767, 0, 0}));
  uint8_t bytes[4];
  // Centred on 128 as in the input buffer: 0.5 becomes 64 + 128 = 192, and 1.0 is clamped to 255.
  // The earlier read had a reset of 0, so both frames are still there.
  EXPECT_EQ(block.ReadBuffer(bytes, sizeof bytes, 0, SampleType::ST_uchar), 2u);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{255, 0, 192, 255}));
  int32_t ints[2] = {3, 3};
  // An unsupported type here delivers 0 frames and leaves the destination as it was, without an
  // error line; WriteBuffer does report one.
  EXPECT_EQ(block.ReadBuffer(ints, sizeof ints, 0, SampleType::ST_int), 0u);
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();

  EXPECT_EQ(block.ReadBuffer(nullptr, 8, 0, SampleType::ST_float), 0u);
  EXPECT_TRUE(log_.HasError("Sgl::u::OutputBuffer::ReadBuffer", "dest == NULL !!!"));
  log_.clear();
  Float three[3];
  // A frame is 2 floats, 8 bytes, so 12 bytes hold one frame and a half. One whole frame is
  // delivered, along with the error line.
  EXPECT_EQ(block.ReadBuffer(three, 12, 0, SampleType::ST_float), 1u);
  ASSERT_EQ(log_.ErrorCount(), 1u);
  EXPECT_EQ(log_.lines()[0].message, "(OutputBuffer) dest_size (12) doesn't match dest_DataType");
}

TEST_F(BufferBlocksTest, NotificationFormProtocol) {
  calls.clear();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    OutputBuffer block(8, 1, BufferType::standard, master, -1, RecordNotify, 0x7F000042u);
    // The notification form has no output lines, and its identifier reaches the client as 0x42,
    // again without the top byte.
    EXPECT_EQ(block.GetNoOfOutputs(), 0u);
    // One notification before the first frame and one more for each 8 frames taken in: 17 frames
    // give three.
    Play(block, master, 1, 17);
  }
  EXPECT_EQ(calls, (std::vector<Call>{{"notify", Sgl::CallbackID_signal_start, 0, -1},
                                      {"notify", 0x42, 0, -1},
                                      {"notify", 0x42, 0, -1},
                                      {"notify", 0x42, 0, -1},
                                      {"notify", Sgl::CallbackID_signal_stop, 0, -1}}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, OneClockCallbackFormProtocol) {
  calls.clear();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    OutputBuffer block(4, 1, BufferType::standard, master, -1, 4, Stage, 0xFF000003u);
    // Init has already run inside the constructor; the count returns to 0 once the block is
    // destroyed.
    EXPECT_EQ(live_states, 1);
    EXPECT_EQ(block.Output("out").Outputs, (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(block.Output("out4").Outputs, (std::vector<unsigned>{3}));
    sgltest::RecordingSink sink(4);
    ASSERT_TRUE(block.Output("out") >> sink.Input("in"));
    Play(block, master, 1, 12);
    // New values once every 4 input frames, computed from the 4 frames before.
    EXPECT_EQ(sink.All(), (std::vector<Float>{0, 1, 2, 3, 10, 11, 12, 13, 26, 27, 28, 29}));
  }
  EXPECT_EQ(live_states, 0);
  // This form passes the identifier on complete, top byte included, unlike the notification form.
  EXPECT_EQ(calls, (std::vector<Call>{{"callback", Sgl::Callback_Init, 0xFF000003u, -1},
                                      {"callback", 1, 0xFF000003u, 0},
                                      {"callback", 1, 0xFF000003u, 4},
                                      {"callback", 1, 0xFF000003u, 4},
                                      {"callback", Sgl::Callback_Delete, 0xFF000003u, -1}}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, TwoClockCallbackFormProtocol) {
  calls.clear();
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    // The slow clock ticks once in 4 master cycles, so 12 input frames give three notifications.
    Sgl::Clock_ptr slow = Sgl::Clock::GetClock(master, 1, 4);
    // The output clock takes the place of the notification step. The buffer has room for 8 frames,
    // yet each later notification finds 4, the number that arrived since the one before.
    OutputBuffer block(8, 1, BufferType::standard, master, slow, 2, Stage, 0xFF000003u);
    sgltest::RecordingSink sink(2);
    ASSERT_TRUE(block.Output("out") >> sink.Input("in"));
    EXPECT_EQ(block.GetOutputClock(0), slow);
    Play(block, master, 1, 12);
    EXPECT_EQ(sink.All(), (std::vector<Float>{0, 1, 10, 11, 26, 27}));
  }
  // Checked after the inner scope, as Delete is called when the block is destroyed.
  EXPECT_EQ(live_states, 0);
  // The same sequence as in the one-clock form, but here the identifier arrives without its top
  // byte, as 3.
  EXPECT_EQ(calls, (std::vector<Call>{{"callback", Sgl::Callback_Init, 3, -1},
                                      {"callback", 1, 3, 0},
                                      {"callback", 1, 3, 4},
                                      {"callback", 1, 3, 4},
                                      {"callback", Sgl::Callback_Delete, 3, -1}}));
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, TwoClockFormSendsOncePerNotification) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  Sgl::Clock_ptr slow = Sgl::Clock::GetClock(master, 1, 2);
  OutputBuffer block(4, 1, BufferType::standard, master, slow, 1, Stage, 0);
  sgltest::RecordingSink sink(1);
  ASSERT_TRUE(block.Output("out") >> sink.Input("in"));
  // The block's own source polls before anything; with the notification first there are always
  // values.
  Play(block, master, 1, 4);
  // 4 master cycles are 2 ticks of the slow clock, so exactly two values must arrive, neither a
  // missing first one nor an extra one.
  EXPECT_EQ(sink.count(), 2u);
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(BufferBlocksTest, ShrunkOutputsAndEmptyBuffersStayInBounds) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  {
    // A notification step of 2 and three output lines: 4 frames make two notifications, and the 6
    // values sent must be zeros although the client left the vector empty.
    OutputBuffer block(4, 1, BufferType::standard, master, 2, 3, Shrinking, 0);
    sgltest::RecordingSink sink(3);
    ASSERT_TRUE(block.Output("out") >> sink.Input("in"));
    Play(block, master, 1, 4);
    EXPECT_EQ(sink.All(), std::vector<Float>(6, 0.0f));
    EXPECT_TRUE(log_.HasError("Sgl::u::OutputBuffer",
                              "the callback left 0 output values for 3 output lines"))
        << log_.Dump();
  }
  Sgl::Clock::FreeClocks();
  for (BufferType mode : {BufferType::standard, BufferType::cyclic, BufferType::stop_when_full}) {
    log_.clear();
    master = Sgl::Clock::CreateMasterClock();
    {
      OutputBuffer block(0, 2, mode, master, -1, nullptr, 0);
      EXPECT_TRUE(log_.HasError("Sgl::u::OutputBuffer", "BufferSize (0) must be positive"))
          << log_.Dump();
      // Frames sent into a buffer without room are dropped in each of the three modes, and the
      // count of held frames stays 0.
      Play(block, master, 2, 5);
      EXPECT_EQ(block.NoOfSamples(), 0);
      // Starts as fives, so the zero checked below must come from the read.
      Float out[2] = {5, 5};
      EXPECT_EQ(block.ReadBuffer(out, sizeof out, -1, SampleType::ST_float), 0u);
      EXPECT_EQ(out[0], 0.0f);  // nothing held: all of dest is cleared
    }
    Sgl::Clock::FreeClocks();
  }
}

TEST_F(BufferBlocksTest, ConstantInputsFillTheFramesAfterTheFirst) {
  Sgl::Clock_ptr master = Sgl::Clock::CreateMasterClock();
  OutputBuffer block(4, 2, BufferType::standard, master, -1, nullptr, 0);
  // A constant input is not fed by a source; its value must still appear in the frames beside the
  // samples arriving on in1.
  ASSERT_TRUE(block.SetConstInput("in2", 0.5f));
  std::vector<Float> values{1, 2, 3};
  sgltest::PlaybackSource source(master, 1, values);
  ASSERT_TRUE(source.Output("out") >> block.Input("in1"));
  Sgl::Clock::Execute(master, 3);
  // Pairs of in1 and in2. The first frame has 0 on the constant line, the second and third have
  // 0.5. The last pair is storage beyond the three frames received; it already carries the
  // constant, with 0 on in1.
  EXPECT_EQ(block.AccessBuffer(), (std::vector<Float>{1, 0, 2, 0.5f, 3, 0.5f, 0, 0.5f}));
}

}  // namespace
