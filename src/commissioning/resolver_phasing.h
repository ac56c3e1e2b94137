#pragma once
// Resolver power-on phasing (Continue on the resolver page): from the resolver converter board's DIP switches
// and channel, the multiplexed address word the controller reads the absolute resolver through; the resolver
// M-variable, the power-on position and phase addresses (Ix10, Ix81) and the power-on phase offset Ix75.

#include <array>
#include <cstdint>
#include <string>

namespace kelvane::link {
class ControllerLink;
}

namespace kelvane::commissioning {

struct ResolverEntries {
  std::array<bool, 8> switchTicked{};  // SW1CButton 0..7 ("X = on")
  std::string channelText;             // ResChnCombo: "Channel 1" .. "Channel 4"
};

// The address word: switches 1..7 not ticked add 2^(i-1) (none: 256), switch 0 not ticked adds 2^18, and the
// channel n adds (n - 1) x 2^16.
int32_t resolverAddressWord(const ResolverEntries& entries);

class ResolverPhasing {
 public:
  explicit ResolverPhasing(link::ControllerLink& link) : m_link(link) {}

  // Motor (1..8); an induction motor (motorType 3) does nothing. storedDecode is the decode the program last
  // set for the commutation encoder (-999 when none). Returns the address word (0 for an induction motor).
  // A resolver that does not answer at that address (its reading stays 0) is reported and nothing is written:
  // 0 then, and noResolver() tells the page to stay.
  int32_t apply(int motor, int motorType, const ResolverEntries& entries, double storedDecode);
  bool noResolver() const { return m_noResolver; }

  static constexpr int kResolverReadings = 5;  // readings of the resolver before anything is written

 private:
  bool resolverAnswers(const std::string& reading);

  bool m_noResolver = false;
  link::ControllerLink& m_link;
};

}  // namespace kelvane::commissioning
