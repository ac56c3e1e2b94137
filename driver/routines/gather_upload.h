#pragma once
// Reading the controller's gather buffer back: one LIST GAT exchange, decoded into one array per source.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "vexalink_port.h"

namespace kelvane::driver {

struct GatherRecord {
  std::vector<std::vector<double>> sources;  // sources[s][k]: sample k of source s, raw gathered values
  std::size_t sampleCount() const { return sources.empty() ? 0 : sources.front().size(); }
};

// Decodes the reply lines of LIST GAT. Nothing when the text is not a gather listing.
std::optional<GatherRecord> decodeGatherListing(const std::vector<std::string>& lines);

// Uploads the gather buffer. expectedSources > 0 keeps only that many sources (fewer when fewer were
// gathered). Nothing when the controller did not answer; an empty record when nothing was gathered.
std::optional<GatherRecord> uploadGather(CommandPort& port, int expectedSources);

}  // namespace kelvane::driver
