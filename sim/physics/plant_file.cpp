/*
 * Reads a JSON plant document into the eight motors' PlantParams and rejects anything it cannot
 * place. loadPlantFile checks the path and size, then passes the text to parsePlantSet.
 * parsePlantSet starts from defaultPlantSet, applies the top-level "defaults" object to every
 * motor, then applies each "motors" entry to the motor it numbers, so per-motor values override
 * defaults. Every key goes through one table of setters, and each setter validates its value and
 * throws PlantFileError naming the dotted key path. A failed parse therefore returns no set at
 * all.
 */
#include "physics/plant_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kelvane::sim {

namespace {

using nlohmann::json;
using Setter = std::function<void(PlantParams&, const json&, const std::string&)>;

// Upper bound of resonance_hz in the setter table; within() refuses anything above it.
constexpr double kHighestResonanceHz = 2000;              // [Hz] about the servo rate; none above is seen
// 1u << 20 is 1,048,576 bytes; loadPlantFile reads one byte past this to tell a file of exactly
// this size from a larger one.
constexpr std::size_t kLargestPlantFileBytes = 1u << 20;  // a plant file is a few kB

// Every parse error passes through here, so all messages share the prefix; [[noreturn]] lets the
// helpers below end on fail() without a return value.
[[noreturn]] void fail(const std::string& what) {
  throw PlantFileError("plant file: " + what);
}

// Refuses any JSON type but a number, so a string such as "5" fails; the isfinite check then
// refuses infinities and NaN. key is the dotted path shown in messages.
double number(const json& v, const std::string& key) {
  if (!v.is_number()) fail(key + " must be a number");
  const double n = v.get<double>();
  if (!std::isfinite(n)) fail(key + " must be a finite number");
  return n;
}

// Uses the stream's default six significant digits, so a bound of 1e-4 prints as 0.0001 and 1e9 as
// 1e+09 in messages.
std::string plain(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// A value a motor can physically have: the servo loop and the physics are built for these (a resonance far
// above the servo rate would need millions of physics steps a servo cycle and stall the controller's clock).
double within(const json& v, const std::string& key, double low, double high, const char* unit) {
  const double n = number(v, key);
  // Both bounds are inclusive: for resonance_hz, 2000 passes and 2000.5 fails with "… = 2000.5 is
  // outside 0 to 2000 Hz".
  if (n < low || n > high)
    fail(key + " = " + plain(n) + " is outside " + plain(low) + " to " + plain(high) + unit);
  return n;
}

// Written as !(n > 0), so zero and negatives fail; number() has already excluded NaN.
double positive(const json& v, const std::string& key) {
  const double n = number(v, key);
  if (!(n > 0)) fail(key + " must be greater than 0");
  return n;
}

// Compared as a double, so 1.0 passes as 1 while 0.5 or 2 fail.
int direction(const json& v, const std::string& key) {
  const double n = number(v, key);
  if (n != 1 && n != -1) fail(key + " must be 1 or -1");
  return static_cast<int>(n);
}

// Needs a JSON true or false; 0 and 1 are refused, not converted.
bool boolean(const json& v, const std::string& key) {
  if (!v.is_boolean()) fail(key + " must be true or false");
  return v.get<bool>();
}

// A JSON null gives an empty optional, so a motor entry can clear a limit or flag that "defaults"
// set; any other value must be a finite number.
std::optional<double> optionalNumber(const json& v, const std::string& key) {
  if (v.is_null()) return std::nullopt;
  return number(v, key);
}

// Takes either a JSON integer or a string of "$" followed by hex digits: "$C002" gives 0xC002 =
// 49154. used must cover every character after the "$", so "$C0G2" stops at G and is refused. stoi
// throws on no digits or on overflow, and the empty catch turns that into the failure below.
int address(const json& v, const std::string& key) {
  if (v.is_number_integer()) return v.get<int>();
  if (v.is_string()) {
    const std::string text = v.get<std::string>();
    if (text.size() > 1 && text[0] == '$') {
      try {
        std::size_t used = 0;
        const int value = std::stoi(text.substr(1), &used, 16);
        if (used == text.size() - 1) return value;
      } catch (const std::exception&) {
      }
    }
  }
  // Reached for any other JSON type, a lone "$", or a string that failed the hex parse.
  fail(key + " must be an address such as \"$C002\"");
}

// Maps a string to an enum value through the given table; on any mismatch the message lists the
// accepted names in the map's sorted key order, e.g. "brushless, dc_brush, induction" for kind.
template <typename E>
E choice(const json& v, const std::string& key, const std::map<std::string, E>& names) {
  if (v.is_string()) {
    const auto it = names.find(v.get<std::string>());
    if (it != names.end()) return it->second;
  }
  std::string list;
  for (const auto& [name, value] : names) list += (list.empty() ? "" : ", ") + name;
  fail(key + " must be one of " + list);
}

// The one table of accepted per-motor keys, built once on first use as a function-local static.
// The torque-gain and velocity-gain keys both write the same gain field, so whichever is applied
// last wins; the key names carry the units.
const std::map<std::string, Setter>& setters() {
  static const std::map<std::string, Setter> table = {
      {"kind",
       [](PlantParams& p, const json& v, const std::string& k) {
         p.kind = choice<MotorKind>(v, k, {{"dc_brush", MotorKind::DcBrush},
                                           {"brushless", MotorKind::Brushless},
                                           {"induction", MotorKind::Induction}});
       }},
      {"amplifier",
       [](PlantParams& p, const json& v, const std::string& k) {
         p.ampMode = choice<AmpMode>(v, k, {{"torque", AmpMode::Torque}, {"velocity", AmpMode::Velocity}});
       }},
      {"torque_gain_cts_per_s2_per_output",
       [](PlantParams& p, const json& v, const std::string& k) { p.gain = positive(v, k); }},
      {"velocity_gain_cts_per_s_per_output",
       [](PlantParams& p, const json& v, const std::string& k) { p.gain = positive(v, k); }},
      {"velocity_time_constant_s",
       [](PlantParams& p, const json& v, const std::string& k) {
         p.velocityTimeConstantS = within(v, k, 1e-4, 100, " s");
       }},
      {"viscous_friction_per_s",
       [](PlantParams& p, const json& v, const std::string& k) { p.viscousPerS = within(v, k, 0, 10000, " 1/s"); }},
      {"coulomb_friction_output",
       [](PlantParams& p, const json& v, const std::string& k) { p.coulombOutput = within(v, k, 0, 32767, " output units"); }},
      {"max_speed_cts_per_s",
       [](PlantParams& p, const json& v, const std::string& k) { p.maxSpeedCtsPerS = within(v, k, 0, 1e9, " cts/s"); }},
      {"load_inertia_ratio",
       [](PlantParams& p, const json& v, const std::string& k) { p.loadInertiaRatio = within(v, k, 0, 1000, ""); }},
      {"resonance_hz",
       [](PlantParams& p, const json& v, const std::string& k) {
         p.resonanceHz = within(v, k, 0, kHighestResonanceHz, " Hz");
       }},
      {"encoder_on_load",
       [](PlantParams& p, const json& v, const std::string& k) { p.encoderOnLoad = boolean(v, k); }},
      {"resonance_damping",
       [](PlantParams& p, const json& v, const std::string& k) { p.resonanceDamping = within(v, k, 0, 10, ""); }},
      {"input_offset_output",
       [](PlantParams& p, const json& v, const std::string& k) { p.inputOffsetOutput = number(v, k); }},
      {"input_offset_b_output",
       [](PlantParams& p, const json& v, const std::string& k) { p.inputOffsetBOutput = number(v, k); }},
      {"output_sign", [](PlantParams& p, const json& v, const std::string& k) { p.outputSign = direction(v, k); }},
      {"counts_per_rev",
       [](PlantParams& p, const json& v, const std::string& k) { p.countsPerRev = positive(v, k); }},
      {"linear", [](PlantParams& p, const json& v, const std::string& k) { p.linear = boolean(v, k); }},
      {"counts_per_pole_pair",
       [](PlantParams& p, const json& v, const std::string& k) { p.countsPerPolePair = positive(v, k); }},
      {"poles",
       [](PlantParams& p, const json& v, const std::string& k) {
         // positive() runs first, then the value must be whole and even: 4 passes, 3 and 4.5 fail.
         const double n = positive(v, k);
         if (n != static_cast<int>(n) || static_cast<int>(n) % 2 != 0) fail(k + " must be an even number");
         p.poles = static_cast<int>(n);
       }},
      {"phase_order", [](PlantParams& p, const json& v, const std::string& k) { p.phaseOrder = direction(v, k); }},
      {"electrical_angle_at_zero_deg",
       [](PlantParams& p, const json& v, const std::string& k) { p.electricalAngleAtZeroDeg = number(v, k); }},
      {"encoder_direction",
       [](PlantParams& p, const json& v, const std::string& k) { p.encoderDirection = direction(v, k); }},
      {"index_pulse", [](PlantParams& p, const json& v, const std::string& k) { p.indexPulse = boolean(v, k); }},
      {"index_position_cts",
       [](PlantParams& p, const json& v, const std::string& k) { p.indexPositionCts = number(v, k); }},
      {"rotor_time_constant_s",
       [](PlantParams& p, const json& v, const std::string& k) { p.rotorTimeConstantS = positive(v, k); }},
      {"rated_magnetizing_output",
       [](PlantParams& p, const json& v, const std::string& k) { p.ratedMagnetizingOutput = positive(v, k); }},
      {"resolver", [](PlantParams& p, const json& v, const std::string& k) { p.resolver = boolean(v, k); }},
      {"resolver_counts_per_rev",
       [](PlantParams& p, const json& v, const std::string& k) { p.resolverCountsPerRev = positive(v, k); }},
      {"resolver_address",
       [](PlantParams& p, const json& v, const std::string& k) { p.resolverAddress = static_cast<int>(number(v, k)); }},
      {"resolver_channel",
       [](PlantParams& p, const json& v, const std::string& k) { p.resolverChannel = static_cast<int>(number(v, k)); }},
      {"positive_limit_cts",
       [](PlantParams& p, const json& v, const std::string& k) { p.positiveLimitCts = optionalNumber(v, k); }},
      {"negative_limit_cts",
       [](PlantParams& p, const json& v, const std::string& k) { p.negativeLimitCts = optionalNumber(v, k); }},
      {"home_flag_cts",
       [](PlantParams& p, const json& v, const std::string& k) { p.homeFlagCts = optionalNumber(v, k); }},
      {"amp_fault", [](PlantParams& p, const json& v, const std::string& k) { p.ampFault = boolean(v, k); }},
      {"amp_fault_high_true",
       [](PlantParams& p, const json& v, const std::string& k) { p.ampFaultHighTrue = boolean(v, k); }},
      {"initial_position_cts",
       [](PlantParams& p, const json& v, const std::string& k) { p.initialPositionCts = number(v, k); }},
      {"encoder_channel",
       [](PlantParams& p, const json& v, const std::string& k) {
         const double n = number(v, k);
         // Both ends are inclusive and checked on the double before the cast: 1 and 16 pass, 0 and
         // 17 fail.
         if (n < 1 || n > 16) fail(k + " must be a channel from 1 to 16");
         p.encoderChannel = static_cast<int>(n);
       }},
      {"flag_channel",
       [](PlantParams& p, const json& v, const std::string& k) {
         const double n = number(v, k);
         // Same 1 to 16 range as encoder_channel.
         if (n < 1 || n > 16) fail(k + " must be a channel from 1 to 16");
         p.flagChannel = static_cast<int>(n);
       }},
      {"dac_address", [](PlantParams& p, const json& v, const std::string& k) { p.dacAddress = address(v, k); }},
  };
  return table;
}

// Applies each key of one JSON object to one motor through the setter table. "motor" (an entry's
// own number) and "comment" are skipped so they can sit beside settings. Any other unknown key
// fails with its path, e.g. "unknown key motors[3].gain". A throwing setter can leave params
// half-written, but the exception ends the whole parse.
void apply(PlantParams& params, const json& object, const std::string& where) {
  if (!object.is_object()) fail(where + " must be an object");
  for (const auto& [key, value] : object.items()) {
    if (key == "motor" || key == "comment") continue;
    const auto it = setters().find(key);
    if (it == setters().end()) fail("unknown key " + where + "." + key);
    it->second(params, value, where + "." + key);
  }
}

}  // namespace

// Each of the eight motors gets the same DC brush, torque-mode settings; fields not set here keep
// PlantParams' own initial values.
PlantSet defaultPlantSet() {
  PlantSet set;
  for (auto& motor : set.motors) {
    motor.kind = MotorKind::DcBrush;
    motor.ampMode = AmpMode::Torque;
    motor.gain = 20000.0;  // the factory loop gains close a loop near 14 Hz on this
    motor.viscousPerS = 10.0;
    motor.coulombOutput = 2.0;
    motor.countsPerRev = 4000.0;
  }
  return set;
}

PlantSet parsePlantSet(const std::string& jsonText) {
  json doc;
  try {
    doc = json::parse(jsonText);
  } catch (const json::exception& e) {  // a syntax error, or a number no double holds (1e999)
    fail(std::string("not valid JSON: ") + e.what());
  }
  // A top-level array or scalar is refused before anything is applied.
  if (!doc.is_object()) fail("the document must be an object");
  // Starts from the built-in plant, so a document need only name what differs from it.
  PlantSet set = defaultPlantSet();
  // Top-level keys are checked first, so a misspelt section fails even when the rest of the
  // document is valid.
  for (const auto& [key, value] : doc.items()) {
    if (key != "firmware_date" && key != "defaults" && key != "motors" && key != "comment") {
      fail("unknown key " + key);
    }
  }
  if (doc.contains("firmware_date")) {
    // Only the type is checked; the text is stored as given.
    if (!doc["firmware_date"].is_string()) fail("firmware_date must be a text such as \"06/15/98\"");
    set.firmwareDate = doc["firmware_date"].get<std::string>();
  }
  if (doc.contains("defaults")) {
    // The one defaults object is applied to all eight motors before any per-motor entry, whatever
    // their order in the text, so entries override defaults.
    for (auto& motor : set.motors) apply(motor, doc["defaults"], "defaults");
  }
  if (doc.contains("motors")) {
    const json& motors = doc["motors"];
    if (!motors.is_array()) fail("motors must be a list");
    for (const json& entry : motors) {
      // The motor number must be a JSON integer: "motor": 2.0 parses as a float and is refused.
      if (!entry.is_object() || !entry.contains("motor") || !entry["motor"].is_number_integer()) {
        fail("every entry of motors needs \"motor\": 1 to 8");
      }
      const int n = entry["motor"].get<int>();
      // Motor 1 maps to index 0, while the message path keeps the 1-based number, e.g. motors[3].
      // Two entries for the same motor are both applied, in list order, so the later one wins
      // where they overlap.
      if (n < 1 || n > 8) fail("motor numbers run from 1 to 8");
      apply(set.motors[n - 1], entry, "motors[" + std::to_string(n) + "]");
    }
  }
  return set;
}

// Turns every filesystem problem into PlantFileError rather than a std::filesystem exception,
// because the error_code overloads are used.
PlantSet loadPlantFile(const std::string& path) {
  // Only a regular file is opened (a FIFO would block), and no more is read than a plant file can need.
  std::error_code error;
  // A missing path and an existing non-regular path such as a directory get different messages.
  if (!std::filesystem::is_regular_file(path, error)) {
    if (!std::filesystem::exists(path, error)) fail("cannot read " + path);
    fail(path + " is not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  // The buffer is one byte larger than the limit, so only an over-limit file can fill it. A file
  // of exactly 1,048,576 bytes gives gcount 1,048,576 and passes; one more byte gives 1,048,577
  // and fails.
  std::string text(kLargestPlantFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (static_cast<std::size_t>(in.gcount()) > kLargestPlantFileBytes)
    fail(path + " is larger than " + std::to_string(kLargestPlantFileBytes) + " bytes");
  // Trims the buffer to what was read. A read that reaches end of file sets failbit, but the text
  // is still whole, so the stream state is not checked here.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return parsePlantSet(text);
}

}  // namespace kelvane::sim
