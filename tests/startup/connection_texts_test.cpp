/*
 * Tests the text helpers: window titles built from the program's version data, and the firmware
 * date parser, formatter and ordering.
 */
#include <gtest/gtest.h>

#include "link/connection_firmware_date.h"
#include "link/connection_title.h"

namespace kelvane::link {
namespace {

// The prefix ends in a blank, so connected titles show two blanks before "-VEXA1". Locations 2 to
// 5 map to a communication kind, and other values such as 0 and 9 add nothing.
TEST(ConnectionTitle, PrefixVersionLineAndKinds) {
  ProgramInfo info;
  info.major = 2;
  info.minor = 10;
  info.revision = 7;
  info.fileDate = "1/5/2027";
  EXPECT_EQ(titlePrefix(info), "Kelvane Version 2.10.7 1/5/2027 ");
  EXPECT_EQ(versionLine(info), "1/5/2027  Version 2.10.7");
  EXPECT_EQ(simulationTitle(info), "Kelvane Version 2.10.7 1/5/2027  - Simulation mode");
  const std::pair<int, const char*> kinds[] = {{2, " Serial Communication"},
                                               {3, " Ethernet Communication"},
                                               {4, " PCI Communication"},
                                               {5, " USB Communication"},
                                               {0, ""},
                                               {9, ""}};
  for (const auto& [location, kind] : kinds) {
    EXPECT_EQ(connectedTitle(info, 4, locationKind(location)),
              std::string("Kelvane Version 2.10.7 1/5/2027  -VEXA1 (4)") + kind)
        << location;
  }
}

// Two-digit years 29 and below read as 20xx and 30 as 1930. A leading blank and a trailing
// carriage return are accepted. Month 0 or 13, 02/29/01 (2001 is not a leap year), a missing year
// and text before the date are rejected.
TEST(FirmwareDate, ReadsTheControllerForms) {
  const std::pair<const char*, CalendarDate> good[] = {
      {"06/15/98", {1998, 6, 15}},     {" 5/30/96\r", {1996, 5, 30}}, {"1/2/2003", {2003, 1, 2}},
      {"Jun 15, 1998", {1998, 6, 15}}, {"2001-02-28", {2001, 2, 28}}, {"02/29/00", {2000, 2, 29}},
      {"12/31/29", {2029, 12, 31}},    {"1/1/30", {1930, 1, 1}}};
  for (const auto& [text, date] : good) {
    const auto parsed = parseFirmwareDate(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(*parsed, date) << text;
  }
  for (const char* bad :
       {"", "ERR003", "13/01/98", "02/29/01", "0/10/98", "06/15", "1.16F 06/15/98", "June"}) {
    EXPECT_FALSE(parseFirmwareDate(bad).has_value()) << bad;
  }
}

// kOldestFirmware falls after May 29, 1996 and no later than May 30, 1996.
TEST(FirmwareDate, FormatAndOrder) {
  EXPECT_EQ(formatFirmwareDate({1996, 5, 29}), "May 29, 1996");
  EXPECT_LT((CalendarDate{1996, 5, 29}), kOldestFirmware);
  EXPECT_FALSE((CalendarDate{1996, 5, 30}) < kOldestFirmware);
}

}  // namespace
}  // namespace kelvane::link
