// The symbol chain check: the bits it writes before mapping come back after demapping, delayed
// by the conversions; the files are read back with NumPy and the diagram with Graphviz.
#include "example_env.h"
#include "oracle.h"

#include <map>

namespace sgltest {
namespace {

std::string BitText(const std::string& path) {
  std::string text = ReadAll(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

TEST_F(ExampleTest, SymbolChainRecoversItsBits) {
  sgltest::LogCapture log;
  EXPECT_EQ(test_SymbolMapper(), 0);
  const std::string sent = BitText("bin_input.txt");
  const std::string regained = BitText("bin_output.txt");
  ASSERT_EQ(sent.size(), 1000u);
  EXPECT_EQ(sent.find_first_not_of("01"), std::string::npos);
  EXPECT_NE(sent.find('0'), std::string::npos);
  EXPECT_NE(sent.find('1'), std::string::npos);
  EXPECT_EQ(regained.find_first_not_of("01"), std::string::npos);
  ASSERT_GE(regained.size(), 990u);
  // The converter gathers one symbol before it emits: three bits of lag, zeros in front.
  const size_t lag = 3;
  EXPECT_EQ(regained.substr(0, lag), "000") << regained.substr(0, 12) << " " << sent.substr(0, 12);
  EXPECT_EQ(regained.substr(lag), sent.substr(0, regained.size() - lag));

  // The regained bits as floats, and one real ASK symbol per three bits, each a function of
  // its three bits.
  const std::vector<double> bits =
      sgltest::RunOracle("sample_files.py", {}, {Path("bin_output.flt"), "flt", "f4", "1"});
  ASSERT_EQ(bits.size(), 1 + regained.size());
  for (size_t k = 0; k < regained.size(); ++k)
    ASSERT_EQ(bits[1 + k], regained[k] == '1' ? 1.0 : 0.0) << k;
  const std::vector<double> symbols =
      sgltest::RunOracle("sample_files.py", {}, {Path("symb_output.flt"), "flt", "f4", "1"});
  ASSERT_EQ(symbols.size(), 1 + 334u);
  std::map<std::string, double> level;
  for (size_t s = 1; s < 334; ++s) {
    const std::string triple = sent.substr(3 * (s - 1), 3);
    const auto found = level.emplace(triple, symbols[1 + s]);
    EXPECT_EQ(found.first->second, symbols[1 + s]) << s << " " << triple;
  }
  EXPECT_EQ(level.size(), 8u);

  EXPECT_TRUE(DotAccepts("SymbolMapper.dot"));
  // Clearing the map took every block and splitter of the chain with it.
  EXPECT_TRUE(log.Has("  Number of components", "0")) << log.Dump();
  EXPECT_EQ(log.ErrorCount(), 0u) << log.Dump();
}

}  // namespace
}  // namespace sgltest
