// Decoding the compact gather listing into one array per source.
#include "gather_upload.h"

#include <gtest/gtest.h>

#include "fake_port.h"

namespace kelvane::driver {
namespace {

// Encodes values the way the controller lists them, so cases can be written as plain numbers.
std::string encode(const std::vector<std::vector<long long>>& samples) {
  std::string out;
  std::vector<long long> last(samples.empty() ? 0 : samples.front().size(), 0);
  for (const auto& sample : samples) {
    for (std::size_t s = 0; s < sample.size(); ++s) {
      const long long delta = sample[s] - last[s];
      last[s] = sample[s];
      unsigned long long z =
          (static_cast<unsigned long long>(delta) << 1) ^ static_cast<unsigned long long>(delta >> 63);
      while (z >= 32) {
        out.push_back(static_cast<char>('0' + 32 + (z & 31)));
        z >>= 5;
      }
      out.push_back(static_cast<char>('0' + z));
    }
  }
  return out;
}

TEST(GatherListing, DecodesSamplesPerSourceAcrossLines) {
  const std::vector<std::vector<long long>> samples = {
      {0, 1000, -5}, {3072, 1000, 32767 * 256}, {-8388608, 999, -32767 * 256}, {140737488355327, -1, 0}};
  const std::string text = encode(samples);
  for (std::size_t split : {std::size_t{0}, std::size_t{1}, text.size() / 2}) {
    // Any split between two values is a legal line break; find the nearest one at or after `split`.
    while (split < text.size() && split > 0 && text[split - 1] - '0' >= 32) ++split;
    const auto record = decodeGatherListing({"4 3 7", text.substr(0, split), text.substr(split)});
    ASSERT_TRUE(record) << split;
    EXPECT_EQ(record->period, 7);
    ASSERT_EQ(record->sources.size(), 3u);
    for (std::size_t k = 0; k < samples.size(); ++k)
      for (std::size_t s = 0; s < 3; ++s)
        EXPECT_EQ(record->sources[s][k], static_cast<double>(samples[k][s]));
  }
}

TEST(GatherListing, EmptyBufferIsAnEmptyRecordNotAFailure) {
  for (const auto& header : {"0 3 1", "0 0 1"}) {
    const auto record = decodeGatherListing({header});
    ASSERT_TRUE(record) << header;
    EXPECT_EQ(record->sampleCount(), 0u);
  }
}

TEST(GatherListing, DamagedListingIsRefusedWhole) {
  const std::string two = encode({{1, 2}, {3, 4}});
  const std::vector<std::vector<std::string>> damaged = {
      {},                                                 // no header
      {"two 2 1", two},                                   // header not numeric
      {"2 2 1 9", two},                                   // header with more fields
      {"3 2 1", two},                                     // a sample missing
      {"1 2 1", two},                                     // more samples than announced
      {"2 2 1", two.substr(0, 1) + "~" + two.substr(1)},  // a character outside the digit range
      {"1 1 1", "P"},                                     // a value cut off after a continuation digit
      {"99999999 99999999 1"},                            // absurd size
  };
  for (const auto& lines : damaged)
    EXPECT_FALSE(decodeGatherListing(lines)) << ::testing::PrintToString(lines);
}

TEST(GatherUpload, EndsGatheringBeforeListingAndKeepsTheSourcesAsked) {
  testing::FakePort port;
  port.answers["LIST GAT"] = "2 3 1";
  port.multiLine["LIST GAT"] = {"2 3 1", encode({{1, 2, 3}, {4, 5, 6}})};
  const auto record = uploadGather(port, 2);
  ASSERT_TRUE(record);
  EXPECT_EQ(port.sent, (std::vector<std::string>{"ENDG", "LIST GAT"}));
  ASSERT_EQ(record->sources.size(), 2u);
  EXPECT_EQ(record->sources[1], (std::vector<double>{2, 5}));

  testing::FakePort silent;
  silent.silent = true;
  EXPECT_FALSE(uploadGather(silent, 3));
}

}  // namespace
}  // namespace kelvane::driver
