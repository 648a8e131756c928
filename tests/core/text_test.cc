#include "core/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vex {
namespace {

// What EqualFoldingAscii must answer, a byte at a time.
bool PlainEqualFolding(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Words of every length around the eight-byte steps, made of the bytes at
// the edges of A-Z and a-z, bytes above 0x7F and NUL; the second word is
// the first with one byte changed or its case changed here and there.
TEST(TextTest, EqualFoldingAsciiFoldsOnlyAToZAtEveryLength) {
  static const char kBytes[] = "@AZ[`az{09 \x80\xC1\xE1";
  std::mt19937 random(5);
  auto pick = [&random] {
    const size_t i = random() % sizeof kBytes;  // the NUL too
    return kBytes[i];
  };
  int equal = 0;
  for (size_t length = 0; length <= 24; ++length) {
    for (int round = 0; round < 400; ++round) {
      std::string a;
      for (size_t i = 0; i < length; ++i) a += pick();
      std::string b = a;
      for (char& c : b) {
        if (random() % 3 == 0) {
          if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
          else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        }
      }
      if (length > 0 && random() % 2 == 0) b[random() % length] = pick();
      ASSERT_EQ(EqualFoldingAscii(a, b), PlainEqualFolding(a, b))
          << length << " [" << a << "] [" << b << "]";
      equal += PlainEqualFolding(a, b);
    }
  }
  EXPECT_GT(equal, 3000);
  EXPECT_FALSE(EqualFoldingAscii("abc", "abcd"));
  EXPECT_TRUE(EqualFoldingAscii("", ""));
}

}  // namespace
}  // namespace vex
