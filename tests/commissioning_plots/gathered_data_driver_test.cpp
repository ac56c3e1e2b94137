/*
 * Tests the two driver-backed parts of the plot pipeline: DriverGatherReader, which feeds
 * UploadGatheredData from the link's driver and current device, and DriverResponseCalculations,
 * which hands step statistics and differentiation to the driver. The fixture selects device 3 with
 * I19=10 and I10=3713707, so each logged driver call can be matched to the device, and the
 * uploaded data to the time base it was given.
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

class DriverGatherTest : public ::testing::Test {
 protected:
  DriverGatherTest() : link(driver, dialogs, waiter) {
    link.SetDeviceNumber(3);
    driver.iVariables[19] = 10;
    driver.iVariables[10] = 3713707;
  }

  FakeDriver driver;
  ScriptedDialogs dialogs;
  ManualWaiter waiter;
  link::ControllerLink link;
};

TEST_F(DriverGatherTest, UploadsThroughTheLinksOwnDriver) {
  // Three sources of two samples each; source 3's factor 1/256 turns 256 and 512 into 1 and 2.
  driver.gatherSources = {{1, 2}, {3, 4}, {256, 512}};
  DriverGatherReader reader(link);
  GatheredData data;
  data.source(3).scaleFactor = 1.0f / 256;
  ASSERT_TRUE(UploadGatheredData(data, reader, dialogs));
  EXPECT_EQ(data.gatherPeriod, 10);
  EXPECT_EQ(data.servoInterruptTime, 3713707);
  EXPECT_EQ(data.source(2).scaled, (std::vector<float>{3, 4}));
  EXPECT_EQ(data.source(3).scaled, (std::vector<float>{1, 2}));
  EXPECT_EQ(driver.callsTo("VexaFlush"), (std::vector<std::string>{"VexaFlush 3"}));
  EXPECT_EQ(driver.callsTo("VexaCollectGatherData"), (std::vector<std::string>{"VexaCollectGatherData 3"}));
  // One flush and one collect, then one sample read per source index 0, 1 and 2, each naming
  // device 3.
  EXPECT_EQ(driver.callsTo("VexaGetGatherSamples"),
            (std::vector<std::string>{"VexaGetGatherSamples 3 0 6", "VexaGetGatherSamples 3 1 6",
                                      "VexaGetGatherSamples 3 2 6"}));
  // The same reader fails once the link's device is cleared, so it follows the link's current
  // device, not the one it was built with.
  link.SetDeviceNumber(link::kNoDevice);
  EXPECT_FALSE(UploadGatheredData(data, reader, dialogs));
}

TEST_F(DriverGatherTest, WhatTheDriverCannotDeliverIsNotUploaded) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> sources;
    bool uploads;
  };
  // Fewer than three sources fails the upload; a source shorter than the others still uploads.
  const Case cases[] = {
      {"two sources only", {{7, 8}, {7, 8}}, false},
      {"short delivery of the second source", {{7, 8}, {7}, {7, 8}}, true},
  };
  for (const Case& c : cases) {
    driver.gatherSources = c.sources;
    DriverGatherReader reader(link);
    GatheredData data;
    EXPECT_EQ(UploadGatheredData(data, reader, dialogs), c.uploads) << c.name;
    // A sample the driver did not hand out reads 0, never left-over memory.
    if (c.uploads) {
      EXPECT_EQ(data.source(1).raw, (std::vector<double>{7, 8})) << c.name;
      EXPECT_EQ(data.source(2).raw, (std::vector<double>{7, 0})) << c.name;
    }
  }
}

TEST_F(DriverGatherTest, NoControllerMeansNothingToUpload) {
  driver.gatherSources = {{1, 2}, {3, 4}, {5, 6}};
  link.SetDeviceNumber(link::kNoDevice);
  DriverGatherReader noDevice(link);
  // The reader reports no open device as soon as the link has none.
  EXPECT_FALSE(noDevice.deviceOpen());
  GatheredData data;
  EXPECT_FALSE(UploadGatheredData(data, noDevice, dialogs));
  // Nothing is collected from the driver without a device.
  EXPECT_TRUE(driver.callsTo("VexaCollectGatherData").empty());
}

// The calculations of a driver that numbers its texts and doubles the data it differentiates.
class CalculatingDriver : public FakeDriver {
 public:
  // Calls the base so FakeDriver logs the call, then writes each of the six texts as "n/index"
  // padded with spaces to 20 characters, 21 bytes with the terminator; "3/0" gets 17 spaces.
  int32_t CalculateStepStatistics(const int32_t* positions, int32_t n, int32_t stepSize, int32_t i10,
                                  int32_t i19, char* a, char* b, char* c, char* d, char* e,
                                  char* f) override {
    FakeDriver::CalculateStepStatistics(positions, n, stepSize, i10, i19, a, b, c, d, e, f);
    int i = 0;
    for (char* text : {a, b, c, d, e, f})
      std::snprintf(text, 21, "%-20s", (std::to_string(n) + "/" + std::to_string(i++)).c_str());
    return 1;
  }
  // Logs through the base, doubles each sample in place and reports -1 and 9 as extremes, values
  // that no caller could have supplied.
  int32_t DifferentiateTheData(int32_t* data, int32_t n, int32_t i10, int32_t i19, int32_t* smallest,
                               int32_t* largest) override {
    FakeDriver::DifferentiateTheData(data, n, i10, i19, smallest, largest);
    for (int32_t k = 0; k < n; ++k) data[k] *= 2;
    *smallest = -1;
    *largest = 9;
    return n;
  }
};

TEST(DriverCalculationsTest, PassesTheTextsAndVelocitiesThrough) {
  CalculatingDriver driver;
  DriverResponseCalculations calculations(driver);
  // Three positions, step 10, I10 3713707 and I19 1; the texts at indices 0 and 5 come back as the
  // driver wrote them.
  const auto texts = calculations.stepStatistics({0, 5, 10}, 10, 3713707, 1);
  EXPECT_EQ(texts[0], "3/0                 ");
  EXPECT_EQ(texts[5], "3/5                 ");
  std::vector<int32_t> data{1, 2, 3};
  const auto extremes = calculations.differentiate(data, 3713707, 1);
  EXPECT_EQ(data, (std::vector<int32_t>{2, 4, 6}));
  EXPECT_EQ(extremes.smallest, -1);
  EXPECT_EQ(extremes.largest, 9);
  // Each call is logged with the sample count first, then the values passed on.
  EXPECT_EQ(driver.calls, (std::vector<std::string>{"CalculateStepStatistics 3 10 3713707 1",
                                                    "DifferentiateTheData 3 3713707 1"}));
}

TEST(DriverCalculationsTest, NoSamplesAreNotHandedToTheDriver) {
  CalculatingDriver driver;
  DriverResponseCalculations calculations(driver);
  // Empty input: every text comes back empty, both extremes are 0 and the driver is never called.
  for (const std::string& text : calculations.stepStatistics({}, 1, 1, 1)) EXPECT_EQ(text, "");
  std::vector<int32_t> data;
  const auto extremes = calculations.differentiate(data, 1, 1);
  EXPECT_EQ(extremes.smallest, 0);
  EXPECT_EQ(extremes.largest, 0);
  EXPECT_TRUE(driver.calls.empty());
}

}  // namespace
}  // namespace kelvane::testing
