#pragma once
// The Bode plot as a picture file, drawn by the program's own Bode view without a display. Only the file
// behind this header needs the widget toolkit.

#include <string>

#include "tuning/bode_model.h"

namespace kelvane::cli {

// False (with the reason in error) when the picture could not be written.
bool saveBodePicture(const tuning::BodeModel& model, const std::string& path, std::string& error);

}  // namespace kelvane::cli
