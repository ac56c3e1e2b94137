/*
 * Turns capture-control bits into flags and tests whether the index and flag levels meet every
 * enabled condition.
 */
#include "physics/capture.h"

namespace kelvane::sim {

CaptureControl captureControlOf(int i9n2) {
  return {(i9n2 & 1) != 0, (i9n2 & 2) != 0, (i9n2 & 4) != 0, (i9n2 & 8) != 0};
}

bool captureTriggered(const CaptureControl& c, bool index, bool flag) {
  if (!c.useIndex && !c.useFlag) return false;
  return (!c.useIndex || index != c.indexLow) && (!c.useFlag || flag != c.flagLow);
}

}  // namespace kelvane::sim
