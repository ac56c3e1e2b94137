/*
 * Tests the wizard's Continue and Back routing. It walks each motor kind from page 1 to kLastPage
 * and checks the flags nextPage raises on pages 7, 8 and 9 and the target pages of previousPage.
 * facts() builds the inputs, with encoder sensors (3) and one channel unless a case says
 * otherwise.
 */
#include "wizard/page_navigation.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvane::wizard {
namespace {

RouteFacts facts(MotorKind kind, int phase = 3, int pos = 3, int vel = 3, int posCh = 1, int velCh = 1) {
  RouteFacts f;
  f.kind = kind;
  f.phaseSensor = phase;
  f.positionSensor = pos;
  f.velocitySensor = vel;
  f.positionChannel = posCh;
  f.velocityChannel = velCh;
  return f;
}

// Follows Continue from page 1 to the last page, as a successful walk would.
std::vector<int> walk(const RouteFacts& f) {
  std::vector<int> pages{1};
  while (pages.back() != kLastPage && pages.size() < 40) pages.push_back(nextPage(pages.back(), f).page);
  return pages;
}

TEST(PageNavigation, WalksEachMotorKindThroughItsPages) {
  struct Case {
    const char* name;
    RouteFacts f;
    std::vector<int> pages;
  } cases[] = {
      {"dc brush, encoders, one channel",
       facts(MotorKind::DcBrush),
       {1, 2, 3, 4, 11, 12, 14, 15, 16, 17, 20, 21, 22}},
      {"dc brush, resolvers, two channels",
       facts(MotorKind::DcBrush, 3, 0, 0, 1, 2),
       {1, 2, 3, 4, 11, 13, 14, 15, 16, 18, 19, 20, 21, 22}},
      {"brushless, encoder phasing",
       facts(MotorKind::Brushless),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 15, 16, 17, 20, 21, 22}},
      {"brushless, resolver phasing",
       facts(MotorKind::Brushless, 0),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 20, 21, 22}},
      {"induction", facts(MotorKind::Induction, 0), {1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 15, 16, 17, 20, 21, 22}},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(c.f), c.pages) << c.name;
}

TEST(PageNavigation, CurrentProtectionComesBeforePageNine) {
  // Pages 7 and 8 raise the flag differently by kind: induction raises it leaving page 7 and
  // brushless raises it leaving page 8, while the other kinds on those pages do not.
  EXPECT_TRUE(nextPage(7, facts(MotorKind::Induction)).currentProtectionFirst);
  EXPECT_FALSE(nextPage(7, facts(MotorKind::Brushless)).currentProtectionFirst);
  EXPECT_TRUE(nextPage(8, facts(MotorKind::Brushless)).currentProtectionFirst);
  EXPECT_FALSE(nextPage(8, facts(MotorKind::DcBrush)).currentProtectionFirst);
}

TEST(PageNavigation, PageNineWithResolverRunsTheDecodeCheck) {
  EXPECT_TRUE(nextPage(9, facts(MotorKind::Brushless, 0)).resolverDecodeCheck);
  // A phase sensor of -999 leaves the next page to the page's own action.
  const NextStep unknown = nextPage(9, facts(MotorKind::Brushless, -999));
  EXPECT_TRUE(unknown.keepPageFromAction);
}

TEST(PageNavigation, BackRules) {
  struct Case {
    MotorKind kind;
    int from, to;
  } cases[] = {
      {MotorKind::DcBrush, 14, 11},  {MotorKind::DcBrush, 11, 4},    {MotorKind::Brushless, 11, 9},
      {MotorKind::Induction, 11, 4}, {MotorKind::Brushless, 7, 4},   {MotorKind::DcBrush, 7, 6},
      {MotorKind::Brushless, 10, 9}, {MotorKind::Brushless, 19, 16}, {MotorKind::DcBrush, 13, 11},
      {MotorKind::DcBrush, 22, 21},  {MotorKind::Brushless, 3, 2},   {MotorKind::DcBrush, 20, 16},
  };
  for (const auto& c : cases)
    EXPECT_EQ(previousPage(c.from, facts(c.kind)), c.to) << "kind " << int(c.kind) << " from " << c.from;
}

}  // namespace
}  // namespace kelvane::wizard
