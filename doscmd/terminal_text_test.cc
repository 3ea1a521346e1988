// Code page 437 for a UTF-8 terminal, and when it applies.
#include "terminal_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "test_rows.h"

namespace doscmd {

namespace {

struct TextCase {
  // Name labels the row; Cp437 holds raw code page bytes and Shown the UTF-8 expected for them.
  const char* Name;
  std::string Cp437;
  std::string Shown;
};

using test_rows::PrintTo;

class TerminalTextTable : public testing::TestWithParam<TextCase> {};

TEST_P(TerminalTextTable, ShowsTheCharactersOfTheCodePage) {
  EXPECT_EQ(TerminalText(GetParam().Cp437), GetParam().Shown);
}

// The Umlauts literal is split after \x9A because a hex escape takes in every hex digit that
// follows, and the b of "bersicht" is one.
INSTANTIATE_TEST_SUITE_P(
    Table, TerminalTextTable,
    testing::Values(TextCase{"Ascii", "README   TXT", "README   TXT"},
                    TextCase{"LineEndsAndTabsStay", "a\r\nb\tc", "a\r\nb\tc"},
                    TextCase{"Umlauts",
                             "\x9A"
                             "bersicht_caf\x82.txt",
                             "Übersicht_café.txt"},
                    TextCase{"BoxAndBlock", "\xC9\xCD\xBB\xDB\xFF", "╔═╗█\u00A0"},
                    TextCase{"Empty", "", ""}),
    test_rows::ByRowName());

TEST(ShowsUtf8, NotForAFileOrAPipe) {
  int ends[2];
  // Stops the test here on failure, as ends would hold no valid descriptors.
  ASSERT_EQ(pipe(ends), 0);
  // A pipe fails isatty, so the result does not depend on the locale of the test run.
  EXPECT_FALSE(ShowsUtf8(ends[1]));
  close(ends[0]);
  close(ends[1]);
}

}  // namespace

}  // namespace doscmd
