#pragma once
// Which page follows or precedes a wizard page, by motor type and the feedback choices made so far.

namespace kelvane::wizard {

inline constexpr int kLastPage = 22;

enum class MotorKind { DcBrush = 1, Brushless = 2, Induction = 3 };

struct RouteFacts {
  MotorKind kind = MotorKind::DcBrush;
  int phaseSensor = -999;     // 0 resolver, 3 incremental encoder
  int positionSensor = -999;  // 0 resolver, 3 incremental encoder
  int velocitySensor = -999;
  int positionChannel = 1;
  int velocityChannel = 1;
  bool commutated() const { return kind != MotorKind::DcBrush; }
};

// What Continue leads to after a successful page action.
struct NextStep {
  int page = 0;
  bool currentProtectionFirst = false;  // the current protection window is shown modally before the page
  bool resolverDecodeCheck = false;     // page 9 with a resolver: the decode check decides whether to go on
  bool keepPageFromAction = false;  // the page action itself chose the page (page 9, unknown phase sensor)
};

NextStep nextPage(int page, const RouteFacts& facts);
int previousPage(int page, const RouteFacts& facts);

}  // namespace kelvane::wizard
