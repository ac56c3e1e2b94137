#pragma once
// What a kelvane-cli command ends with, so a script can tell a refused entry from a broken link from a motor
// that failed its test.

namespace kelvane::cli {

enum class ExitStatus : int {
  Done = 0,
  Failure = 1,          // anything not covered below (the controller refused a command, a file not written)
  BadInput = 2,         // an entry outside its range, an unknown command or option
  RefusedBySafety = 3,  // amplifier fault, limit switch, following error: nothing was moved
  LinkFailure = 4,      // the device did not open or stopped answering
  TestFailed = 5,       // the test ran but its result is not usable (no motion, bad encoder data ...)
  UnansweredQuestion = 6,  // a question needed an answer and none was given (--yes / --answers)
  Interrupted = 130,       // Ctrl+C: the motors were killed
};

inline int code(ExitStatus status) {
  return static_cast<int>(status);
}

}  // namespace kelvane::cli
