/*
 * Parses one PLC statement from a Scanner. A variable at the start makes an assignment; otherwise
 * a keyword selects ENDWHILE/ENDIF (also spelled "END WHILE"/"END IF"), ELSE, CMD, WHILE, IF, or
 * ENABLE/DISABLE with a PLC list. Failures set error. Returning nullopt with error unset and the
 * position restored means no statement starts here.
 */
#include "statement.h"

#include "errors.h"

namespace kelvane::sim {

namespace {

constexpr int kPlcCount = 32;

std::optional<Statement> condition(Scanner& s, Statement::Kind kind, int& error) {
  // The condition must be in parentheses: "IF (M998=0)", "WHILE(ABS(M164)=0)".
  if (s.peek() != '(') {
    error = error::kSyntax;
    return std::nullopt;
  }
  auto expression = parseExpression(s, true, error);
  if (!expression) return std::nullopt;
  Statement st;
  st.kind = kind;
  st.expression = std::move(*expression);
  return st;
}

// CMD "#1K": an online command line run by the program; the text between the quotes is checked when the
// program runs.
std::optional<Statement> command(Scanner& s, int& error) {
  if (!s.accept('"')) {
    error = error::kSyntax;
    return std::nullopt;
  }
  const std::string_view text = s.text();
  const std::size_t start = s.position();
  // The text runs to the next quote and is kept verbatim, inner blanks included. A missing closing
  // quote or an empty "" is a syntax error.
  const std::size_t end = text.find('"', start);
  if (end == std::string_view::npos || end == start) {
    error = error::kSyntax;
    return std::nullopt;
  }
  s.setPosition(end + 1);
  Statement st;
  st.kind = Statement::Kind::Command;
  st.text = std::string(text.substr(start, end - start));
  return st;
}

std::optional<Statement> simple(Statement::Kind kind) {
  Statement st;
  st.kind = kind;
  return st;
}

}  // namespace

// Reads "PLC" followed by numbers or ranges joined by commas. "PLC 1..3,7" sets bits 1, 2, 3 and
// 7, giving mask 0x8E.
std::optional<std::uint32_t> parsePlcList(Scanner& s, int& error) {
  if (!s.acceptWord("PLC")) {
    error = error::kSyntax;
    return std::nullopt;
  }
  std::uint32_t mask = 0;
  do {
    const auto first = s.integer();
    if (!first) {
      error = error::kSyntax;
      return std::nullopt;
    }
    long long last = *first;
    if (s.acceptWord("..")) {
      const auto end = s.integer();
      if (!end) {
        error = error::kSyntax;
        return std::nullopt;
      }
      last = *end;
    }
    // Keeping both ends below 32 keeps every shift inside the 32-bit mask. A reversed range such
    // as "5..2" is out of range.
    if (*first >= kPlcCount || last >= kPlcCount || last < *first) {
      error = error::kOutOfRange;
      return std::nullopt;
    }
    for (long long n = *first; n <= last; ++n) mask |= 1u << n;
  } while (s.accept(','));
  return mask;
}

std::optional<Statement> parseStatement(Scanner& s, int& error) {
  s.skipBlanks();
  const std::size_t start = s.position();
  if (const auto var = parseVariable(s, error)) {
    if (!s.accept('=')) {
      error = error::kSyntax;
      return std::nullopt;
    }
    auto value = parseExpression(s, false, error);
    if (!value) return std::nullopt;
    Statement st;
    st.kind = Statement::Kind::Assign;
    st.target = *var;
    st.expression = std::move(*value);
    return st;
  }
  // parseVariable can fail after it has started reading a variable, and that error stops the parse
  // here.
  if (error) return std::nullopt;
  // Longest words first: matching is by prefix, without word boundaries.
  if (s.acceptWord("ENDWHILE")) return simple(Statement::Kind::EndWhile);
  if (s.acceptWord("ENDIF")) return simple(Statement::Kind::EndIf);
  // An "END" followed by neither WHILE nor IF, as in "ENDX", is not a statement, so the position
  // is put back.
  if (s.acceptWord("END")) {
    if (s.acceptWord("WHILE")) return simple(Statement::Kind::EndWhile);
    if (s.acceptWord("IF")) return simple(Statement::Kind::EndIf);
    s.setPosition(start);
    return std::nullopt;
  }
  if (s.acceptWord("ELSE")) return simple(Statement::Kind::Else);
  if (s.acceptWord("CMD")) return command(s, error);
  if (s.acceptWord("WHILE")) return condition(s, Statement::Kind::While, error);
  if (s.acceptWord("IF")) return condition(s, Statement::Kind::If, error);
  // ENABLE is tried before ENA because "ENA" would also match the front of "ENABLE". The leftover
  // "BLE" would then fail as a PLC list.
  for (const auto& [word, kind] : {std::pair{"ENABLE", Statement::Kind::Enable},
                                   {"ENA", Statement::Kind::Enable},
                                   {"DISABLE", Statement::Kind::Disable},
                                   {"DIS", Statement::Kind::Disable}}) {
    if (!s.acceptWord(word)) continue;
    const auto mask = parsePlcList(s, error);
    if (!mask) return std::nullopt;
    Statement st;
    st.kind = kind;
    st.plcMask = *mask;
    return st;
  }
  s.setPosition(start);
  return std::nullopt;
}

}  // namespace kelvane::sim
