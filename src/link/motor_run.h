#pragma once
// A run owns its motor until it has put it back. One MotorRun per test or move records what the run changes
// on the controller as it changes it (variables, the test programs, motors to kill) and has a single way out,
// finish(), that puts all of it back, whatever ended the run: done, refused, cancelled, a kill, an
// exception, a lost link. After a kill (Ctrl+K, a kill button, Ctrl+C) the run sends nothing that enables
// or moves a motor: the link holds such lines back (ControllerLink::motionBlocked()).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::link {

class ControllerLink;

// How a kept value is written back: "I129=-40", or as the wizard's pages write activations, "I100 =  1"
// (a blank around "=", and before a value that is not negative).
enum class RestoreForm { Plain, Spaced };

class MotorRun {
 public:
  explicit MotorRun(ControllerLink& link);
  // Ends the run when finish() was not reached (an early return, an exception).
  ~MotorRun();
  MotorRun(const MotorRun&) = delete;
  MotorRun& operator=(const MotorRun&) = delete;

  // Reads variable's present value ("I129", "M171", "P996") and keeps it for the way out; a variable kept
  // already keeps its first value. False when the controller did not answer with a value: the link failed,
  // and nothing is ever written back for it.
  bool keep(const std::string& variable, RestoreForm form = RestoreForm::Plain);
  // The value kept for variable, as read before the run changed it (nullopt: not kept).
  std::optional<std::string> keptValue(const std::string& variable) const;
  // Keeps a value read otherwise, as the text to write back.
  void keepValue(const std::string& variable, const std::string& valueText);
  // Keeps the variable's value, then sends "variable=value". False (nothing sent) when the value could not
  // be kept or the run was stopped.
  bool change(const std::string& variable, const std::string& value);
  // The variable's new value is the run's result: it stays, and is not put back.
  void keepsResult(const std::string& variable);
  // The run downloads or starts test programs: PLC 30, PLC 31 and motion program 999 are cleared on the way
  // out.
  void usesTestPrograms() { m_clearPrograms = true; }
  // The motor is killed first on the way out, before anything is put back.
  void killsOnExit(int motor);

  // A kill went out after the run began (and before it ended): only putting back may follow.
  bool stopped() const;
  // Before the run starts a program or a routine that moves: lets a pending kill through first, then true
  // when the run may still move.
  bool mayMove();
  // A kept value could not be read, or the controller stopped answering while the run put things back.
  bool linkLost() const { return m_linkLost; }
  // A kill on the way out was refused or not answered.
  bool killRefused() const { return m_killRefused; }

  // The single way out: kills the motors named, clears the test programs, puts every kept variable back
  // (the last change first). Runs once; later calls do nothing. False when something could not be put back
  // or a kill did not take.
  bool finish();
  bool finished() const { return m_finished; }

 private:
  struct Kept {
    std::string variable;
    std::string value;
    RestoreForm form = RestoreForm::Plain;
  };
  bool isKept(const std::string& variable) const;

  ControllerLink& m_link;
  std::vector<Kept> m_kept;
  std::vector<int> m_killMotors;
  bool m_clearPrograms = false;
  bool m_linkLost = false;
  bool m_noAnswer = false;  // a line went unanswered: nothing more is sent
  bool m_killRefused = false;
  bool m_finished = false;
  bool m_wasStopped = false;  // a kill had come when the run ended
  bool m_restoredAll = true;
};

}  // namespace kelvane::link
