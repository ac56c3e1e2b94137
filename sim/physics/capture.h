#pragma once
// When an encoder channel captures its position, by its capture control I9n2: bit 0 use the index (C
// channel), bit 1 use the flag I9n3 selects, bit 2 the index low instead of high, bit 3 the flag low instead
// of high; every condition used must hold. A control that uses neither never captures.

namespace kelvane::sim {

struct CaptureControl {
  bool useIndex = false, useFlag = false, indexLow = false, flagLow = false;
};

CaptureControl captureControlOf(int i9n2);
bool captureTriggered(const CaptureControl& control, bool index, bool flag);
// The capture is on the index edge itself (so the count at the pulse is the captured one).
inline bool capturesOnIndexEdge(const CaptureControl& c) {
  return c.useIndex && !c.indexLow;
}

}  // namespace kelvane::sim
