/*
 * Tests UploadGatheredData against an in-memory GatherReader that logs each call: the order of
 * reads, scaling by each source's factor, the range kept per source, and that a failed upload
 * leaves the caller's earlier data and the cursor as they were. The caller sets the scale factors
 * before the upload, as callerRecord does; the upload fills in the time base, the sample count and
 * the raw, scaled and copied samples.
 */
#include "commissioning/gathered_data_upload.h"

#include <gtest/gtest.h>

#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using commissioning::GatheredData;
using commissioning::UploadGatheredData;

// A controller's gather buffer as the driver hands it out; records the order of the calls.
class FakeGatherReader : public commissioning::GatherReader {
 public:
  bool open = true;
  int16_t i19 = 10;
  int32_t i10 = 3713707;
  std::vector<std::vector<double>> buffer;  // per source
  std::vector<std::string> calls;

  bool deviceOpen() const override { return open; }
  int16_t readGatherPeriod() override { return calls.push_back("I19"), i19; }
  int32_t readServoInterruptTime() override { return calls.push_back("I10"), i10; }
  void flush() override { calls.push_back("flush"); }
  // Returns the first source's length as the sample count, or 0 when nothing was gathered.
  int32_t collect(int32_t sourceCount) override {
    calls.push_back("collect " + std::to_string(sourceCount));
    return buffer.empty() ? 0 : static_cast<int32_t>(buffer[0].size());
  }
  // Copies the whole stored source regardless of sampleCount, so out must hold that source's full
  // length.
  void readSamples(int32_t sourceIndex, int32_t sampleCount, double* out) override {
    calls.push_back("samples " + std::to_string(sourceIndex) + " " + std::to_string(sampleCount));
    std::copy(buffer.at(static_cast<size_t>(sourceIndex)).begin(),
              buffer.at(static_cast<size_t>(sourceIndex)).end(), out);
  }
};

// Sources 1 to 3 scaled by 1/3072, 1/3072 and 1/256, the factors the open loop test sets.
GatheredData callerRecord() {
  GatheredData data;
  data.source(1).scaleFactor = 1.0f / 3072;
  data.source(2).scaleFactor = 1.0f / 3072;
  data.source(3).scaleFactor = 1.0f / 256;
  return data;
}

TEST(GatheredDataUploadTest, ReadsTimeBaseThenEverySourceAndScalesIt) {
  FakeGatherReader reader;
  // Worked: 6144 / 3072 = 2, 30720 / 3072 = 10, 25600 / 256 = 100.
  reader.buffer = {{0, 3072, 6144, -3072}, {30720, 0, 15360, 3072}, {256, -512, 25600, 0}};
  ScriptedDialogs dialogs;
  GatheredData data = callerRecord();
  data.stepSize = 100;
  data.repetitions = 2;

  ASSERT_TRUE(UploadGatheredData(data, reader, dialogs));
  // Time base first, then flush, a collect of 3 sources, and one read of 4 samples per source.
  EXPECT_EQ(reader.calls, (std::vector<std::string>{"I19", "I10", "flush", "collect 3", "samples 0 4",
                                                    "samples 1 4", "samples 2 4"}));
  EXPECT_EQ(data.gatherPeriod, 10);
  EXPECT_EQ(data.servoInterruptTime, 3713707);
  EXPECT_EQ(data.sampleCount, 4);
  EXPECT_EQ(data.source(1).scaled, (std::vector<float>{0, 1, 2, -1}));
  EXPECT_EQ(data.source(2).scaled, (std::vector<float>{10, 0, 5, 1}));
  EXPECT_EQ(data.source(3).scaled, (std::vector<float>{1, -2, 100, 0}));
  EXPECT_EQ(data.source(3).copy, data.source(3).scaled);
  EXPECT_EQ(data.source(2).raw, reader.buffer[1]);
  // Minimum and maximum are separate tests: a falling first sample still sets the maximum.
  EXPECT_EQ(data.source(1).minimum, -1);
  EXPECT_EQ(data.source(1).maximum, 2);
  EXPECT_EQ(data.source(2).minimum, 0);
  EXPECT_EQ(data.source(2).maximum, 10);
  // Step size and repetitions pass through the upload untouched.
  EXPECT_EQ(data.stepSize, 100);
  EXPECT_EQ(data.repetitions, 2);
  // The cursor is Busy during the upload and back to Default after.
  EXPECT_EQ(dialogs.events(), (std::vector<std::string>{"cursor Busy", "cursor Default"}));
}

TEST(GatheredDataUploadTest, OneSamplePerSourceGetsARangeOfOne) {
  FakeGatherReader reader;
  // With one sample the minimum and maximum would be equal, so the range is widened to value and
  // value + 1: 7 gives 7 to 8, -2 gives -2 to -1.
  reader.buffer = {{3072 * 7}, {-3072 * 2}, {0}};
  ScriptedDialogs dialogs;
  GatheredData data = callerRecord();
  ASSERT_TRUE(UploadGatheredData(data, reader, dialogs));
  ASSERT_EQ(data.sampleCount, 1);
  const std::pair<float, float> expected[] = {{7, 8}, {-2, -1}, {0, 1}};
  for (int s = 1; s <= 3; ++s) {
    EXPECT_EQ(data.source(s).minimum, expected[s - 1].first) << "source " << s;
    EXPECT_EQ(data.source(s).maximum, expected[s - 1].second) << "source " << s;
  }
}

// No controller reads nothing at all; no samples reads up to the collect and stops there.
TEST(GatheredDataUploadTest, NothingToReadKeepsThePreviousUpload) {
  struct Case {
    const char* name;
    bool open;
    bool gathered;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"no controller", false, true, {}},
      {"no samples", true, false, {"I19", "I10", "flush", "collect 3"}},
  };
  for (const Case& c : cases) {
    FakeGatherReader reader;
    reader.open = c.open;
    if (c.gathered) reader.buffer = {{1}, {2}, {3}};
    ScriptedDialogs dialogs;
    GatheredData data = callerRecord();
    // An earlier upload's count and samples, which a failed upload must not overwrite.
    data.sampleCount = 2;
    data.source(1).scaled = {5, 6};
    EXPECT_FALSE(UploadGatheredData(data, reader, dialogs)) << c.name;
    EXPECT_EQ(reader.calls, c.calls) << c.name;
    EXPECT_EQ(data.sampleCount, 2) << c.name;
    EXPECT_EQ(data.source(1).scaled, (std::vector<float>{5, 6})) << c.name;
    // Even a failed upload leaves the cursor at Default.
    EXPECT_EQ(dialogs.cursor(), MouseCursor::Default) << c.name;
  }
}

}  // namespace
}  // namespace kelvane::testing
