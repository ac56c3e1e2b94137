#include "wizard/page_navigation.h"

namespace kelvane::wizard {

NextStep nextPage(int page, const RouteFacts& f) {
  NextStep s;
  s.page = page + 1;
  const bool dc = !f.commutated();
  switch (page) {
    case 4:
      s.page = dc ? 11 : 5;
      break;
    case 7:
      if (f.kind == MotorKind::Induction) {
        s.currentProtectionFirst = true;
        s.page = 9;
      } else if (!dc) {
        s.page = 8;
      }
      break;
    case 8:
      if (!dc) {
        s.currentProtectionFirst = true;
        s.page = 9;
      }
      break;
    case 9:
      if (dc) break;
      if (f.kind == MotorKind::Induction || f.phaseSensor == 3) {
        s.page = 11;
      } else if (f.phaseSensor == 0) {
        s.resolverDecodeCheck = true;
        s.page = 10;
      } else {
        s.keepPageFromAction = true;
        s.page = page;
      }
      break;
    case 11:
      if (f.positionSensor == 0)
        s.page = 13;
      else if (f.positionSensor == 3)
        s.page = 12;
      break;
    case 12:
    case 13:
      s.page = dc ? 14 : 15;
      break;
    case 16:
      if (f.velocitySensor == 0)
        s.page = 18;
      else if (f.velocitySensor == 3)
        s.page = 17;
      break;
    case 17:
    case 18:
      s.page = f.velocityChannel != f.positionChannel ? 19 : 20;
      break;
    default:
      break;
  }
  return s;
}

int previousPage(int page, const RouteFacts& f) {
  const bool dc = !f.commutated();
  if (page == 3 || page == 4) return page - 1;
  if (page >= 5 && page <= 9) return dc ? page - 1 : 4;
  if (page == 10) return 9;
  if (page == 11) return (dc || f.kind == MotorKind::Induction) ? 4 : 9;
  if (page >= 12 && page <= 16) return 11;
  if (page >= 17 && page <= 20) return 16;
  if (page == 21 || page == 22) return page - 1;
  return page;  // pages 1 and 2 have no Back
}

}  // namespace kelvane::wizard
