// The hand-over round trip on vexa-sim, as a service technician makes it: two motors commissioned (six-step,
// commutation size, phasing, automatic tuning) and backed up; the controller reset to its factory state;
// the backup restored. Every saved variable reads back as saved, and the motors move as before.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_process.h"
#include "simulated_bench.h"

namespace kelvane::cli::process_test {
namespace {

using nlohmann::json;

// Commissions a motor of the bench and returns its step's statistics.
json commission(SimulatedBench& bench, int motor) {
  const std::string m = std::to_string(motor);
  const std::string state = writeTempFile("handover-commutation-" + m + ".json", "{}");
  bench.run({"six-step", "--motor", m, "--magnitude-option", "4", "--state", state, "--yes"});
  const json sized =
      bench.run({"commutation-size", "--motor", m, "--state", state, "--counts-per-rev", "2500", "--yes"});
  EXPECT_EQ(sized["results"]["poles"], 6);
  const json phased = bench.run({"phase", "--motor", m, "--current", "10", "--time", "2", "--yes"});
  EXPECT_TRUE(phased["results"]["phased"].get<bool>());
  bench.run({"send", "#" + m + "j/"});
  bench.run({"autotune", "--motor", m, "--mode", "torque", "--bandwidth", "10", "--damping", "0.7", "--apply",
             "yes", "--yes"});
  return bench.run({"step", "--motor", m, "--size", "1000", "--time", "500", "--one-direction", "yes",
                    "--yes"})["results"]["statistics"];
}

// Rise time, peak time and overshoot as numbers (0 where the step does not define one).
std::vector<double> figures(const json& statistics) {
  std::vector<double> values;
  for (const char* key : {"rise_time_ms", "peak_time_ms", "overshoot_percent"}) {
    const json& value = statistics.at(key);
    values.push_back(value.is_number() ? value.get<double>() : 0.0);
  }
  return values;
}

TEST(CliHandover, ABackupRestoredOnAFactoryFreshControllerGivesEveryVariableBackAndTheSameSteps) {
  SimulatedBench bench(plant("tests/cli/plants/two_brushless.json"), "8");
  // Commutated motors take output pairs ($C002/$C003, $C00A/$C00B); motor 4, whose own output is $C00A, is
  // off.
  bench.run({"send", "I102=$C002", "I202=$C00A", "I300=1 I301=0 I400=0"});
  const json before1 = commission(bench, 1);
  const json before2 = commission(bench, 2);

  const std::string backup = writeTempFile("handover-machine.dat", "");
  bench.run({"backup", "--motors", "all", "--file", backup, "--yes"});
  bench.run({"send", "$$$***"});  // factory-fresh: factory I-variables, nothing saved re-applied
  const json fresh = bench.run({"diff", "--file", backup}, 1);
  EXPECT_GT(fresh["results"]["differences"].size(), 10u);  // the tuned gains, Ix70..Ix72, the outputs ...

  const json restored = bench.run({"restore", "--file", backup, "--yes"});
  EXPECT_TRUE(restored["results"]["refused"].empty()) << restored["results"]["refused"].dump();
  EXPECT_EQ(restored["results"]["written"].size(), fresh["results"]["differences"].size());
  EXPECT_TRUE(restored["results"]["saved"].get<bool>());
  // Every saved variable reads back as saved, and survives a reset (it was saved).
  bench.run({"diff", "--file", backup}, 0);
  bench.run({"send", "$$$"});
  bench.run({"diff", "--file", backup}, 0);

  // A reset loses the phase position: the motors are phased again (as at every power-on), then step as
  // before.
  for (const int motor : {1, 2}) {
    const std::string m = std::to_string(motor);
    bench.run({"phase", "--motor", m, "--current", "10", "--time", "2", "--yes"});
    bench.run({"send", "#" + m + "j/"});
    const json after = bench.run({"step", "--motor", m, "--size", "1000", "--time", "500", "--one-direction",
                                  "yes", "--yes"})["results"]["statistics"];
    const auto was = figures(motor == 1 ? before1 : before2);
    const auto now = figures(after);
    for (std::size_t k = 0; k < was.size(); ++k)
      EXPECT_NEAR(now[k], was[k], 0.02 * std::max(std::fabs(was[k]), 1.0))
          << "motor " << motor << " statistic " << k << ": " << after.dump() << " was "
          << (motor == 1 ? before1 : before2).dump();
  }
}

}  // namespace
}  // namespace kelvane::cli::process_test
