// PROCLAM.DEF's three paths in code page 437 (lines 1, 3 and 4), resolved by the
// announcer, its command interpreter and the adapters against host names in UTF-8.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cp437.h"
#include "msgbase_runs.h"

using namespace common;

namespace {

using namespace msgbase_test;

TEST(Cp437Paths, ConfiguredPathsFindTheHostsUtf8Names) {
  Workspace ws = MakeWorkspace("cp437-paths");
  // The host spells the directories in UTF-8, in its own case.
  std::string area = ws.Path("nachrichten/ärger");
  std::string watched = ws.Path("dateien/übersicht");
  std::string uti = ws.Path("programme/für-uti");
  for (const std::string& d : {area, watched, uti})
    std::filesystem::create_directories(d);
  std::filesystem::create_symlink(MsgHighProgram(), uti + "/UTIHIGH");
  std::filesystem::create_symlink(MsgImportProgram(), uti + "/UTIIMPRT");
  WriteFileBytes(watched + "/ALPHA.ZIP", "ALPHA archive\n");
  // PROCLAM.DEF holds them in code page 437 and in capitals: Ä 0x8E, Ü 0x9A.
  const std::string filer =
      "DATEIEN\\\x9A"
      "BERSICHT";
  WriteFileBytes(ws.Path("PROCLAM.DEF"), CrLf({"NACHRICHTEN\\\x8E"
                                               "RGER",
                                               "N", filer,
                                               "PROGRAMME\\F\x9A"
                                               "R-UTI",
                                               "2"}));

  ASSERT_EQ(RunAnnouncer(ws), 0);
  EXPECT_TRUE(std::filesystem::exists(watched + "/PROCLAM.DAT"));
  WriteFileBytes(watched + "/NEW.TXT", "NEW upload\n");
  ASSERT_EQ(RunAnnouncer(ws), 0);

  // The HIGH program read the area, the IMPRT program posted into it.
  EXPECT_EQ(ReadFileBytes(ws.Path("HIGHNUM.TXT")), "1\r\n");
  auto announced = MessagesOf(ReadFileBytes(ws.Path("FILEMESS.UTI")));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0][3], "2");
  EXPECT_EQ(announced[0][2], "NEW      TXT");
  EXPECT_EQ(announced[0][9], "There is a NEW File in the " + filer + " Directory");
  EXPECT_EQ(NamesIn(area), (std::vector<std::string>{"2.msg"}));
  // Nothing was made under a code page 437 name beside the host's.
  std::string text;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ws.Dir))
    EXPECT_TRUE(Utf8ToCp437(e.path().filename().string(), text)) << e.path();
}

}  // namespace
