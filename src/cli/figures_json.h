#pragma once
// Figures kept in the session's history as kelvane-cli gives them in JSON: each its name, value and unit.

#include <nlohmann/json.hpp>
#include <vector>

#include "history/history_records.h"

namespace kelvane::cli {

inline nlohmann::json figuresJson(const std::vector<history::Figure>& figures) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& f : figures) list.push_back({{"name", f.name}, {"value", f.value}, {"unit", f.unit}});
  return list;
}

}  // namespace kelvane::cli
