/*
 * Looks up the description of the page's variant for the facts and reads its route.
 */
#include "wizard/page_navigation.h"

namespace kelvane::wizard {

NextStep nextPage(int page, const RouteFacts& facts) {
  return pageDescription(page, facts).nextOf(facts);
}

int previousPage(int page, const RouteFacts& facts) {
  return pageDescription(page, facts).backOf(facts);
}

}  // namespace kelvane::wizard
