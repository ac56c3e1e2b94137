// The routines through the library's C interface, on its built-in simulator in real time: a device that is
// not open, a whole step with its upload, and how the sample arrays are filled.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vexalink.h"

namespace {

// The only device named in the generated devices.conf, where it is bound to "sim".
constexpr int kDevice = 0;
// Not listed in devices.conf, so every routine must treat it as a device that is not open.
constexpr int kNotConfigured = 7;

// Runs once around the whole test program. SetUp writes a one-line device list, points
// VEXALINK_DEVICES at it and opens device 0. TearDown closes the device and deletes the folder.
class BuiltInSimulator : public ::testing::Environment {
 public:
  void SetUp() override {
    // The process id keeps separate test processes from writing into the same folder.
    m_dir = std::filesystem::temp_directory_path() / ("vexalink-routines-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_dir);
    std::ofstream(m_dir / "devices.conf") << kDevice << " sim\n";
    ::setenv("VEXALINK_DEVICES", (m_dir / "devices.conf").c_str(), 1);
    ASSERT_NE(OpenVexaDevice(kDevice), 0);
  }
  void TearDown() override {
    CloseVexaDevice(kDevice);
    std::filesystem::remove_all(m_dir);
  }

 private:
  std::filesystem::path m_dir;
};
// Registering during static initialisation puts the environment in place before any test runs.
// gtest takes ownership of the object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BuiltInSimulator);

// Returns P996 as an integer, or -1 when no reply comes. The step test polls this until the
// program sets it to 123.
int p996() {
  char reply[64] = {};
  return VexaGetResponseA(kDevice, reply, sizeof reply, "P996") > 0 ? std::atoi(reply) : -1;
}

TEST(RoutinesCInterface, DeviceNotOpenIsReportedByEveryRoutine) {
  std::int32_t steps[6], sources = 3, samples = 0;
  double data[4];
  EXPECT_EQ(DoAPositionLoopStep(kNotConfigured, 1, 1000, 100, 1), VEXA_ROUTINE_NO_DEVICE);
  EXPECT_EQ(DoAGantryParabolicMove(kNotConfigured, 1, 2, 1000, 100, 1), VEXA_ROUTINE_NO_DEVICE);
  EXPECT_EQ(DownloadOpenLoopTestProgramForVEXA1(kNotConfigured, 1, 5, 100, 1, 0, 0), VEXA_ROUTINE_NO_DEVICE);
  EXPECT_EQ(DownloadCurrentSixStepTestProgram(kNotConfigured, 1, 5.0f, 0, 0), VEXA_ROUTINE_NO_DEVICE);
  EXPECT_EQ(ReadResultsFromSixStepTest(kNotConfigured, steps, 0), VEXA_ROUTINE_NO_DEVICE);
  EXPECT_EQ(DownloadAutoTuningPLC(kNotConfigured, 1, -1, 0), VEXA_ROUTINE_NO_DEVICE);
  EXPECT_EQ(VexaCollectGatherData(kNotConfigured, &sources, &samples), VEXA_ROUTINE_NO_DEVICE);
  samples = 4;
  // With an unknown device, this call reports a bad argument rather than a missing device, and it
  // sets the caller's count to 0.
  EXPECT_EQ(VexaGetGatherSamples(kNotConfigured, 0, &samples, data, 12), VEXA_ROUTINE_BAD_ARGUMENT);
  EXPECT_EQ(samples, 0);
}

TEST(RoutinesCInterface, StepUploadFillsEachSourceFromTheGivenElement) {
  ASSERT_EQ(DoAPositionLoopStep(kDevice, 1, 1000, 60, 0), VEXA_ROUTINE_STARTED);
  // Polls up to 300 times at 5 ms, about 1.5 s, for the program to report that it has finished.
  for (int k = 0; k < 300 && p996() != 123; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(p996(), 123);

  std::int32_t sources = 3, samples = 0;
  const std::int32_t n = VexaCollectGatherData(kDevice, &sources, &samples);
  // 60 ms at 0.4427 ms a sample is about 135 samples, so 130 leaves a few samples of slack.
  ASSERT_GE(n, 130) << "60 ms at 0.44 ms a sample";
  EXPECT_EQ(samples, n);
  EXPECT_EQ(sources, 3);

  // The caller's arrays run 0..N with the samples in 1..N: element 0 must stay as it was.
  std::vector<double> commanded(static_cast<std::size_t>(n) + 1, -7.0);
  std::int32_t count = n;
  // Passing &commanded[1] puts the first sample in element 1, so element 0 works as a guard.
  ASSERT_EQ(VexaGetGatherSamples(kDevice, 0, &count, &commanded[1], 3 * n), n);
  EXPECT_EQ(commanded[0], -7.0);
  // Positions are gathered at 3072 units per count, so the first-to-last difference divided by
  // 3072 must be the 1000-count step.
  EXPECT_NEAR((commanded[static_cast<std::size_t>(n)] - commanded[1]) / 3072, 1000, 1);

  std::vector<double> few(12, -7.0);
  count = 10;
  // Asking for 10 samples may write only few[1..10], so few[11] must keep its -7.
  EXPECT_EQ(VexaGetGatherSamples(kDevice, 1, &count, &few[1], 3 * n), 10) << "no more than asked";
  EXPECT_EQ(few[11], -7.0);

  count = n;
  EXPECT_EQ(VexaGetGatherSamples(kDevice, 3, &count, &commanded[1], 3 * n), VEXA_ROUTINE_BAD_ARGUMENT)
      << "three sources: 0, 1, 2";
  EXPECT_EQ(ReadResultsFromSixStepTest(kDevice, nullptr, 0), VEXA_ROUTINE_BAD_ARGUMENT);
}

}  // namespace
