// The page table as a whole: every motor finds one description of each page, every route ends on a described
// page, and every page whose controls write a channel's variables names the loop they serve.
#include <gtest/gtest.h>

#include <algorithm>

#include "wizard/page_description.h"
#include "wizard/page_navigation.h"

namespace kelvane::wizard {
namespace {

// Builds 18 motors: three kinds, sensors -999, 0 or 3 for every loop, and rotary or linear. Sensor
// 3 gets a second velocity channel so routes through channel-two pages are covered.
std::vector<PageFacts> motors() {
  std::vector<PageFacts> all;
  for (MotorKind kind : {MotorKind::DcBrush, MotorKind::Brushless, MotorKind::Induction})
    for (int sensor : {-999, 0, 3})
      for (bool linear : {false, true}) {
        PageFacts f;
        f.kind = kind;
        f.linear = linear;
        f.phaseSensor = f.positionSensor = f.velocitySensor = sensor;
        f.velocityChannel = sensor == 3 ? 2 : 1;
        all.push_back(f);
      }
  return all;
}

// Every page from 0 to kLastPage must have a description with its own number and a title. Every
// page except the last must also have panels, and the table must be in page order.
TEST(PageTable, EveryMotorHasEachPageInOrder) {
  const auto& table = pageTable();
  EXPECT_TRUE(
      std::is_sorted(table.begin(), table.end(),
                     [](const PageDescription& a, const PageDescription& b) { return a.page < b.page; }));
  for (const PageFacts& f : motors()) {
    for (int page = 0; page <= kLastPage; ++page) {
      const PageDescription d = pageDescription(page, f);
      EXPECT_EQ(d.page, page);
      EXPECT_FALSE(d.titleOf(f).empty()) << "page " << page << " kind " << int(f.kind);
      EXPECT_FALSE(d.panelsOf(f).empty() && page != kLastPage) << "page " << page << " kind " << int(f.kind);
    }
  }
}

TEST(PageTable, RoutesEndOnDescribedPages) {
  for (const PageFacts& f : motors()) {
    // Back may stay on the same page but never go forward; Continue must land between 1 and
    // kLastPage.
    for (int page = 0; page < kLastPage; ++page) {
      const int next = nextPage(page, f).page;
      const int back = previousPage(page, f);
      EXPECT_TRUE(next >= 1 && next <= kLastPage) << "from " << page << " kind " << int(f.kind);
      EXPECT_TRUE(back >= 0 && back <= page) << "from " << page << " kind " << int(f.kind);
    }
  }
}

// A page has a loop other than None exactly when one of its panels is an encoder, Frame6, SSPOLM
// or SSPCom panel.
TEST(PageTable, ChannelControlsKnowTheirLoop) {
  for (const PageFacts& f : motors()) {
    for (const PageDescription& d : pageTable()) {
      const auto panels = d.panelsOf(f);
      const bool channelControls = std::any_of(panels.begin(), panels.end(), [](Panel p) {
        return p == Panel::EncoderPanel || p == Panel::Frame6 || p == Panel::SSPOLM || p == Panel::SSPCom;
      });
      EXPECT_EQ(channelControls, d.loop != FeedbackLoop::None) << "page " << d.page;
    }
  }
}

}  // namespace
}  // namespace kelvane::wizard
