// What the running program knows about itself: version numbers, its file's date and its folder.
#pragma once

#include "link/connection_title.h"

namespace kelvane::app {

// From the running executable (QCoreApplication must exist).
link::ProgramInfo currentProgramInfo();

}  // namespace kelvane::app
