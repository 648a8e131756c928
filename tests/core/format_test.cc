#include "core/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace vex {
namespace {

// Formats with strings only are put together without vsnprintf; every
// format must still come out as vsnprintf makes it.
std::string Expected(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::string Expected(const char* format, ...) {
  char buffer[2048];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  return buffer;
}

// A null pointer that the compiler cannot see as one.
const char* volatile gNull = nullptr;

TEST(FormatTest, MakesWhatVsnprintfMakes) {
  const std::string longName(600, 'n');
  const char* null = gNull;
  const std::string kCases[][2] = {
      {Format("HuH?\r\n"), Expected("HuH?\r\n")},
      {Format("%s", ""), ""},
      {Format("/w %s %s\r\n", "Ann", "hello"),
       Expected("/w %s %s\r\n", "Ann", "hello")},
      {Format("%s", longName.c_str()), longName},
      {Format("%s%s", "", "x"), "x"},
      {Format("a%sb%sc", "1", "2"), "a1b2c"},
      // Anything but a plain %s takes vsnprintf's way.
      {Format("%d %s", 42, "x"), Expected("%d %s", 42, "x")},
      {Format("100%% %s", "sure"), Expected("100%% %s", "sure")},
      {Format("[%5s]", "ab"), Expected("[%5s]", "ab")},
      {Format("[%.1s]", "ab"), Expected("[%.1s]", "ab")},
      {Format("%s and %s", "ab", null), Expected("%s and %s", "ab", null)},
      {Format("%c%c%s", 3, 4, "Robo"), Expected("%c%c%s", 3, 4, "Robo")},
  };
  for (const auto& c : kCases) EXPECT_EQ(c[0], c[1]);
}

TEST(FormatTest, AppendsToWhatIsThere) {
  std::string text = "Ann: ";
  auto append = [&text](const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    AppendFormatV(text, format, arguments);
    va_end(arguments);
  };
  append("%s, %s!", "Hi", "Bob");
  EXPECT_EQ(text, "Ann: Hi, Bob!");
  append(" %d", 7);
  EXPECT_EQ(text, "Ann: Hi, Bob! 7");
  append("%s", gNull);
  EXPECT_EQ(text, "Ann: Hi, Bob! 7" + Expected("%s", gNull));
}

}  // namespace
}  // namespace vex
