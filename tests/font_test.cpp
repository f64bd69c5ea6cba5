// The 8 x 8 font: which characters have shapes, and the rules the shapes keep.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <string_view>

#include "machine/font8x8.h"

namespace {

// Turns a character's glyph into a string of its eight row bytes, top row first, so the tests can
// compare, collect and index shapes by value; a character with no glyph gives an empty string.
std::string Shape(char c) {
  const uint8_t* rows = GlyphRows(static_cast<unsigned char>(c));
  // The explicit length keeps blank rows: a zero byte would otherwise end the string early.
  return rows == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(rows), 8);
}

TEST(FontTest, OnlyPrintableAsciiHasAShape) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(GlyphRows(static_cast<unsigned char>(c)) != nullptr, c >= 32 && c <= 126) << c;
  }
}

TEST(FontTest, EveryCharacterIsVisibleAndNoTwoLookAlike) {
  EXPECT_EQ(Shape(' '), std::string(8, '\0'));
  std::set<std::string> seen;
  for (char c = '!'; c <= '~'; ++c) {
    EXPECT_NE(Shape(c), std::string(8, '\0')) << c;
    EXPECT_TRUE(seen.insert(Shape(c)).second) << c << " repeats an earlier shape";
  }
}

TEST(FontTest, OnlyTheDescendersReachTheBottomRow) {
  const std::string_view descenders = "gjpqy";
  for (char c = '0'; c <= 'z'; ++c) {
    // The range from '0' to 'z' also spans punctuation such as ':' and '[', which this rule leaves
    // out.
    if (!std::isalnum(static_cast<unsigned char>(c))) continue;
    const bool reaches = Shape(c)[7] != 0;
    EXPECT_EQ(reaches, descenders.find(c) != std::string_view::npos) << c;
  }
}

TEST(FontTest, SmallLettersWithoutAscendersStartLowerThanCapitals) {
  for (char c : std::string_view("acemnorsuvwxz")) {
    // The OR is zero only when both top rows are blank.
    EXPECT_EQ(Shape(c)[0] | Shape(c)[1], 0) << c;
  }
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_NE(Shape(c)[0], 0) << c;
}

}  // namespace
