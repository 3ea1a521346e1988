// The announcer with the real command interpreter (doscmd), the host clock and disk, and
// the stand-ins of the UTI programs and RESET, on files of a real watched directory.

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "proclam_runs.h"
#include "test_rows.h"

namespace {

using namespace proclam_test;

void SetMtime(const std::string& path, int year, int month, int day) {
  struct tm when = {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = 12;
  when.tm_isdst = -1;
  timespec times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void ExpectHeader(const std::vector<std::string>& message, const std::string& key,
                  int number) {
  ASSERT_GE(message.size(), 10u);
  EXPECT_EQ(message[0], "SYSOP");
  EXPECT_EQ(message[1], "PROCLAM V1.1");
  EXPECT_EQ(message[2], key);
  EXPECT_EQ(message[3], std::to_string(number));
  EXPECT_TRUE(HasShape(message[5], "99/99/99")) << message[5];
  EXPECT_TRUE(HasShape(message[6], "99:99")) << message[6];
  EXPECT_EQ(message[7], "PRIVATE");
  EXPECT_EQ(message[8], "TEXT:");
}

TEST(ProclamDoscmd, FullCycleAnnouncesAddedResizedAndRedatedFiles) {
  Workspace ws = MakeWorkspace("proclam");
  std::string watched = ws.Dir + "/FILES";
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "Y", watched, StandinDir(), "2"));
  ws.Write("FILES/alpha.zip", "alpha");
  ws.Write("FILES/README", "read me");
  std::filesystem::create_directory(ws.Path("FILES/OLDAREA"));

  ASSERT_EQ(RunReal(ws), 0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_FALSE(ws.Exists("CALLS.LOG"));
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  std::vector<std::string> first = SplitCrLf(ws.Read("FILES/PROCLAM.DAT"));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].substr(0, 12), "README      ");
  EXPECT_EQ(first[1].substr(0, 12), "ALPHA    ZIP");

  ws.Write("FILES/alpha.zip", "alpha, longer");
  SetMtime(ws.Path("FILES/README"), 2020, 1, 2);
  ws.Write("FILES/NEW.TXT", "new");
  ASSERT_EQ(RunReal(ws), 0);
  EXPECT_EQ(ws.Read("CALLS.LOG"),
            "UTIHIGH [MESSAGES.DEF] [HIGHNUM.TXT]\n"
            "UTIIMPRT [MESSAGES.DEF] [FILEMESS.UTI]\n"
            "RESET\n");
  std::string messages_file = ws.Read("FILEMESS.UTI");
  std::vector<std::vector<std::string>> messages = MessagesOf(messages_file);
  ASSERT_EQ(messages.size(), 3u);
  ExpectHeader(messages[0], "NEW      TXT", 1);
  EXPECT_EQ(messages[0][9], "There is a NEW File in the " + watched + " Directory");
  EXPECT_TRUE(HasShape(messages[0][13], "Space Available in K-Bytes : +"))
      << messages[0][13];
  ExpectHeader(messages[1], "README      ", 2);
  EXPECT_EQ(messages[1][9], "The Date of the Following File has Changed:");
  EXPECT_EQ(messages[1][11].substr(21, 10), "   1-02-20");
  ExpectHeader(messages[2], "ALPHA    ZIP", 3);
  EXPECT_EQ(messages[2][9], "The Size of the Following File has Changed:");
  EXPECT_EQ(messages[2][11].substr(12, 9), "       13");
  // The import stand-in received exactly the messages.
  EXPECT_EQ(ws.Read("MSGBASE.TXT"), messages_file);

  // The next run numbers on from the message base's highest number.
  ws.Write("FILES/LATER.TXT", "later");
  ASSERT_EQ(RunReal(ws), 0);
  messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), 1u);
  ExpectHeader(messages[0], "LATER    TXT", 4);
  EXPECT_EQ(ws.Read("HIGHNUM.TXT"), "3\r\n");
  EXPECT_EQ(MessagesOf(ws.Read("MSGBASE.TXT")).size(), 4u);

  // Nothing changed: no import, no RESET.
  std::filesystem::remove(ws.Path("CALLS.LOG"));
  ASSERT_EQ(RunReal(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_EQ(ws.Read("CALLS.LOG"), "UTIHIGH [MESSAGES.DEF] [HIGHNUM.TXT]\n");
}

TEST(ProclamDoscmd, VersionOneNotRelayed) {
  Workspace ws = MakeWorkspace("proclam");
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", "FILES", StandinDir(), "1"));
  ASSERT_EQ(RunReal(ws), 0);
  ws.Write("FILES/NEW.TXT", "new");
  ASSERT_EQ(RunReal(ws), 0);
  EXPECT_EQ(ws.Read("CALLS.LOG"),
            "RLYHIGH [MESSAGES.DEF] [HIGHNUM.TXT]\n"
            "RLYIMPRT [MESSAGES.DEF] [FILEMESS.UTI]\n");
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0][7], "PRIVATE");
  EXPECT_EQ(messages[0][8], "There is a NEW File in the FILES Directory");
}

// An import program that cannot be found is a failed import: the run says so and ends
// with status 1, and once the program is there the next run posts the file.
TEST(ProclamDoscmd, ImportThatCannotStartIsReportedAndPostedNextTime) {
  Workspace ws = MakeWorkspace("proclam");
  std::string uti = ws.Root + "/uti";
  std::filesystem::create_directory(uti);
  std::filesystem::copy_file(StandinDir() + "/UTIHIGH", uti + "/UTIHIGH");
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", "FILES", uti, "2"));
  ASSERT_EQ(RunReal(ws), 0);
  ws.Write("FILES/NEW.TXT", "new");
  EXPECT_EQ(RunReal(ws), 1);
  EXPECT_EQ(ReadFileBytes(ws.Stdout),
            "Import failed (status 1): the next run announces these files again.\r\n");
  EXPECT_EQ(ws.Read("CALLS.LOG"), "UTIHIGH [MESSAGES.DEF] [HIGHNUM.TXT]\n");
  EXPECT_EQ(MessagesOf(ws.Read("FILEMESS.UTI")).size(), 1u);

  std::filesystem::copy_file(StandinDir() + "/UTIIMPRT", uti + "/UTIIMPRT");
  EXPECT_EQ(RunReal(ws), 0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_EQ(MessagesOf(ws.Read("MSGBASE.TXT")).size(), 1u);
  EXPECT_EQ(RunReal(ws), 0);
  EXPECT_EQ(MessagesOf(ws.Read("MSGBASE.TXT")).size(), 1u);
}

// Without a terminal (cron) what the interpreter says about a missing UTI program stays
// on the announcer's own standard error, unchanged, where cron finds it.
struct MissingProgramCase {
  const char* Name;
  const char* Present;  // the one UTI program there is ("" for none)
  std::string Missing;  // the one the interpreter does not find
};

using test_rows::PrintTo;

class ProclamMissingProgram : public testing::TestWithParam<MissingProgramCase> {};

TEST_P(ProclamMissingProgram, MessageStaysOnStandardErrorWithoutATerminal) {
  Workspace ws = MakeWorkspace("proclam");
  ASSERT_NO_FATAL_FAILURE(LaterRunWithUtiProgram(ws, GetParam().Present));
  RunOptions options = RealRunOptions(ws);
  options.StderrFile = ws.Root + "/stderr.txt";
  RunWithoutTerminal(options);
  // The DOS text, then the host path that was looked at and why.
  EXPECT_EQ(ReadFileBytes(options.StderrFile),
            "Bad command or file name\r\ndoscmd: " + ws.Root + "/uti/" +
                GetParam().Missing + ": No such file or directory\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, ProclamMissingProgram,
                         testing::Values(MissingProgramCase{"High", "", "UTIHIGH"},
                                         MissingProgramCase{"Import", "UTIHIGH",
                                                            "UTIIMPRT"}),
                         test_rows::ByRowName());

// Without an interpreter that can be started nothing is listed: besides the failure
// report on standard output, one line on standard error says why, once in the run.
struct NoComspecCase {
  const char* Name;
  const char* Comspec;  // "" for none at all
  const char* Line;     // standard error, "@" for the COMSPEC given
};

class ProclamWithoutComspec : public testing::TestWithParam<NoComspecCase> {};

TEST_P(ProclamWithoutComspec, SaysSoInOneLine) {
  const NoComspecCase& row = GetParam();
  Workspace ws = MakeWorkspace("proclam");
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", "FILES", ws.Root, "2"));
  RunOptions options = RealRunOptions(ws);
  options.Env.push_back(*row.Comspec ? "COMSPEC=" + std::string(row.Comspec) : "COMSPEC");
  options.StderrFile = ws.Root + "/stderr.txt";
  EXPECT_EQ(RunWithoutTerminal(options), 2);
  ExpectFailureReport(ws, 2);
  std::string line = row.Line;
  if (std::size_t at = line.find('@'); at != std::string::npos)
    line.replace(at, 1, row.Comspec);
  EXPECT_EQ(ReadFileBytes(options.StderrFile),
            "proclam: " + line + ": nothing is listed or started\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProclamWithoutComspec,
    testing::Values(NoComspecCase{"Unset", "", "COMSPEC is not set"},
                    NoComspecCase{
                        "Missing", "/no/such/doscmd",
                        "COMSPEC @ cannot be started (No such file or directory)"},
                    // No byte of it can steer the terminal.
                    NoComspecCase{"ControlCharacters", "/no/such/\x1b[2Jdoscmd",
                                  "COMSPEC /no/such/?[2Jdoscmd cannot be started (No "
                                  "such file or directory)"},
                    NoComspecCase{"NotExecutable", "/etc/passwd",
                                  "COMSPEC @ cannot be started (Permission denied)"}),
    test_rows::ByRowName());

// Shell syntax in the configured paths reaches no shell: the watched directory's odd
// name is listed and announced as it is, and nothing else is run.
TEST(ProclamDoscmd, ConfiguredPathsReachNoShell) {
  Workspace ws = MakeWorkspace("proclam");
  // Short enough that the snapshot's name stays within the 79 characters of a DOS name.
  std::string odd = "W;touch I1 $(touch I2) `touch I3`|touch I4&&x";
  std::filesystem::create_directory(ws.Path(odd));
  ws.Write("PROCLAM.DEF",
           DefFile("M;touch${IFS}I5;$(touch${IFS}I6)", "Y", odd, StandinDir(), "2"));
  ASSERT_EQ(RunReal(ws), 0);
  ASSERT_TRUE(ws.Exists(odd + "/PROCLAM.DAT"));
  ws.Write(odd + "/NEW.TXT", "new");
  ASSERT_EQ(RunReal(ws), 0);
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0][9], "There is a NEW File in the " + odd + " Directory");
  EXPECT_EQ(ws.Read("CALLS.LOG"),
            "UTIHIGH [M;touch${IFS}I5;$(touch${IFS}I6)] [HIGHNUM.TXT]\n"
            "UTIIMPRT [M;touch${IFS}I5;$(touch${IFS}I6)] [FILEMESS.UTI]\n"
            "RESET\n");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(ws.Root))
    names.push_back(entry.path().filename().string());
  for (const std::string& name : names)
    for (const char* injected : {"I1", "I2", "I3", "I4", "I5", "I6", "x"})
      EXPECT_NE(name, injected);
  EXPECT_GE(names.size(), 8u);
}

}  // namespace
