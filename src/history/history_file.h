#pragma once
// The history as a JSON document: how kelvane-cli keeps a session across its invocations, and how a saved
// move run is read back for a comparison.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "history/history_store.h"

namespace kelvane::history {

nlohmann::json toJson(const HistoryStore& store);
nlohmann::json toJson(const MoveRecord& move);
// Replaces what the store holds. False (and why in error) on a document that is not a history; the store is
// then left as it was.
bool fromJson(const nlohmann::json& document, HistoryStore& store, std::string& error);
bool moveFromJson(const nlohmann::json& document, MoveRecord& move, std::string& error);

// A missing file is an empty history (true). The file is written whole beside its place and then moved
// there, so an interrupted save leaves the old one.
bool loadHistoryFile(const std::string& path, HistoryStore& store, std::string& error);
bool saveHistoryFile(const std::string& path, const HistoryStore& store, std::string& error);

}  // namespace kelvane::history
