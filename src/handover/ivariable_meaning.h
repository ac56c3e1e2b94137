// What an I-variable sets, in a few words, where the program knows it ("" otherwise): shown beside a value in
// the settings differences and the commissioning report.
#pragma once

#include <string>

namespace kelvane::handover {

std::string iVariableMeaning(int number);

}  // namespace kelvane::handover
