#include "platform/platform.h"

#include <cstdio>

namespace vex {

namespace {

constexpr const char* kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed",
                                      "Thu", "Fri", "Sat"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

std::string FormatCTime(const std::tm& when) {
  const char* weekday =
      (when.tm_wday >= 0 && when.tm_wday < 7) ? kWeekdays[when.tm_wday] : "???";
  const char* month =
      (when.tm_mon >= 0 && when.tm_mon < 12) ? kMonths[when.tm_mon] : "???";
  char text[64];
  // tm_year counts from 1900, so 126 prints as 2026.
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", weekday,
                month, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec,
                when.tm_year + 1900);
  return text;
}

std::string Platform::CTimeText() {
  return FormatCTime(LocalTime(WallSeconds()));
}

int Platform::LocalHour() { return LocalTime(WallSeconds()).tm_hour; }

}  // namespace vex
