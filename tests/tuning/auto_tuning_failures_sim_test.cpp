// Each way an auto-tuning run fails, provoked on the simulated controller: the result code's message, the
// motor killed, no results shown.

#include <gtest/gtest.h>

#include <thread>

#include "sim_driver_fixture.h"
#include "tuning/auto_tuning.h"
#include "tuning/tuning_texts.h"

namespace kelvane::testing {
namespace {

namespace texts = tuning::texts;

class AutoTuningFailures : public SimDriverTest {
 protected:
  // Runs Begin on motor `motor` of the inertia plants; returns the codes of the runs.
  std::vector<tuning::RunCode> begin(int16_t motor, tuning::AutoTuneFields fields,
                                     int32_t device = kInertiaDevice) {
    if (m_device < 0) open(device, motor);
    tuning::AutoTuning tuning(link, reader, data);
    tuning.fields() = fields;
    bool shown = false;
    tuning.showResults = [&](const tuning::RecommendedGains&) { shown = true; };
    std::vector<tuning::RunCode> codes;
    tuning.onRunFinished = [&](int iteration, const tuning::RunOutcome& outcome) {
      codes.push_back(outcome.code);
      if (afterRun) afterRun(iteration);
    };
    tuning.begin();
    EXPECT_FALSE(shown);
    EXPECT_EQ(tuning.beginCaption(), texts::kBeginCaption);
    return codes;
  }
  std::function<void(int iteration)> afterRun;  // called after each run (0: the probe)
  static tuning::AutoTuneFields torqueFields() {
    tuning::AutoTuneFields f;
    f.mode = tuning::AmplifierMode::Torque;
    f.magnitude = "1";
    f.maxTravel = "40000";
    return f;
  }
};

TEST_F(AutoTuningFailures, FollowingErrorKillsTheRun) {
  // A fatal following error of a few counts: the loop that brings the motor back cannot keep it.
  open(kInertiaDevice, 2);
  link.SendCommand("I211=1");
  dialogs
      .answerMessage(link::answer::kOk, texts::kWarning,
                     "The fatal following error has been exceeded.  Please adjust I211.")
      .answerMessage(link::answer::kOk, texts::kWarning, "increase I230 in SMALL INCREMENTS");
  EXPECT_EQ(begin(2, torqueFields()), std::vector{tuning::RunCode::FollowingError});
  EXPECT_EQ(query("M1014"), 1);
  link.SendCommand("I211=32000");
}

TEST_F(AutoTuningFailures, TooShortATravelAndNoMotion) {
  // The excitation time no longer decides the samples: 5 ms is lengthened to what the motor needs.
  auto fields = torqueFields();
  fields.dwellTime = "5";
  fields.maxTravel = "4000";
  bool shown = false;
  {
    open(kInertiaDevice, 2);
    tuning::AutoTuning tuning(link, reader, data);
    tuning.fields() = fields;
    tuning.showResults = [&](const tuning::RecommendedGains&) { shown = true; };
    tuning.begin();
    EXPECT_GT(tuning.report().plan.timeMs, 5);
  }
  EXPECT_TRUE(shown);
  TearDown();

  // A travel the push and its braking cannot share with the minimum: refused before anything moves, with
  // the travel that would do.
  fields.maxTravel = "500";
  dialogs.answerMessage(link::answer::kOk, texts::kWarning, "Allow at least 889 counts of travel");
  EXPECT_TRUE(begin(2, fields).empty());
  dialogs.expectAllAnswered();
  TearDown();

  // The amplifier of motor 4 is in fault: the check before motion refuses it, and no run begins.
  dialogs.answerMessage(link::answer::kOk, texts::kWarning,
                        "The amplifier fault signal (as seen by VEXA) is true");
  EXPECT_TRUE(begin(4, torqueFields()).empty());
}

TEST_F(AutoTuningFailures, TimeOutAndNoData) {
  struct Case {
    const char* interference;  // sent once the excitation is over, while the program brings the motor back
    tuning::RunCode code;
    const char* message;
  };
  for (const Case& c : {Case{"DIS PLC 31", tuning::RunCode::TimedOut, texts::kRunTimedOut},
                        Case{"DEL GAT", tuning::RunCode::NoData, texts::kUploadBlocked}}) {
    SCOPED_TRACE(c.interference);
    bool sent = false, probed = false;
    waiter.speedUp = 10;  // the time-out of 100 excitation times passes ten times faster
    afterRun = [&](int iteration) { probed = probed || iteration == 0; };
    // Into the first identification run, after the probe.
    waiter.onEvents = [&] {
      if (sent || !probed) return;
      // Once the tuning program is on its way back (state 4): the excitation and its record are over.
      link.SendCommand("P1000");
      if (link.replyValue() < 4) return;
      link.SendCommand(c.interference);
      sent = true;
    };
    if (c.code == tuning::RunCode::NoData) {
      dialogs.answerMessage(link::answer::kOk, texts::kError, texts::kNoGatheredData);
    }
    dialogs.answerMessage(link::answer::kOk, texts::kWarning, c.message);
    EXPECT_EQ(begin(2, torqueFields(), kRealTimeDevice), (std::vector{tuning::RunCode::Completed, c.code}));
    dialogs.expectAllAnswered();
    waiter.onEvents = nullptr;
    afterRun = nullptr;
    TearDown();
  }
}

}  // namespace
}  // namespace kelvane::testing
