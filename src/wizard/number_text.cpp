/*
 * Formats integers as decimal text, with or without the leading sign-position blank.
 */
#include "wizard/number_text.h"

namespace kelvane::wizard {

std::string numberText(long long n) {
  return n < 0 ? std::to_string(n) : " " + std::to_string(n);
}

std::string trimmedNumber(long long n) {
  return std::to_string(n);
}

}  // namespace kelvane::wizard
