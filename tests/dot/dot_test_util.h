// Diagram pieces and Graphviz checks for the export's tests.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Sgl_DOT.h"
#include "Sgl_misc.h"
#include "core/trigger.h"
#include "diagram_test.h"

extern char** environ;

namespace sgltest {

// A block with `inputs` and `outputs` lines that forwards the sum of a complete set; ports
// "in<k>", "out<k>", "in" and "out". With decimation > 1 its output runs on a derived clock.
class TestBlock : public Sgl::Block {
 public:
  TestBlock(const std::string& n, unsigned inputs, unsigned outputs, unsigned decimation = 1) {
    SetName(n);
    SetNoOfInputs(inputs, true);
    SetNoOfOutputs(outputs, true);
    for (unsigned k = 0; k < inputs; ++k) DefineInput("in" + std::to_string(k + 1), k);
    if (inputs > 0) DefineInput("in", 0);
    for (unsigned k = 0; k < outputs; ++k) DefineOutput("out" + std::to_string(k + 1), k);
    if (outputs > 0) DefineOutput("out", 0);
    if (decimation > 1) {
      ClockGroups.AddInputs2Group("in", 0, static_cast<int>(inputs) - 1);
      ClockGroups.AddOutputs2Group("out", 0, static_cast<int>(outputs) - 1);
      ClockGroups.AddClockRelation("in", "out", 1, decimation);
      IsMultirate = true;
    }
    Execute_ptr = &TestBlock::Collect;
  }

 private:
  static void Collect(INPUT_EXECUTE_ARGS) {
    auto* self = static_cast<TestBlock*>(block);
    (void)InputNo;
    (void)Caller;
    self->sum_ += value;
    if (++self->NoOfInputsProcessed < self->NoOfInputs) return;
    self->NoOfInputsProcessed = self->InitialNoOfInputsProcessed;
    for (unsigned k = 0; k < self->NoOfOutputs; ++k) self->EmitSample(k, self->sum_);
    self->sum_ = 0;
  }
  Sgl::Float sum_ = 0;
};

// A macro around a chain of `inner` test blocks (one line each) between its input "in1" and
// output "ou1"; or, with `loop`, two inner blocks that feed each other as well.
class ChainMacro : public Sgl::Macro {
 public:
  ChainMacro(const std::string& n, unsigned inner, bool loop = false) : Sgl::Macro(n, 1, 1) {
    MacroInitStarted();
    for (unsigned i = 0; i < inner; ++i)
      blocks.push_back(
          std::make_unique<TestBlock>(n + ".b" + std::to_string(i), loop && i == 0 ? 2 : 1, 1));
    EXPECT_TRUE(MacroInput("in1") >> blocks.front()->Input("in1"));
    for (unsigned i = 1; i < inner; ++i)
      EXPECT_TRUE(blocks[i - 1]->Output("out1") >> blocks[i]->Input("in1"));
    if (loop) {
      EXPECT_TRUE(blocks.back()->Output("out1") >> blocks.front()->Input("in2"));
    }
    EXPECT_TRUE(blocks.back()->Output("out1") >> MacroOutput("ou1"));
    MacroInitFinished();
  }
  Sgl::u::Copy_ptr In() { return MacroInput_block; }
  Sgl::u::Copy_ptr Out() { return MacroOutput_block; }
  std::vector<std::unique_ptr<TestBlock>> blocks;
};

// A pointer as the standard stream writes it.
inline std::string AddressOf(const void* p) {
  std::ostringstream s;
  s << p;
  return s.str();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Object addresses differ between runs: every "0x..." becomes "0xADDR".
inline std::string Normalised(const std::string& text) {
  static const std::regex address("0x[0-9a-f]+");
  return std::regex_replace(text, address, "0xADDR");
}

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program without a shell; its output and errors are caught in files beside `stem`.
inline ToolRun RunTool(const std::vector<std::string>& args, const std::string& stem) {
  ToolRun run;
  const std::string out_path = stem + ".stdout", err_path = stem + ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

using Edge = std::pair<std::string, std::string>;

// Graphviz must take the file without a word on standard error; returns the edges (tail, head)
// it read back, sorted.
inline std::vector<Edge> GraphvizEdges(const std::string& dot_path) {
  const ToolRun canon = RunTool({"dot", "-Tcanon", dot_path}, dot_path + ".canon");
  EXPECT_EQ(canon.status, 0) << dot_path;
  EXPECT_EQ(canon.err, "") << dot_path;
  const ToolRun plain = RunTool({"dot", "-Tplain", dot_path}, dot_path + ".plain");
  EXPECT_EQ(plain.status, 0) << dot_path;
  EXPECT_EQ(plain.err, "") << dot_path;
  std::vector<Edge> edges;
  std::istringstream in(plain.out);
  std::string word;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Edge e;
    if (fields >> word && word == "edge" && fields >> e.first >> e.second) edges.push_back(e);
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

// Read access to the protected fields of any component (the member-pointer idiom).
struct Peek : Sgl::Component {
  static const std::vector<Sgl::Block_ptr>& Outs(Sgl::Component_ptr c) {
    return c->*(&Peek::OutputBlocks);
  }
};
struct BlockPeek : Sgl::Block {
  static bool Constant(Sgl::Block_ptr b, unsigned k) {
    const std::vector<bool>& constants = b->*(&BlockPeek::IsConstantInput);
    return k < constants.size() && constants[k];
  }
};

// The edges between component nodes that the diagram's connections and constants call for:
// every output line of every registered component except copy blocks, and every constant
// input line; nodes by their DOT names.
inline std::vector<Edge> ConnectionEdges() {
  std::vector<Edge> edges;
  for (int64_t i = 0; i < Sgl::Component::GetNoOfComponentsInTable(); ++i) {
    Sgl::Component_ptr c = Sgl::Component::GetComponent(static_cast<long>(i));
    if (c->Convert2Copy() != nullptr) continue;
    const std::string name = c->GetComponentName_DOTfile();
    for (Sgl::Block_ptr r : Peek::Outs(c))
      edges.emplace_back(name, static_cast<Sgl::Component_ptr>(r)->GetComponentName_DOTfile());
    if (Sgl::Block_ptr b = c->Convert2Block())
      for (unsigned k = 0; k < b->GetNoOfInputs(); ++k)
        if (BlockPeek::Constant(b, k))
          edges.emplace_back(name + "_const_in" + std::to_string(k + 1), name);
  }
  std::sort(edges.begin(), edges.end());
  return edges;
}

// The edges of `all` whose ends are both component or constant nodes (no clock, no macro).
inline std::vector<Edge> ComponentEdgesOnly(const std::vector<Edge>& all) {
  std::vector<Edge> kept;
  auto component = [](const std::string& n) {
    return n.rfind("clock_", 0) != 0 && n.rfind("macro_", 0) != 0;
  };
  for (const Edge& e : all)
    if (component(e.first) && component(e.second)) kept.push_back(e);
  return kept;
}

}  // namespace sgltest
