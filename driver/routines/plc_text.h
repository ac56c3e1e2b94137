#pragma once
// Building the text of a PLC program line by line, with the small pieces every downloaded test program
// shares.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvane::driver {

inline constexpr int kServoCounterWrap = 16777216;
// Gathering ends with the test, after the scan that reaches the end (that cycle's sample is the last).
inline constexpr const char* kEndGathering = "CMD \"ENDG\"";

// Lines of one PLC program, with the small pieces every test program shares.
class PlcText {
 public:
  void add(std::string line) { m_lines.push_back(std::move(line)); }
  void open() { add("OPEN PLC 31 CLEAR"); }
  void close() { add("CLOSE"); }
  // P1002 = servo cycles since P1001, across the 24-bit wrap of the counter.
  void elapsed() {
    add("P1002=M1000-P1001");
    add("IF (P1002<0)");
    add("P1002=P1002+" + std::to_string(kServoCounterWrap));
    add("ENDIF");
  }
  // var = change of a 24-bit position word since `from`, across its wrap.
  void wrappedDifference(const std::string& var, const std::string& word, const std::string& from) {
    add(var + "=" + word + "-" + from);
    add("IF (" + var + ">8388607)");
    add(var + "=" + var + "-16777216");
    add("ENDIF");
    add("IF (" + var + "<-8388608)");
    add(var + "=" + var + "+16777216");
    add("ENDIF");
  }
  // Ends the run: the next enable starts from state 0 again.
  void finish() {
    add("P1000=0");
    add("P996=123");
    add("DISABLE PLC 31");
  }
  std::vector<std::string> take() { return std::move(m_lines); }

 private:
  std::vector<std::string> m_lines;
};

// An on-line command run by the program when the statement is reached.
inline std::string command(const std::string& line) {
  return "CMD \"" + line + "\"";
}

inline void append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

}  // namespace kelvane::driver
