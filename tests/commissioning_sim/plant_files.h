#pragma once
// Plant files for the commissioning tests: the fixed ones of plants/ and variants written for one test.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kelvane::testing {

inline std::string plantPath(const std::string& name) {
  return std::string(KELVANE_COMMISSIONING_PLANTS) + "/" + name;
}

// A plant file of its own for one test, removed when it goes.
class PlantFile {
 public:
  explicit PlantFile(const std::string& json) {
    static int counter = 0;
    m_path =
        (std::filesystem::temp_directory_path() /
         ("kelvane-commissioning-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".json"))
            .string();
    std::ofstream(m_path) << json;
  }
  ~PlantFile() { std::filesystem::remove(m_path); }
  PlantFile(const PlantFile&) = delete;
  PlantFile& operator=(const PlantFile&) = delete;
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// Motor 1 with the given parameters (a JSON object's members); the other motors are the built-in ones.
inline std::string motor1Plant(const std::string& members) {
  return R"({"motors": [{"motor": 1, )" + members + "}]}";
}

// The 6-pole, 2500 counts/rev brushless motor with reversed phase order, with extra members.
inline std::string brushless6Pole(const std::string& extra = {}) {
  return motor1Plant(R"("kind": "brushless", "poles": 6, "counts_per_rev": 2500, "phase_order": -1,
      "electrical_angle_at_zero_deg": 200, "viscous_friction_per_s": 40, "coulomb_friction_output": 10,
      "torque_gain_cts_per_s2_per_output": 20000)" +
                     (extra.empty() ? "" : ", " + extra));
}

}  // namespace kelvane::testing
