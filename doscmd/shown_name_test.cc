#include "shown_name.h"

#include <gtest/gtest.h>

namespace doscmd {

namespace {

struct ShownCase {
  std::string Host;
  std::string Name;  // ShownName
  std::string Path;  // ShownPath
};

class ShownNameTest : public testing::TestWithParam<ShownCase> {};

TEST_P(ShownNameTest, ConvertsToCodePage437AndReplacesWhatALineMustNotHold) {
  EXPECT_EQ(ShownName(GetParam().Host), GetParam().Name);
  EXPECT_EQ(ShownPath(GetParam().Host), GetParam().Path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNameTest,
    testing::Values(ShownCase{"my-archive-2026.tar.gz", "my-archive-2026.tar.gz",
                              "my-archive-2026.tar.gz"},
                    ShownCase{"with blank", "with blank", "with blank"},
                    ShownCase{"x<DIR>y", "x_DIR_y", "x<DIR>y"},
                    ShownCase{"a|b\"c*d?e", "a_b_c_d_e", "a|b\"c*d?e"},
                    ShownCase{"/srv\\C:x", "_srv_C_x", "/srv\\C:x"},
                    ShownCase{"x+y,z;a=b[c]", "x_y_z_a_b_c_", "x+y,z;a=b[c]"},
                    ShownCase{"cr\rlf\nz\x1a", "cr_lf_z_", "cr_lf_z_"},
                    ShownCase{std::string("nul\0x", 5), "nul_x", "nul_x"},
                    ShownCase{"tab\tdel\x7f", "tab_del_", "tab_del_"},
                    ShownCase{"ff\xff", "ff_", "ff_"},
                    // U+00E9 and U+2591 are in the code page.
                    ShownCase{"caf\xc3\xa9 \xe2\x96\x91", "caf\x82 \xb0", "caf\x82 \xb0"},
                    // U+00A0 is the code page's 0xFF, U+263A its 0x01, U+2302 its 0x7F.
                    ShownCase{"\xc2\xa0\xe2\x98\xba\xe2\x8c\x82", "___", "___"},
                    // U+65E5 and U+1F600 are not in the code page: one '_' per character.
                    ShownCase{"\xe6\x97\xa5\xf0\x9f\x98\x80", "__", "__"},
                    // Not UTF-8: a lone continuation byte, an overlong '/', a surrogate,
                    // a cut-off sequence; one '_' per byte.
                    ShownCase{"\x80", "_", "_"}, ShownCase{"\xc0\xaf", "__", "__"},
                    ShownCase{"\xed\xa0\x80", "___", "___"},
                    ShownCase{"\xe2\x96", "__", "__"},
                    ShownCase{"\xf4\x90\x80\x80", "____", "____"},
                    ShownCase{"", "", ""}));

TEST(ShownNameTest, NoByteOfAnyInputIsAControlByteOrFFAfterwards) {
  std::string every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<char>(b));
  every += "\xc2\x80\xc2\x9f\xe2\x80\xa8";  // C1 controls and LINE SEPARATOR
  for (const std::string& shown : {ShownName(every), ShownPath(every)}) {
    for (unsigned char b : shown) {
      EXPECT_TRUE(b >= 0x20 && b != 0x7F && b != 0xFF) << static_cast<int>(b);
    }
  }
  EXPECT_EQ(ShownName(every).find_first_of("<>"), std::string::npos);
}

}  // namespace

}  // namespace doscmd
