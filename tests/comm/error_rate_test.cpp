// Bit-error rates of the mapping and PSK coding chains under white Gaussian noise, against the
// textbook formulas.
#include <cmath>
#include <functional>
#include <memory>

#include "Sgl_lib.h"
#include "diagram_test.h"
#include "oracle.h"

namespace {

using BlocksTest = sgltest::DiagramTest;
using Sgl::e::ModulationType;
using Sgl::e::PSK_type;

// Deterministic white Gaussian noise: splitmix64 uniforms through Box-Muller.
class GaussianNoise {
 public:
  explicit GaussianNoise(uint64_t seed) : state_(seed) {}
  // Each pair of uniforms gives two independent normal values; the second is kept and returned by
  // the next call without drawing again.
  double Next() {
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    // Two separate initialisers run left to right, so u1 is drawn first and the sequence is fixed.
    // u1 cannot be 0, which keeps the logarithm finite; u1 = 1 just gives r = 0.
    const double u1 = Uniform(), u2 = Uniform();
    const double r = std::sqrt(-2.0 * std::log(u1));
    spare_ = r * std::sin(2.0 * M_PI * u2);
    has_spare_ = true;
    return r * std::cos(2.0 * M_PI * u2);
  }

 private:
  double Uniform() {  // (0, 1]
    // The state moves on by a constant, wrapping at 2^64, and only the copy in z is mixed.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly. Adding 1 before dividing by 2^53 shifts the range from
    // [0, 1) to (0, 1], with 2^-53 as the smallest value.
    return (static_cast<double>(z >> 11) + 1.0) / 9007199254740992.0;
  }
  uint64_t state_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

// Takes Eb/N0 as a linear ratio, not in dB; a ratio of 1 gives about 0.079.
double BpskBer(double ebn0) { return 0.5 * std::erfc(std::sqrt(ebn0)); }

struct LinkCase {
  const char* name;
  // Factories rather than blocks, so each test builds a fresh pair and no differential state
  // passes from one test to another.
  std::function<std::unique_ptr<Sgl::Block>()> transmitter;
  std::function<std::unique_ptr<Sgl::Block>()> receiver;
  unsigned bits_per_symbol;
  double symbol_energy;  // energy of every point
  // Differential detection makes errors come in pairs: the count varies up to twice as much.
  double variance_factor;
  std::function<double(double)> ber;  // of Eb/N0, linear
};

struct LinkPoint {
  LinkCase link;
  double ebn0_db;
};

class ErrorRates : public BlocksTest, public ::testing::WithParamInterface<LinkPoint> {};

TEST_P(ErrorRates, MatchTheory) {
  const LinkCase& c = GetParam().link;
  // 5 dB becomes a ratio of about 3.16.
  const double ebn0 = std::pow(10.0, GetParam().ebn0_db / 10.0);
  const size_t n_bits = 240000;
  std::unique_ptr<Sgl::Block> tx = c.transmitter();
  std::unique_ptr<Sgl::Block> rx = c.receiver();
  // Line counts are read from the ports, so the same test serves real and complex links.
  const unsigned bit_lines = static_cast<unsigned>(tx->Input("in").Inputs.size());
  const unsigned symbol_lines = static_cast<unsigned>(rx->Input("in").Inputs.size());
  ASSERT_EQ(tx->Output("out").Outputs.size(), symbol_lines);

  std::vector<Sgl::Float> bits(n_bits);
  // Bits are the signs of one noise sequence. The channel noise has its own seed, so it does not
  // follow the bits.
  GaussianNoise source_bits(99);
  for (auto& b : bits) b = source_bits.Next() > 0 ? 1.0f : 0.0f;
  std::vector<Sgl::Float> symbols = sgltest::RunThrough(*tx, bit_lines, bits);
  // QPSK sends 120000 symbols on two lines, again 240000 values. The bit count must be a multiple
  // of the bits per symbol.
  ASSERT_EQ(symbols.size(), n_bits / c.bits_per_symbol * symbol_lines);

  // Noise of N0/2 per real dimension, N0 = Eb / (Eb/N0), Eb = Es / bits per symbol.
  const double sigma = std::sqrt(c.symbol_energy / c.bits_per_symbol / ebn0 / 2.0);
  // For BPSK at 5 dB sigma is about 0.40. For QPSK the energy is shared by two bits, which lowers
  // it to about 0.28.
  GaussianNoise noise(12345);
  for (auto& v : symbols) v = static_cast<Sgl::Float>(v + sigma * noise.Next());
  const std::vector<Sgl::Float> decided = sgltest::RunThrough(*rx, symbol_lines, symbols);
  ASSERT_EQ(decided.size(), n_bits);

  size_t errors = 0;
  for (size_t i = 0; i < n_bits; ++i) errors += decided[i] != bits[i];
  const double p = c.ber(ebn0);
  const double expected = p * n_bits;
  // Five standard deviations of a binomial count, widened for paired errors. For BPSK at 5 dB
  // about 1429 errors are expected, give or take 188. The seeds are fixed, so the result does not
  // vary between runs.
  const double bound = 5.0 * std::sqrt(c.variance_factor * expected * (1.0 - p));
  EXPECT_NEAR(static_cast<double>(errors), expected, bound)
      << c.name << " at " << GetParam().ebn0_db << " dB: measured "
      << static_cast<double>(errors) / n_bits << ", theory " << p;
  EXPECT_EQ(log_.ErrorCount(), 0u) << log_.Dump();
}

// The arguments are captured by value because the returned function is called long after Make has
// ended.
template <typename T, typename... Args>
std::function<std::unique_ptr<Sgl::Block>()> Make(Args... args) {
  return [=]() { return std::unique_ptr<Sgl::Block>(new T(args...)); };
}

// Six links at two noise levels give 12 tests. In DEBPSK a bit is wrong when exactly one of its
// two decisions is, hence 2p(1 - p), about 0.0118 at 5 dB; DBPSK follows 0.5 exp(-Eb/N0), about
// 0.0212 there.
std::vector<LinkPoint> AllPoints() {
  const std::vector<LinkCase> links = {
      {"BPSK_mapping", Make<Sgl::u::SymbolMapper>(ModulationType::PSK, 1u, 0.0f),
       Make<Sgl::u::SymbolDemapper>(ModulationType::PSK, 1u, 0.0f), 1, 1.0, 1.0, BpskBer},
      // Gray labels: the four-point constellation has the BPSK bit-error rate per bit.
      {"QPSK_mapping", Make<Sgl::u::SymbolMapper>(ModulationType::PSK, 2u, 0.0f),
       Make<Sgl::u::SymbolDemapper>(ModulationType::PSK, 2u, 0.0f), 2, 1.0, 1.0, BpskBer},
      {"BPSK_coding", Make<Sgl::u::PSKencoder>(PSK_type::BPSK),
       Make<Sgl::u::PSKdecoder>(PSK_type::BPSK), 1, 1.0, 1.0, BpskBer},
      {"QPSK_A_coding", Make<Sgl::u::PSKencoder>(PSK_type::QPSK_A),
       Make<Sgl::u::PSKdecoder>(PSK_type::QPSK_A), 2, 1.0, 1.0, BpskBer},
      // Coherent decisions, then differences: two neighbouring decisions, one error each way.
      {"DEBPSK_coding", Make<Sgl::u::PSKencoder>(PSK_type::DEBPSK),
       Make<Sgl::u::PSKdecoder>(PSK_type::DEBPSK), 1, 1.0, 2.0,
       [](double ebn0) { return 2.0 * BpskBer(ebn0) * (1.0 - BpskBer(ebn0)); }},
      {"DBPSK_coding", Make<Sgl::u::PSKencoder>(PSK_type::DBPSK),
       Make<Sgl::u::PSKdecoder>(PSK_type::DBPSK), 1, 1.0, 2.0,
       [](double ebn0) { return 0.5 * std::exp(-ebn0); }},
  };
  std::vector<LinkPoint> points;
  for (const LinkCase& link : links)
    for (double db : {2.0, 5.0}) points.push_back({link, db});
  return points;
}

INSTANTIATE_TEST_SUITE_P(Links, ErrorRates, ::testing::ValuesIn(AllPoints()),
                         [](const ::testing::TestParamInfo<LinkPoint>& info) {
                           // The level is cut to a whole number, so two levels such as 2.0 and 2.5
                           // would produce the same test name.
                           return std::string(info.param.link.name) + "_" +
                                  std::to_string(static_cast<int>(info.param.ebn0_db)) + "dB";
                         });

// The library's BPSK error-rate helper against scipy's erfc, Q(sqrt(2 Eb/N0)) =
// erfc(sqrt(Eb/N0))/2.
TEST(ErrorRateFormula, Bpsk4BerMatchesScipy) {
  std::vector<double> roots;
  const std::vector<double> ebn0 = {0.1, 0.5, 1.0, 2.0, 4.0, 8.0};
  for (double x : ebn0) roots.push_back(std::sqrt(x));
  // The roots go to the oracle in one call, and the results are read back in the same order.
  const std::vector<double> erfc = sgltest::RunOracle("numeric.py", {roots}, {"erfc"});
  ASSERT_EQ(erfc.size(), ebn0.size());
  for (size_t i = 0; i < ebn0.size(); ++i) {
    const double reference = 0.5 * erfc[i];
    // Tolerances are relative because the rates fall to about 3e-5 at a ratio of 8. This line also
    // backs the formula used by the link tests above; the library's helper works in single
    // precision and gets the wider limit.
    EXPECT_NEAR(BpskBer(ebn0[i]), reference, 1e-12 * reference);
    EXPECT_NEAR(Sgl::f::BER4BPSK(static_cast<Sgl::Float>(ebn0[i])), reference, 1e-6 * reference)
        << "Eb/N0 " << ebn0[i];
  }
}

}  // namespace
