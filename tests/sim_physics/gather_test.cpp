// Gathering by the gather I-variables and the upload in its compact and decimal forms.

#include <gtest/gtest.h>

#include <sstream>

#include "physics/gather_codec.h"
#include "physics_test_support.h"

namespace kelvane::sim {
namespace {

using test::ask;
using test::number;
using test::send;

std::vector<std::vector<std::int64_t>> decimalSamples(Controller& c, const std::string& args = "") {
  const Reply r = c.execute("LIST GAT DEC" + args);
  std::vector<std::vector<std::int64_t>> samples;
  for (std::size_t k = 1; k < r.lines.size(); ++k) {
    std::istringstream in(r.lines[k]);
    std::vector<std::int64_t> values;
    for (std::int64_t v; in >> v;) values.push_back(v);
    samples.push_back(values);
  }
  return samples;
}

TEST(Gathering, SourcesPeriodAndBothUploadFormsAgree) {
  test::PlantController sim(test::motor1(R"("coulomb_friction_output": 0)"));
  Controller& c = *sim;
  send(c, "#1j/");
  // Actual position, commanded position (48-bit), output word, every 10 servo cycles.
  send(c, "I19=10 I20=7 I21=$800047 I22=$800044 I23=$7A DEF GAT GAT");
  send(c, "#1j=3000");
  c.advance(2000);
  send(c, "ENDG");
  c.advance(100);  // stopped: nothing more is gathered

  const Reply compact = c.execute("LIST GAT");
  ASSERT_TRUE(compact.ok());
  ASSERT_FALSE(compact.lines.empty());
  EXPECT_EQ(compact.lines[0], "200 3 10");
  std::vector<std::int64_t> running(3, 0), values;
  for (std::size_t k = 1; k < compact.lines.size(); ++k) {
    EXPECT_LE(compact.lines[k].size(), 250u);
    const auto decoded = decodeValues(compact.lines[k], running);
    ASSERT_TRUE(decoded) << compact.lines[k];
    values.insert(values.end(), decoded->begin(), decoded->end());
  }
  const auto samples = decimalSamples(c);
  ASSERT_EQ(samples.size(), 200u);
  ASSERT_EQ(values.size(), 600u);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(values[3 * s + k], samples[s][k]) << s << " " << k;
  }
  // The move is in the data: positions in 1/3072 counts, the command reaching 3000 counts.
  EXPECT_LT(samples.front()[1], 3072);  // the command has hardly started at the first sample
  EXPECT_EQ(samples.back()[1], 3000 * 3072);
  EXPECT_NEAR(static_cast<double>(samples.back()[0]) / 3072, 3000, 30);
  // A part of the record, by first sample and count.
  const auto part = decimalSamples(c, " 190,5");
  ASSERT_EQ(part.size(), 5u);
  EXPECT_EQ(part[0], samples[190]);
}

TEST(Gathering, CompactUploadOfAMoveIsSmall) {
  test::PlantController sim(test::motor1(R"("coulomb_friction_output": 0)"));
  Controller& c = *sim;
  send(c, "#1o5");
  send(c, "I19=10 I20=7 I21=$800047 I22=$6F I23=$7A DEF GAT GAT");
  c.advance(40000);  // 4000 samples of a motor running up to speed
  send(c, "ENDG");
  const Reply compact = c.execute("LIST GAT");
  std::size_t bytes = 0;
  for (const auto& line : compact.lines) bytes += line.size() + 1;  // with its CR
  EXPECT_EQ(compact.lines[0], "4000 3 10");
  EXPECT_LT(bytes / 4000.0, 16) << "bytes per sample";
}

TEST(Gathering, DefineEmptiesDeleteForgetsAndBadArgumentsAreRefused) {
  test::PlantController sim(test::motor1(""));
  Controller& c = *sim;
  send(c, "I19=1 I20=1 I21=$7A DEF GAT GAT");
  c.advance(5);
  EXPECT_EQ(ask(c, "LIST GAT DEC").substr(0, 5), "5 1 1");
  send(c, "ENDG DEF GAT");
  EXPECT_EQ(ask(c, "LIST GAT"), "0 1 1");
  send(c, "GAT");
  c.advance(3);
  send(c, "DEL GAT");
  EXPECT_EQ(ask(c, "LIST GAT"), "0 0 1");
  EXPECT_EQ(ask(c, "LIST GAT X"), "ERR3");
  EXPECT_EQ(ask(c, "LIST GAT 1,2,3"), "ERR3");
}

}  // namespace
}  // namespace kelvane::sim
