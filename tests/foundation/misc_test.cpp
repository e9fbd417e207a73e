// Small helpers of the foundation: gcd, the version record, sample sizes, directory creation,
// the sleep hook and the order of static initialisation.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Sgl_lib.h"
#include "log_capture.h"

namespace {

// The && matters: `info` is filled only when stat succeeds. A symbolic link to a directory counts
// as a directory, because stat follows links.
bool IsDir(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// rm -rf also succeeds if the path is already gone, so a failure here means that something could
// not be removed.
void RemoveTree(const std::string& path) {
  std::string command = "rm -rf '" + path + "'";
  ASSERT_EQ(system(command.c_str()), 0);
}

TEST(Gcd, Table) {
  struct Case {
    // The operands are 64 bits wide. 2^40 is 4 * 2^38, so its divisor with 3 * 2^38 is 2^38, which
    // a 32-bit result would lose. A zero operand gives the other one, and two zeros give 0.
    uint64_t a, b, expected;
  } cases[] = {{12, 18, 6}, {18, 12, 6}, {7, 0, 7},           {0, 7, 7},
               {0, 0, 0},   {1, 1, 1},   {48000, 44100, 300}, {1ull << 40, 3ull << 38, 1ull << 38},
               {17, 5, 1}};
  for (const Case& c : cases) EXPECT_EQ(Sgl::f::gcd(c.a, c.b), c.expected) << c.a << "," << c.b;
}

TEST(Version, RecordMacrosAndBanner) {
  Sgl::libver v = Sgl::lib_version();
  // The numbers are repeated in the record, the macros and the banner, so a version change has to
  // update every check here. The banner pads the build to three digits, the macro string does not.
  EXPECT_EQ(v.major, 0);
  EXPECT_EQ(v.minor, 20);
  EXPECT_EQ(v.build, 24);
  EXPECT_EQ(Sgl_VER_MAJOR, 0);
  EXPECT_EQ(Sgl_VER_MINOR, 20);
  EXPECT_EQ(Sgl_VER_BUILD, 24);
  EXPECT_STREQ(Sgl_VER, "0.20.24");
  std::string banner = Sgl::lib_version_string();
  // rfind with position 0 can match only at the start, so a result of 0 means that the banner
  // begins with this text.
  EXPECT_EQ(
      banner.rfind("Signal processing in this application is built on\nVexilo ver. 0.20.024", 0),
      0u)
      << banner;
  EXPECT_NE(banner.back(), '\n');
}

TEST(SampleSize, Table) {
  using T = Sgl::e::SampleType;
  // A negative size marks types with no size to report, and ST_int is among them. The bit types
  // give 0, so callers cannot divide by the result unchecked.
  struct Case {
    T type;
    int32_t size;
  } cases[] = {{T::ST_none, -1},  {T::ST_float, 4},        {T::ST_scaled_float, -1},
               {T::ST_uchar, 1},  {T::ST_short, 2},        {T::ST_int, -1},
               {T::ST_bit, 0},    {T::ST_bit_reversed, 0}, {T::ST_bit_text, 1},
               {T::ST_double, 8}, {T::ST_long_double, 16}, {T::ST_tchar, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(Sgl::f::SampleType2SampleSize(c.type), c.size) << static_cast<int>(c.type);
}

// Runs inside a directory of its own: the tests of this area run in parallel processes.
class DirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdir fails if the directory exists, so the test cannot start on top of leftovers.
    ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    // The process has to leave the directory first, since the path to remove is relative to the
    // parent.
    ASSERT_EQ(chdir(".."), 0);
    RemoveTree(dir_);
  }
  const std::string dir_ = "dirtest_" + std::to_string(getpid());
  // As a member it captures from before SetUp until after TearDown, so every log line of the test
  // is recorded.
  sgltest::LogCapture log_;
};

TEST_F(DirTest, MakeDir) {
  EXPECT_TRUE(Sgl::f::MakeDir("md", ""));
  EXPECT_TRUE(IsDir("md"));
  EXPECT_TRUE(Sgl::f::MakeDir("md", ""));  // existing: still true
  EXPECT_TRUE(Sgl::f::MakeDir("sub", "md"));
  EXPECT_TRUE(IsDir("md/sub"));
  EXPECT_TRUE(log_.lines().empty()) << log_.Dump();

  // The parent is checked on its own and named in the error, and it is not created on the way.
  EXPECT_FALSE(Sgl::f::MakeDir("x", "md/missing"));
  EXPECT_TRUE(log_.HasError("Sgl::f::MakeDir", "Parent directory does not exist"));
  EXPECT_FALSE(IsDir("md/missing"));

  log_.clear();
  // Here the missing level is part of the path itself, so the parent check does not apply and the
  // creation fails instead, with a different message.
  EXPECT_FALSE(Sgl::f::MakeDir("md/missing/deeper", ""));
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_EQ(log_.lines()[0].message, "Could not create directory");
  EXPECT_TRUE(log_.lines()[0].is_error);
}

TEST_F(DirTest, MakeDirEx) {
  // The rows share one directory and depend on their order. The first needs "md" to be missing,
  // the second creates it, and the later ones build on that tree.
  struct Case {
    const char* path;
    std::vector<const char*> created;  // checked in order, plus everything absent afterwards
    std::vector<const char*> absent;
  } cases[] = {
      {"md/a", {}, {"md", "md/a"}},  // first component missing: nothing created
      {"./md/a/b", {"md", "md/a", "md/a/b"}, {}},
      {"./md/a/x/x", {"md/a/x", "md/a/x/x"}, {}},
      {"md\\a\\y", {"md/a/y"}, {}},  // backslash separates too
      {"md/a/b", {"md/a/b"}, {}},    // all exist: nothing to do
      {"/md_not_at_root_level/q", {}, {"/md_not_at_root_level"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Sgl::f::MakeDir_Ex(c.path);
    for (const char* dir : c.created) EXPECT_TRUE(IsDir(dir)) << dir;
    for (const char* dir : c.absent) EXPECT_FALSE(IsDir(dir)) << dir;
  }
  // Even the rows that create nothing must stay silent.
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

TEST_F(DirTest, MakeDirExStopsAtFailedLevel) {
  ASSERT_TRUE(Sgl::f::MakeDir("md", ""));
  {
    // A regular file takes the place of a directory level, so nothing can be created below it.
    FILE* blocker = fopen("md/file", "w");
    ASSERT_NE(blocker, nullptr);
    fclose(blocker);
  }
  Sgl::f::MakeDir_Ex("./md/file/a/b");
  EXPECT_TRUE(log_.HasError("Sgl::f::MakeDir", "Could not create directory"));
  // One error only: going on to "b" after "a" failed would add a second.
  EXPECT_EQ(log_.ErrorCount(), 1u) << log_.Dump();
}

// At namespace scope, so the hook can fill it without a capture and stay a plain function pointer.
std::vector<uint32_t> g_hook_calls;

TEST(SleepHook, HookReceivesTimeAndNullRestoresDefault) {
  Sgl::f::SetSleepFunction([](uint32_t ms) { g_hook_calls.push_back(ms); });
  Sgl::f::Sleep(1500);
  Sgl::f::Sleep(0);
  // The time reaches the hook unchanged, and a sleep of 0 is passed on too, not skipped.
  EXPECT_EQ(g_hook_calls, (std::vector<uint32_t>{1500, 0}));
  EXPECT_NE(Sglo_SleepObject.tmp_external_function, nullptr);
  Sgl::f::SetSleepFunction(nullptr);
  EXPECT_EQ(Sglo_SleepObject.tmp_external_function, nullptr);
  Sgl::f::Sleep(2);  // plain sleep, returns
  // Still two entries: the last sleep did not reach the removed hook.
  EXPECT_EQ(g_hook_calls.size(), 2u);
}

// --- Static initialisation order -----------------------------------------------------------------

static_assert(SGL_INIT_PRIO_MIXER < SGL_INIT_PRIO_CORE && SGL_INIT_PRIO_CORE < SGL_INIT_PRIO_DOT &&
                  SGL_INIT_PRIO_DOT < SGL_INIT_PRIO_SLEEP &&
                  SGL_INIT_PRIO_SLEEP < SGL_INIT_PRIO_SOUND &&
                  SGL_INIT_PRIO_SOUND < SGL_INIT_PRIO_LOG && SGL_INIT_PRIO_MIXER > 100,
              "library globals: mixer, core, DOT, sleep, sound, log last");

// A client static (no priority) is built after every library global: it can use the log and the
// sleep hook from its constructor, whatever the link order of the translation units.
struct ClientStatic {
  std::vector<std::string> seen;
  bool sleep_hook_clear = false;
  ClientStatic() {
    sleep_hook_clear = Sglo_SleepObject.tmp_external_function == nullptr;
    // The state is saved and put back because the same global log serves the tests that run later.
    Sgl::e::LogState state = Sgl::log.GetLogState();
    // Record uses g_client while its constructor is still running. That works because members are
    // initialised before the constructor body, so `seen` already exists.
    Sgl::log.SetLogFunctionPtr(&Record);
    Sgl::log.SetLogState(Sgl::e::LogState::user_function);
    Sgl::log << "client static" << Sgl::e::LogMode::second << "constructed" << std::endl;
    Sgl::log.SetLogFunctionPtr(nullptr);
    Sgl::log.SetLogState(state);
  }
  static bool Record(const std::string& source, const std::string& message, bool);
};
ClientStatic g_client;
bool ClientStatic::Record(const std::string& source, const std::string& message, bool) {
  g_client.seen.push_back(source + "|" + message);
  // True keeps the line from any further output; the recorded text is all that the test needs.
  return true;
}

// The real work was done before main started; only the results stored at that time are checked
// here.
TEST(StaticInit, ClientStaticsSeeReadyLibraryGlobals) {
  EXPECT_TRUE(g_client.sleep_hook_clear);
  EXPECT_EQ(g_client.seen, (std::vector<std::string>{"client static|constructed"}));
}

}  // namespace
