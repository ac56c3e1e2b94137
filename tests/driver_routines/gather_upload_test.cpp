// Decoding the gather listing into one array per source.
#include "gather_upload.h"

#include <gtest/gtest.h>

#include "fake_port.h"

namespace kelvane::driver {
namespace {

TEST(GatherListing, DecodesSamplesPerSource) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::vector<double>> expected;
  };
  const Case cases[] = {
      {{"1 2 3", "4 5 6"}, {{1, 4}, {2, 5}, {3, 6}}},
      {{"$000010 $FFFFFF", "$7FFFFF $800000"}, {{16, 8388607}, {-1, -8388608}}},
      {{"-1.5 20\r", "", "3 -4"}, {{-1.5, 3}, {20, -4}}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    const auto record = decodeGatherListing(c.lines);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->sources, c.expected);
  }
}

TEST(GatherListing, DamagedListingIsRefusedWhole) {
  for (const auto& lines : {std::vector<std::string>{"1 2 3", "4 5"}, std::vector<std::string>{"1 x 3"},
                            std::vector<std::string>{"$GG 1"}}) {
    EXPECT_FALSE(decodeGatherListing(lines)) << lines.back();
  }
}

}  // namespace
}  // namespace kelvane::driver
