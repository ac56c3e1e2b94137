#pragma once
// A simulated controller on a plant given as JSON text, driven through the command language.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "controller_test_seam.h"
#include "kelvane/sim/controller.h"

namespace kelvane::sim::test {

// Reply lines joined by "|", or "ERRnnn".
inline std::string ask(Controller& c, const std::string& line) {
  const Reply r = c.execute(line);
  if (!r.ok()) return "ERR" + std::to_string(r.error);
  std::string out;
  for (std::size_t k = 0; k < r.lines.size(); ++k) out += (k ? "|" : "") + r.lines[k];
  return out;
}

inline double number(Controller& c, const std::string& line) {
  return std::stod(ask(c, line));
}

inline void send(Controller& c, const std::string& line) {
  ASSERT_TRUE(c.execute(line).ok()) << line;
}

inline void runMs(Controller& c, double ms) {
  c.advance(std::llround(ms / c.servoPeriodMs()));
}

// Writes the plant to a file of its own and builds a controller on it, with Mvar.VXA downloaded.
class PlantController {
 public:
  explicit PlantController(const std::string& plantJson) {
    m_path = (std::filesystem::temp_directory_path() /
              ("kelvane-plant-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".json"))
                 .string();
    std::ofstream(m_path) << plantJson;
    ControllerConfig config;
    config.plantFile = m_path;
    m_controller = std::make_unique<Controller>(config);
    std::ifstream mvar(KELVANE_MVAR_FILE);
    for (std::string line; std::getline(mvar, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) send(*m_controller, line);
    }
  }
  ~PlantController() { std::filesystem::remove(m_path); }
  Controller& operator*() { return *m_controller; }
  Controller* operator->() { return m_controller.get(); }
  MotorPlant& plant(int motor) { return insideOf(*m_controller).motion.plant(motor); }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string m_path;
  std::unique_ptr<Controller> m_controller;
};

inline std::string motor1(const std::string& parameters) {
  return R"({"motors": [{"motor": 1)" + (parameters.empty() ? "" : ", " + parameters) + "}]}";
}

}  // namespace kelvane::sim::test
