#pragma once
// The plant file: a JSON document that describes the motors, amplifiers, encoders and switches behind one
// simulated controller (format in docs/plant-file.md).

#include <array>
#include <stdexcept>
#include <string>

#include "physics/plant.h"

namespace kelvane::sim {

struct PlantFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PlantSet {
  std::array<PlantParams, 8> motors;
  std::string firmwareDate;  // empty: keep the controller's own
};

// The built-in plant: eight DC brush motors in torque mode that the factory loop settings hold and move.
PlantSet defaultPlantSet();

// Parses a plant document; unknown keys, wrong types and impossible values throw PlantFileError naming them.
PlantSet parsePlantSet(const std::string& jsonText);
PlantSet loadPlantFile(const std::string& path);

}  // namespace kelvane::sim
