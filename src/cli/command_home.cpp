// The homing page's move without a display: the speed entry with its checks and questions, the activation
// question, Ix23 and the homing command as the page sends them, then a watch of the home-complete flag at the
// page's flag timer until the search has ended or the time is up (then the motor is killed, as the page's
// kill button does).
#include <ostream>

#include "cli/command.h"
#include "link/command_text.h"
#include "link/controller_link.h"
#include "link/motor_run.h"
#include "wizard/homing.h"
#include "wizard/motor_setup.h"
#include "wizard/status_monitor.h"
#include "wizard/wizard_engine.h"
#include "wizard/wizard_host.h"

namespace kelvane::cli {

ExitStatus runHome(CommandContext& context) {
  const std::string direction = context.setting("direction", "+");
  if (direction != "+" && direction != "-") {
    context.error = "--direction takes + or -";
    return ExitStatus::BadInput;
  }
  std::string problem;
  const auto timeoutS = numberSetting(context.options, "timeout", problem);
  if (!problem.empty() || (timeoutS && (*timeoutS <= 0 || *timeoutS > 3600))) {
    context.error = problem.empty() ? "--timeout must be above 0 and at most 3600 seconds" : problem;
    return ExitStatus::BadInput;
  }
  const double limitS = timeoutS.value_or(60);

  link::ControllerLink& link = *context.link;
  const int motor = context.options.motor;
  // The move owns the motor until it has ended: a signal, a lost link or the time-out puts the activation and
  // the homing speed back; a completed search keeps them, as the page does.
  link::MotorRun run(link);
  wizard::MotorSetup setup;
  wizard::WizardHost host;
  wizard::WizardEngine engine(link, setup, host);
  wizard::Homing& homing = engine.homing();
  homing.keepIn(&run);
  homing.editSpeed(context.setting("speed"));
  if (direction == "-") homing.toggleDirection();
  const std::size_t sentBefore = context.driver.sent().size();
  const std::string activation = link::IVariableName(motor, 0);
  const std::string speed = link::IVariableName(motor, 23);
  try {
    homing.homeButton();
    if (homing.controls().homeButtonIsHome) {
      // Nothing was changed: nothing goes back.
      run.keepsResult(activation);
      run.keepsResult(speed);
      if (run.linkLost()) {
        context.error =
            "VEXA did not answer " + activation + " or " + speed + " with a value: nothing was sent";
        return ExitStatus::LinkFailure;
      }
      context.error = "the homing move was not started";
      return context.driver.sent().size() == sentBefore ? ExitStatus::BadInput : ExitStatus::Failure;
    }
    context.out << engine.statusMonitor().labels().lblIX25 << "\n" << std::flush;

    link::Waiter& waiter = link.waiter();
    const int64_t deadline = waiter.nowMs() + static_cast<int64_t>(limitS * 1000);
    bool completed = false;
    // As the page's flag timer, the first look comes one tick after the command: until the controller has
    // begun the search, the flag may still tell of the search before. A lost controller ends the watch.
    do {
      waiter.sleepMs(wizard::timerIntervalMs(wizard::PageTimer::Timer1));
    } while (!(completed = wizard::homeCompleted(link, motor)) && !context.driver.linkLost() &&
             !link.controllerReset() && waiter.nowMs() < deadline);
    context.results["completed"] = completed;
    if (context.driver.linkLost() || link.controllerReset()) return ExitStatus::LinkFailure;
    if (!completed) {
      homing.homeButton();  // the page's kill button
      context.error = "the home search did not end within " + std::to_string(static_cast<int>(limitS)) +
                      " s: motor " + std::to_string(motor) + " was killed";
      return ExitStatus::TestFailed;
    }
  } catch (...) {
    // A signal or an unanswered question: the motor is killed before anything is put back.
    if (!homing.controls().homeButtonIsHome) run.killsOnExit(motor);
    throw;
  }
  link.SendCommand(link::MotorCommand(motor, "p"));
  context.results["position_cts"] = link.replyValue();
  // The motor holds its home: it stays enabled, and the page's settings stay.
  run.keepsResult(activation);
  run.keepsResult(speed);
  context.results["status"] = wizard::homeCompletedText(motor);
  context.out << wizard::homeCompletedText(motor) << "\n";
  return ExitStatus::Done;
}

}  // namespace kelvane::cli
