// Gathering by the gather I-variables, the upload in its compact and decimal forms, and the compact form
// itself, read back by the driver's decoder.

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "gather_codec.h"
#include "gather_upload.h"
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
  for (std::size_t k = 1; k < compact.lines.size(); ++k) EXPECT_LE(compact.lines[k].size(), 250u);
  const auto listing = driver::decodeGatherListing(compact.lines);
  ASSERT_TRUE(listing);
  const auto samples = decimalSamples(c);
  ASSERT_EQ(samples.size(), 200u);
  ASSERT_EQ(listing->sources.size(), 3u);
  ASSERT_EQ(listing->sampleCount(), 200u);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    for (std::size_t k = 0; k < 3; ++k)
      EXPECT_EQ(listing->sources[k][s], static_cast<double>(samples[s][k])) << s << " " << k;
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

TEST(GatherCodec, RoundTripAndSizeOfTypicalSamples) {
  const std::vector<std::vector<std::int64_t>> samples = {
      {0, 0, 0},
      {3072, -3072, 255},
      {140737488355327, -140737488355328, -8388608},  // 48-bit extremes and the 24-bit minimum
      {140737488355327, -140737488355328, -8388608},  // unchanged: one character each
      {5, 6, 7}};
  std::vector<std::int64_t> previous;
  std::string text, lastSample;
  for (const auto& s : samples) {
    const std::size_t before = text.size();
    encodeSample(s.data(), s.size(), previous, text);
    lastSample = text.substr(before);
  }
  // Read back as the driver reads a listing (all values are exact in a double).
  const auto decoded = driver::decodeGatherListing({"5 3 1", text});
  ASSERT_TRUE(decoded);
  std::vector<double> flat, back;
  for (const auto& s : samples) flat.insert(flat.end(), s.begin(), s.end());
  for (std::size_t k = 0; k < decoded->sampleCount(); ++k)
    for (const auto& source : decoded->sources) back.push_back(source[k]);
  EXPECT_EQ(back, flat);

  std::string still;
  std::vector<std::int64_t> same = {1, 2, 3};
  encodeSample(same.data(), 3, same, still);
  EXPECT_EQ(still, "000");
  for (char c : text) EXPECT_TRUE(c >= '0' && c <= 'o') << c;
}

TEST(GatherCodec, MalformedTextIsRefused) {
  // A blank, a cut value, a foreign byte, a digit just past the range; each header counts the values the
  // text would hold if the bad character were taken for one.
  const std::pair<const char*, const char*> cases[] = {
      {"1 3 1", "0 0"}, {"1 1 1", "P"}, {"1 2 1", "0\x7f"}, {"1 3 1", "00p"}};
  for (const auto& [header, bad] : cases) EXPECT_FALSE(driver::decodeGatherListing({header, bad})) << bad;
}

}  // namespace
}  // namespace kelvane::sim
