// Hostile PROCLAM.DEF: binary bytes, very long lines, LF-only and other odd line ends,
// read as the text-file rules say; and configured paths with shell syntax, which the
// command interpreter takes as DOS words and never hands to a Unix shell.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "announcer_state.h"
#include "hostile_test_util.h"
#include "run_sequence.h"
#include "test_rows.h"

using namespace announcer;

namespace {

using namespace hostile;
using proclam_test::DefFile;

// Runs ReadConfig on the given PROCLAM.DEF in the directory dir, in this process.
void ReadConfigIn(const std::string& dir, const std::string& bytes) {
  WriteFileBytes(dir + "/PROCLAM.DEF", bytes);
  std::string here = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.c_str()), 0);
  AnnouncerConfig = {};
  ReadConfig();
  ASSERT_EQ(chdir(here.c_str()), 0);
}

// The bytes of a string literal, NUL bytes included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct ReadCase {
  const char* Label;
  std::string Def;
  std::string MessageFile;
  bool Relayed;
  std::string FilerPath;
  std::string UtiPath;
  int UtiVersion;
};

using test_rows::PrintTo;

class HostileConfigRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HostileConfigRead, ValuesAsTheLinesHoldThem) {
  const ReadCase& c = GetParam();
  ScratchDir scratch("config");
  const std::string& dir = scratch.Root;
  ReadConfigIn(dir, c.Def);
  EXPECT_EQ(AnnouncerConfig.MessageFile.View(), c.MessageFile);
  EXPECT_EQ(AnnouncerConfig.Relayed, c.Relayed);
  EXPECT_EQ(AnnouncerConfig.FilerPath.View(), c.FilerPath);
  EXPECT_EQ(AnnouncerConfig.UtiPath.View(), c.UtiPath);
  EXPECT_EQ(AnnouncerConfig.UtiVersion, c.UtiVersion);
}

// The read buffer holds 65536 bytes: these put a line end, a number or a long line across
// its edge.
constexpr std::size_t kBuffer = 65536;
const std::string kFourLines = "M\r\nN\r\nF\r\nU\r\n";

std::string LfLines(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "line " + std::to_string(10 + i) + "\n";
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileConfigRead,
    ::testing::Values(
        // A LF alone is an ordinary character: the file is one line.
        ReadCase{"LfOnlyLineEnds", "M.DEF\nY\nFILES\nU\n1\n", "M.DEF\nY\nFILES\nU\n1\n",
                 false, "", "", 0},
        ReadCase{"LfOnlyPast80", LfLines(30), LfLines(30).substr(0, 80), false, "", "",
                 0},
        ReadCase{"CrOnlyLineEnds", "M\rY\rF\rU\r1\r", "M", true, "F", "U", 1},
        ReadCase{"LfBeforeCr", "M\n\rY\n\rF\n\rU\n\r1\n\r", "M\n", true, "F\n", "U\n", 1},
        ReadCase{"CtrlZBetweenCrAndLf", "M\r\x1A\nY\r\nF\r\nU\r\n1\r\n", "M", false, "",
                 "", 0},
        ReadCase{"BinaryBytes",
                 Bytes("M\x01\x7F\xFF\xFE.DEF\r\ny\x00\r\nF\x1B[2J\r\nU\x08\r\n"
                       "\x00\x01\x1F 2\r\n"),
                 "M\x01\x7F\xFF\xFE.DEF", true, "F\x1B[2J", "U\x08", 2},
        ReadCase{"NulFirstOnLine2", Bytes("M\r\n\x00Y\r\nF\r\nU\r\n2\r\n"), "M", false,
                 "F", "U", 2},
        ReadCase{"VeryLongLines",
                 CrLf({std::string(100000, 'M'), "y" + std::string(70000, 'z'),
                       std::string(200000, 'F'), "U", "1"}),
                 std::string(80, 'M'), true, std::string(80, 'F'), "U", 1},
        ReadCase{"MegabyteWithoutLineEnd", std::string(1 << 20, 'x'),
                 std::string(80, 'x'), false, "", "", 0},
        ReadCase{"CrLfAcrossTheBufferEdge",
                 std::string(kBuffer - 1, 'M') + "\r\nY\r\nF\r\nU\r\n2\r\n",
                 std::string(80, 'M'), true, "F", "U", 2},
        ReadCase{
            "NumberAcrossTheBufferEdge",
            kFourLines + std::string(kBuffer - 1 - kFourLines.size(), ' ') + "12\r\n",
            "M", false, "F", "U", 12},
        ReadCase{
            "NumberAfterManyLineEnds",
            kFourLines + std::string(300000, '\n') + std::string(100000, '\r') + "-2",
            "M", false, "F", "U", -2}),
    test_rows::ByRowName());

// A line 5 whose first token holds binary bytes is no whole number: error 106.
class HostileVersionToken : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileVersionToken, EndsTheRunWith106) {
  ScratchDir scratch("config");
  const std::string& dir = scratch.Root;
  EXPECT_EXIT(ReadConfigIn(dir, kFourLines + GetParam()), ::testing::ExitedWithCode(106),
              "");
}

INSTANTIATE_TEST_SUITE_P(Tokens, HostileVersionToken,
                         ::testing::Values("\xFF", "1\xFF", "\x7F", "2\x7F\r\n",
                                           "\xD9\xA3", "\xEF\xBC\x91", "0x10", "$-1",
                                           "--1", "1e3", std::string(5000, '7')));

// Configured paths with shell syntax, through the real command interpreter. The runs
// are a first run and a later run with one new file; no file named INJ... may appear.
// The program's name (line 4, a backslash, UTIHIGH) stays within 79 characters.
struct PathCase {
  const char* Label;
  std::string MessageFile;
  std::string FilerDir;  // made in the current directory; line 3 names it relatively
  std::string UtiDir;    // made beside it, holding the stand-ins; line 4 names it
  int Status;            // of the later run
  std::string Calls;     // CALLS.LOG after the later run; <U> stands for line 4
  int Messages;
};

class ShellSyntaxInPaths : public ::testing::TestWithParam<PathCase> {};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

TEST_P(ShellSyntaxInPaths, DosWordsAndNoShell) {
  const PathCase& c = GetParam();
  Workspace ws = MakeWorkspace("hostile");
  std::string uti = ws.Root + "/" + c.UtiDir;
  std::filesystem::create_directories(uti);
  for (const char* program : {"UTIHIGH", "UTIIMPRT"})
    std::filesystem::copy_file(StandinDir() + "/" + program, uti + "/" + program);
  std::filesystem::create_directories(ws.Path(c.FilerDir));
  ws.Write("PROCLAM.DEF", DefFile(c.MessageFile, "Y", c.FilerDir, uti, "2"));
  ASSERT_EQ(RunReal(ws), 0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_FALSE(ws.Exists("CALLS.LOG"));
  ASSERT_TRUE(ws.Exists(c.FilerDir + "/PROCLAM.DAT"));

  ws.Write(c.FilerDir + "/NEW.TXT", "new");
  EXPECT_EQ(RunReal(ws), c.Status);
  if (c.Status == 0)
    EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  else
    EXPECT_TRUE(IsFailureReport(ReadFileBytes(ws.Stdout), c.Status));
  EXPECT_EQ(ws.Read("CALLS.LOG"), Replaced(c.Calls, "<U>", uti));
  std::vector<std::string> snapshot;
  EXPECT_EQ(SnapshotProblem(ws.Read(c.FilerDir + "/PROCLAM.DAT"), snapshot), "");
  std::vector<Announced> messages;
  EXPECT_EQ(MessageFileProblem(ws.Read("FILEMESS.UTI"), c.FilerDir, snapshot, messages),
            "");
  EXPECT_EQ(messages.size(), static_cast<std::size_t>(c.Messages));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ws.Root))
    EXPECT_NE(entry.path().filename().string().substr(0, 3), "INJ") << entry.path();
}

const std::string kCalls =
    "UTIHIGH [M.DEF] [HIGHNUM.TXT]\nUTIIMPRT [M.DEF] [FILEMESS.UTI]\nRESET\n";

INSTANTIATE_TEST_SUITE_P(
    Paths, ShellSyntaxInPaths,
    ::testing::Values(
        PathCase{"InTheUtiDirectory", "M.DEF", "FILES",
                 "u;touch${IFS}INJ1|$(touch${IFS}INJ2)&`id`", 0, kCalls, 1},
        PathCase{"InTheMessageFile", "a&b|c;d$(touch${IFS}INJ4)`touch${IFS}INJ5`",
                 "FILES", "uti", 0,
                 "UTIHIGH [a&b|c;d$(touch${IFS}INJ4)`touch${IFS}INJ5`] [HIGHNUM.TXT]\n"
                 "UTIIMPRT [a&b|c;d$(touch${IFS}INJ4)`touch${IFS}INJ5`] [FILEMESS.UTI]\n"
                 "RESET\n",
                 1},
        // The listing's path is everything between DIR and the last ">".
        PathCase{"GreaterThanInTheWatchedDirectory", "M.DEF", "in>INJ6", "uti", 0, kCalls,
                 1},
        PathCase{"AllOfThemInTheWatchedDirectory", "M.DEF", "w;x|y&z$(INJ7)`INJ8`>v",
                 "uti", 0, kCalls, 1},
        PathCase{"BlanksInTheWatchedDirectory", "M.DEF", "my files ", "uti", 0, kCalls,
                 1},
        // Blanks separate words: the HIGH program is given three arguments and writes
        // its number into the second, so HIGHNUM.TXT is missing (error 2).
        PathCase{"BlanksInTheMessageFile", "my messages.def", "FILES", "uti", 2,
                 "UTIHIGH [my] [messages.def] [HIGHNUM.TXT]\n", 0},
        // The last ">" of a tail is the interpreter's redirection, as on DOS: the HIGH
        // program gets the words before it, its output goes to the file named after it,
        // and HIGHNUM.TXT is missing.
        PathCase{"GreaterThanInTheMessageFile", "M.DEF>OUT", "FILES", "uti", 2,
                 "UTIHIGH [M.DEF]\n", 0},
        // A blank in line 4 cuts the program's name: "Bad command or file name", nothing
        // runs, and HIGHNUM.TXT is missing.
        PathCase{"BlankInTheUtiDirectory", "M.DEF", "FILES", "u ti", 2, "", 0},
        // A tail holding a NUL byte cannot be handed over whole: nothing runs (not the
        // HIGH program with its arguments cut at the NUL), and HIGHNUM.TXT is missing.
        PathCase{"NulInTheMessageFile", Bytes("M.DEF\0 x"), "FILES", "uti", 2, "", 0}),
    test_rows::ByRowName());

// A NUL byte in line 3: the listing's tail cannot be handed over whole, so nothing runs
// (a tail cut at the NUL would be a DIR without its redirection, whose listing would
// land on standard output). The listing is missing: error 2, and standard output holds
// the failure report alone.
TEST(HostileConfigRun, NulInTheWatchedDirectoryRunsNoListing) {
  Workspace ws = MakeWorkspace("hostile");
  ws.Write("FILES/NEW.TXT", "new");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", Bytes("FILES\0 x"), "uti", "2"));
  EXPECT_EQ(RunReal(ws), 2);
  EXPECT_TRUE(IsFailureReport(ReadFileBytes(ws.Stdout), 2)) << ReadFileBytes(ws.Stdout);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
}

// A PROCLAM.DEF without a watched directory (empty, too short, one line of LF line
// ends) is refused before anything is touched: an empty line 3 would put the snapshot
// into the root directory, which root can write, while the listing is of the current
// directory. The same outcome as root and as an ordinary user.
struct NoWatchedCase {
  const char* Label;
  std::string Def;
};

class NoWatchedDirectory : public ::testing::TestWithParam<NoWatchedCase> {};

TEST_P(NoWatchedDirectory, IsAConfigurationFailureAndNothingIsWritten) {
  Workspace ws = MakeWorkspace("hostile");
  ws.Write("FILES/NEW.TXT", "new");
  ws.Write("PROCLAM.DEF", GetParam().Def);
  struct stat before {};
  bool root_had_snapshot = stat("/PROCLAM.DAT", &before) == 0;
  EXPECT_EQ(RunReal(ws), 1);
  EXPECT_EQ(ReadFileBytes(ws.Stdout),
            "PROCLAM.DEF names no watched directory on line 3: nothing done, nothing "
            "changed.\r\n");
  EXPECT_FALSE(ws.Exists("FILEMESS.UTI"));
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  struct stat after {};
  if (root_had_snapshot) {
    ASSERT_EQ(stat("/PROCLAM.DAT", &after), 0);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
  } else {
    EXPECT_NE(stat("/PROCLAM.DAT", &after), 0) << "a snapshot was written into /";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NoWatchedDirectory,
    ::testing::Values(NoWatchedCase{"Empty", ""},
                      NoWatchedCase{"TwoLines", CrLf({"M.DEF", "N"})},
                      NoWatchedCase{"EmptyLine3", DefFile("M.DEF", "N", "", "uti", "2")},
                      NoWatchedCase{"LfLineEnds", "M.DEF\nN\nFILES\nuti\n2\n"}),
    test_rows::ByRowName());

}  // namespace
