#pragma once
// Reading the controller's gather buffer back: ENDG (a test program may still be gathering), then one
// "LIST GAT" exchange whose reply is a header line "<samples> <sources> <period>" and the samples in the
// compact text form: each value is the difference to the same source's previous sample (the first to 0),
// zigzag-mapped and written in base-32 digits, least significant first, each the character '0' + d where
// d >= 32 means more digits follow (d - 32 carries the five bits). Samples run on across reply lines.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "vexalink_port.h"

namespace kelvane::driver {

struct GatherRecord {
  std::vector<std::vector<double>> sources;  // sources[s][k]: sample k of source s, raw gathered values
  int period = 0;                            // servo cycles per sample
  std::size_t sampleCount() const { return sources.empty() ? 0 : sources.front().size(); }
};

// Decodes the reply lines of LIST GAT. Nothing when the text is not a whole, well-formed listing.
std::optional<GatherRecord> decodeGatherListing(const std::vector<std::string>& lines);

// Uploads the gather buffer. expectedSources > 0 keeps only that many sources (fewer when fewer were
// gathered). Nothing when the controller did not answer or the listing is damaged; an empty record when
// nothing was gathered.
std::optional<GatherRecord> uploadGather(CommandPort& port, int expectedSources);

}  // namespace kelvane::driver
