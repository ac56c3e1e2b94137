/*
 * Tests DriverGatherReader and DriverResponseCalculations against driver entry points. fakeCollect
 * and fakeSamples answer the gather calls from the fixture's GatherBuffer and log each call for
 * comparison; they reach that buffer through the global g_buffer, which the fixture sets when
 * built and clears when destroyed. Uploads are checked through an injected function table and
 * through the link's own FakeDriver, including short deliveries, too few sources, no device and no
 * routines. fakeStatistics and fakeDifferentiate show that texts and data pass through in both
 * directions.
 */
#include "commissioning/gathered_data_driver.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_driver.h"
#include "link/controller_link.h"
#include "manual_waiter.h"
#include "scripted_dialogs.h"

namespace kelvane::testing {
namespace {

using namespace commissioning;

// The driver's gather buffer for the entry points below: three sources of `gathered` samples.
struct GatherBuffer {
  int32_t sources = 3;
  std::vector<std::vector<double>> values;
  int32_t deliver = -1;  // samples handed out per source; -1 = all
  std::vector<std::string> calls;
};
// Plain function pointers carry no state, so the fakes reach the fixture's buffer through this
// global; it points at a live buffer only while a DriverGatherTest exists.
GatherBuffer* g_buffer = nullptr;

// Logs the device and the source count passed in, then reports the buffer's source count and the
// first source's length as the sample count. With {{1,2},{3,4},{256,512}} that is 3 sources and 2
// samples, and 2 is returned.
int32_t fakeCollect(int32_t device, int32_t* sourceCount, int32_t* sampleCount) {
  g_buffer->calls.push_back("collect " + std::to_string(device) + " " + std::to_string(*sourceCount));
  *sourceCount = g_buffer->sources;
  *sampleCount = g_buffer->values.empty() ? 0 : static_cast<int32_t>(g_buffer->values[0].size());
  return *sampleCount;
}

// Copies n samples of the chosen source to `first` and reports n, where n is `deliver` when set
// and the source's length otherwise; the count passed in and `total` are only logged.
int32_t fakeSamples(int32_t device, int32_t sourceIndex, int32_t* sampleCount, double* first, int32_t total) {
  g_buffer->calls.push_back("samples " + std::to_string(device) + " " + std::to_string(sourceIndex) + " " +
                            std::to_string(*sampleCount) + " " + std::to_string(total));
  const auto& source = g_buffer->values.at(static_cast<size_t>(sourceIndex));
  const int32_t n = g_buffer->deliver >= 0 ? g_buffer->deliver : static_cast<int32_t>(source.size());
  std::copy(source.begin(), source.begin() + n, first);
  *sampleCount = n;
  return n;
}

class DriverGatherTest : public ::testing::Test {
 protected:
  // g_buffer is set before any fake can be called, and I19 and I10 are the values the upload
  // reports as gather period and servo interrupt time.
  DriverGatherTest() : link(driver, dialogs, waiter) {
    g_buffer = &buffer;
    link.SetDeviceNumber(3);
    driver.iVariables[19] = 10;
    driver.iVariables[10] = 3713707;
    functions.collectGatherData = &fakeCollect;
    functions.getGatherSamples = &fakeSamples;
  }
  ~DriverGatherTest() override { g_buffer = nullptr; }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link;
  GatherBuffer buffer;
  GatherDriverFunctions functions;
};

TEST_F(DriverGatherTest, UploadsThroughTheDriversEntryPoints) {
  buffer.values = {{1, 2}, {3, 4}, {256, 512}};
  DriverGatherReader reader(link, functions);
  GatheredData data;
  // source(3) is the third vector, {256, 512}, which scaled by 1/256 becomes {1, 2}.
  data.source(3).scaleFactor = 1.0f / 256;
  ASSERT_TRUE(UploadGatheredData(data, reader, dialogs));
  EXPECT_EQ(data.gatherPeriod, 10);
  EXPECT_EQ(data.servoInterruptTime, 3713707);
  EXPECT_EQ(data.source(3).scaled, (std::vector<float>{1, 2}));
  // Each sample call logs device 3, the source index counted from 0, the 2 samples reported by
  // collect, and a total of 6, which is 3 sources times 2 samples.
  EXPECT_EQ(buffer.calls, (std::vector<std::string>{"collect 3 3", "samples 3 0 2 6", "samples 3 1 2 6",
                                                    "samples 3 2 2 6"}));
  EXPECT_EQ(driver.callsTo("VexaFlush"), (std::vector<std::string>{"VexaFlush 3"}));
}

TEST_F(DriverGatherTest, UploadsThroughTheLinksOwnDriver) {
  driver.gatherSources = {{1, 2}, {3, 4}, {256, 512}};
  DriverGatherReader reader(link);
  GatheredData data;
  data.source(3).scaleFactor = 1.0f / 256;
  ASSERT_TRUE(UploadGatheredData(data, reader, dialogs));
  EXPECT_EQ(data.source(2).scaled, (std::vector<float>{3, 4}));
  EXPECT_EQ(data.source(3).scaled, (std::vector<float>{1, 2}));
  EXPECT_EQ(driver.callsTo("VexaGetGatherSamples"),
            (std::vector<std::string>{"VexaGetGatherSamples 3 0 6", "VexaGetGatherSamples 3 1 6",
                                      "VexaGetGatherSamples 3 2 6"}));
  link.SetDeviceNumber(link::kNoDevice);
  EXPECT_FALSE(UploadGatheredData(data, reader, dialogs));
}

TEST_F(DriverGatherTest, WhatTheDriverCannotDeliverIsNotUploaded) {
  struct Case {
    const char* name;
    int32_t sources;
    int32_t deliver;
    bool uploads;
  };
  // Two sources make the upload fail, while a delivery of 1 of 2 samples still uploads.
  const Case cases[] = {
      {"two sources only", 2, -1, false},
      {"short delivery", 3, 1, true},
  };
  for (const Case& c : cases) {
    buffer.values = {{7, 8}, {7, 8}, {7, 8}};
    buffer.sources = c.sources;
    buffer.deliver = c.deliver;
    DriverGatherReader reader(link, functions);
    GatheredData data;
    EXPECT_EQ(UploadGatheredData(data, reader, dialogs), c.uploads) << c.name;
    // A sample the driver did not hand out reads 0, never left-over memory.
    if (c.uploads) {
      EXPECT_EQ(data.source(1).raw, (std::vector<double>{7, 0})) << c.name;
    }
  }
}

TEST_F(DriverGatherTest, NoControllerOrNoGatherRoutinesMeansNothingToUpload) {
  // Without the gather routines, or without a device, the reader reports no open device.
  DriverGatherReader withoutRoutines(link, GatherDriverFunctions{});
  EXPECT_FALSE(withoutRoutines.deviceOpen());
  link.SetDeviceNumber(link::kNoDevice);
  DriverGatherReader noDevice(link, functions);
  EXPECT_FALSE(noDevice.deviceOpen());
}

// Writes `n` and the text's position as "n/i", left-aligned and padded to 20 characters plus the
// terminator, into each of the six texts; with 3 step points, texts[0] becomes "3/0" followed by
// 17 spaces.
int32_t fakeStatistics(const int32_t*, int32_t n, int32_t, int32_t, int32_t, char* a, char* b, char* c,
                       char* d, char* e, char* f) {
  int i = 0;
  for (char* text : {a, b, c, d, e, f})
    std::snprintf(text, 21, "%-20s", (std::to_string(n) + "/" + std::to_string(i++)).c_str());
  return 1;
}

// Doubles the data in place and reports fixed extremes of -1 and 9, so the test can see both come
// back.
int32_t fakeDifferentiate(int32_t* data, int32_t n, int32_t, int32_t, int32_t* smallest, int32_t* largest) {
  for (int32_t k = 0; k < n; ++k) data[k] *= 2;
  *smallest = -1;
  *largest = 9;
  return n;
}

TEST(DriverCalculationsTest, PassesTheTextsAndVelocitiesThrough) {
  GatherDriverFunctions functions;
  functions.calculateStepStatistics = &fakeStatistics;
  functions.differentiateTheData = &fakeDifferentiate;
  DriverResponseCalculations calculations(functions);
  const auto texts = calculations.stepStatistics({0, 5, 10}, 10, 3713707, 1);
  EXPECT_EQ(texts[0], "3/0                 ");
  EXPECT_EQ(texts[5], "3/5                 ");
  std::vector<int32_t> data{1, 2, 3};
  const auto extremes = calculations.differentiate(data, 3713707, 1);
  EXPECT_EQ(data, (std::vector<int32_t>{2, 4, 6}));
  EXPECT_EQ(extremes.smallest, -1);
  EXPECT_EQ(extremes.largest, 9);
}

TEST(DriverCalculationsTest, WithoutTheRoutinesTheTextsStayEmpty) {
  DriverResponseCalculations calculations(GatherDriverFunctions{});
  for (const std::string& text : calculations.stepStatistics({0, 1}, 1, 1, 1)) EXPECT_EQ(text, "");
  std::vector<int32_t> data{4, 5};
  calculations.differentiate(data, 1, 1);
  EXPECT_EQ(data, (std::vector<int32_t>{4, 5}));
}

}  // namespace
}  // namespace kelvane::testing
