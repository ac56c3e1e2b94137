#include "physics/encoder.h"

#include <gtest/gtest.h>

#include "physics/capture.h"

namespace kelvane::sim {
namespace {

TEST(EncoderDecode, MultiplicationAndSenseOfEachDecodeValue) {
  struct Case {
    int decode;
    double edges;
    std::int64_t count;
  };
  const Case cases[] = {
      {7, 1001, 1001},  {6, 1001, 500},  {5, 1001, 250},   // with the encoder: x4, x2, x1
      {3, 1001, -1001}, {2, 1001, -500}, {1, 1001, -250},  // against it
      {7, -3.5, -4},    {5, -1, -1},     {5, -4, -1},      // negative positions step once per edge
      {0, 1001, 0},     {4, 1001, 0},    {9, 1001, 0},     // modes that count nothing here
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodedCount(c.edges, decodeOf(c.decode)), c.count)
        << "decode " << c.decode << " at " << c.edges;
  }
}

TEST(EncoderDecode, InvertingTheSenseNegatesEveryCount) {
  for (int pair : {1, 2, 3}) {
    for (double edges : {-17.0, 0.0, 12.0, 4096.0}) {
      const auto a = decodedCount(edges, decodeOf(pair));
      const auto b = decodedCount(edges, decodeOf(pair + 4));
      EXPECT_EQ(a, -b) << pair << " " << edges;
    }
  }
}

// The eight capture conditions the homing page offers, each against the four index/flag levels.
TEST(Capture, EachHomingConditionTriggersOnItsLevels) {
  struct Case {
    int i9n2;
    const char* triggersOn;  // for (index, flag) = (0,0) (0,1) (1,0) (1,1)
  };
  const Case cases[] = {{1, "0011"},  {5, "1100"}, {2, "0101"},  {10, "1010"}, {3, "0001"},
                        {11, "0010"}, {7, "0100"}, {15, "1000"}, {0, "0000"}};
  for (const Case& c : cases) {
    std::string got;
    for (int index = 0; index < 2; ++index) {
      for (int flag = 0; flag < 2; ++flag)
        got += captureTriggered(captureControlOf(c.i9n2), index, flag) ? '1' : '0';
    }
    EXPECT_EQ(got, c.triggersOn) << "I9n2=" << c.i9n2;
  }
}

}  // namespace
}  // namespace kelvane::sim
