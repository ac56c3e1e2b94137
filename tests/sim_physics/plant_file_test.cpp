/*
 * Tests parsePlantSet and loadPlantFile. A plant set's JSON gives defaults, and each motor entry
 * overrides them; the result is then read back per motor. Each kind of mistake must throw
 * PlantFileError with a message naming the key, the value or the allowed range. loadPlantFile must
 * refuse a missing path, anything that is not a regular file and an oversized file, and must
 * accept every example plant in KELVANE_PLANTS_DIR.
 */
#include "physics/plant_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kelvane::sim {
namespace {

TEST(PlantFile, DefaultsThenPerMotorEntries) {
  // motors is indexed by motor number less one. Motor 1, absent from the list, takes only the
  // defaults. Motor 8's velocity_gain fills the same gain field that torque_gain fills for the
  // others. commutationCycleCts is 2000 counts / (8 poles / 2) = 500.
  const PlantSet set = parsePlantSet(R"({
    "firmware_date": "01/02/99",
    "defaults": {"torque_gain_cts_per_s2_per_output": 1234, "counts_per_rev": 2000},
    "motors": [
      {"motor": 2, "kind": "brushless", "poles": 8, "phase_order": -1, "home_flag_cts": 250,
       "dac_address": "$C00A", "encoder_direction": -1},
      {"motor": 8, "amplifier": "velocity", "velocity_gain_cts_per_s_per_output": 40,
       "velocity_time_constant_s": 0.02, "positive_limit_cts": null}
    ]})");
  EXPECT_EQ(set.firmwareDate, "01/02/99");
  EXPECT_EQ(set.motors[0].gain, 1234);
  EXPECT_EQ(set.motors[0].countsPerRev, 2000);
  EXPECT_EQ(set.motors[1].kind, MotorKind::Brushless);
  EXPECT_EQ(set.motors[1].poles, 8);
  EXPECT_EQ(set.motors[1].phaseOrder, -1);
  EXPECT_EQ(set.motors[1].encoderDirection, -1);
  EXPECT_EQ(set.motors[1].dacAddress, 0xC00A);
  EXPECT_EQ(set.motors[1].homeFlagCts, 250);
  EXPECT_EQ(set.motors[1].commutationCycleCts(), 500);
  EXPECT_EQ(set.motors[7].ampMode, AmpMode::Velocity);
  EXPECT_EQ(set.motors[7].gain, 40);
  // A null value leaves the limit unset rather than failing the parse.
  EXPECT_FALSE(set.motors[7].positiveLimitCts.has_value());
}

TEST(PlantFile, MistakesAreRefusedWithTheirName) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  // Each text must be refused, and its message must contain the mentions text. That text is the
  // bad key, the expected form ($C002 for a bare C002), or, for an out-of-range value, the path,
  // the printed value and the range. 1e999 does not fit a double, so the message quotes it as
  // written.
  const Case cases[] = {
      {"{", "JSON"},
      {"[]", "object"},
      {R"({"motorz": []})", "motorz"},
      {R"({"motors": [{"motor": 9}]})", "1 to 8"},
      {R"({"motors": [{"kind": "dc_brush"}]})", "motor"},
      {R"({"defaults": {"gain": 3}})", "gain"},
      {R"({"defaults": {"kind": "stepper"}})", "dc_brush"},
      {R"({"defaults": {"poles": 5}})", "even"},
      {R"({"defaults": {"encoder_direction": 0}})", "1 or -1"},
      {R"({"defaults": {"counts_per_rev": -4}})", "greater than 0"},
      {R"({"defaults": {"dac_address": "C002"}})", "$C002"},
      {R"({"defaults": {"linear": 1}})", "true or false"},
      {R"({"firmware_date": 5})", "firmware_date"},
      // Values no motor can have: named with the range.
      {R"({"motors": [{"motor": 1, "resonance_hz": 1e9}]})",
       "motors[1].resonance_hz = 1e+09 is outside 0 to 2000 Hz"},
      {R"({"defaults": {"resonance_hz": -5}})", "defaults.resonance_hz = -5 is outside"},
      {R"({"defaults": {"viscous_friction_per_s": -10}})", "viscous_friction_per_s = -10 is outside"},
      {R"({"defaults": {"load_inertia_ratio": 1e6}})", "load_inertia_ratio"},
      {R"({"defaults": {"velocity_time_constant_s": 1e-9}})", "velocity_time_constant_s"},
      {R"({"defaults": {"torque_gain_cts_per_s2_per_output": 1e999}})", "1e999"},
  };
  for (const auto& c : cases) {
    try {
      parsePlantSet(c.text);
      // This line is reached only when parsing did not throw; ADD_FAILURE lets the remaining cases
      // still run.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const PlantFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.text << ": " << e.what();
    }
  }
}

TEST(PlantFile, MissingFileIsAnError) {
  EXPECT_THROW(loadPlantFile("/nonexistent/plant.json"), PlantFileError);
}

// A FIFO would block the controller's start for ever, /dev/full never ends: only a regular file of a plant
// file's size is read.
TEST(PlantFile, OnlyARegularFileOfAPlantFilesSizeIsRead) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kelvane-plant-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  std::ofstream(dir / "huge.json").close();
  // Sets the size to 8 MiB without writing data, which is enough to exceed the size limit.
  fs::resize_file(dir / "huge.json", 8u << 20);  // sparse
  // A FIFO, a device and a directory are each refused as not regular files; the oversized file is
  // refused only by its size.
  for (const auto& [path, mentions] : std::vector<std::pair<std::string, std::string>>{
           {(dir / "fifo.json").string(), "is not a regular file"},
           {"/dev/full", "is not a regular file"},
           {dir.string(), "is not a regular file"},
           {(dir / "huge.json").string(), "is larger than"}}) {
    try {
      loadPlantFile(path);
      ADD_FAILURE() << "accepted " << path;
    } catch (const PlantFileError& e) {
      EXPECT_NE(std::string(e.what()).find(mentions), std::string::npos) << path << ": " << e.what();
    }
  }
  fs::remove_all(dir);
}

TEST(PlantFile, EveryExamplePlantLoads) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KELVANE_PLANTS_DIR)) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    EXPECT_NO_THROW(loadPlantFile(entry.path().string())) << entry.path();
  }
  // At least one .json file must exist, so the loop cannot pass by finding nothing.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace kelvane::sim
