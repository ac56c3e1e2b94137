#pragma once
// Which page follows or precedes a wizard page, by motor type and the feedback choices made so far. Each
// page's route is part of its description (wizard_pages.cpp); these read it.

#include "wizard/page_description.h"

namespace kelvane::wizard {

NextStep nextPage(int page, const RouteFacts& facts);
// Pages without a way back (1 and 2, the system description) give themselves.
int previousPage(int page, const RouteFacts& facts);

}  // namespace kelvane::wizard
