// The built interpreter, run as the announcer runs it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include "doscmd_test_util.h"
#include "test_rows.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX asks for it

namespace {

class DoscmdRunTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.Root;
    ASSERT_FALSE(dir_.empty());
    bin_ = dir_ + "/bin";
    ASSERT_EQ(mkdir(bin_.c_str(), 0755), 0);
    // A stand-in program that writes each argument as "[arg]" on a line of its own.
    MakeScript(bin_ + "/args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n");
  }

  static void MakeScript(const std::string& path, const std::string& body) {
    WriteFileBytes(path, "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }

  RunOutput Run(const std::string& tail, std::vector<std::string> env = {}) {
    env.push_back("TZ=UTC");
    return RunDoscmd({tail}, dir_, env);
  }

  ScratchDir scratch_{"doscmd-test"};
  std::string dir_, bin_;
};

TEST_F(DoscmdRunTest, ShellCharactersInArgumentsStartNothing) {
  RunOutput r = Run("/C /bin/echo a;touch b > OUT");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(ReadFileBytes(dir_ + "/OUT"), "a;touch b\n");
  EXPECT_FALSE(Exists(dir_ + "/b"));
}

struct ArgumentsCase {
  std::string Tail;  // after "/C <bin>/args"
  std::string Out;
};

class ArgumentsTest : public DoscmdRunTest,
                      public testing::WithParamInterface<ArgumentsCase> {};

TEST_P(ArgumentsTest, WordsArePassedUnchanged) {
  RunOutput r = Run("/C " + bin_ + "/args" + GetParam().Tail);
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, GetParam().Out);
  for (const char* made : {"x", "y", "z", "w", "q"}) {
    EXPECT_FALSE(Exists(dir_ + "/" + made)) << made;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tails, ArgumentsTest,
    testing::Values(
        ArgumentsCase{"", ""}, ArgumentsCase{" one  two ", "[one]\n[two]\n"},
        ArgumentsCase{" $(touch x) `touch y`", "[$(touch]\n[x)]\n[`touch]\n[y`]\n"},
        ArgumentsCase{" a|touch z&touch w", "[a|touch]\n[z&touch]\n[w]\n"},
        ArgumentsCase{" 'q u' \"o\" \\n *", "['q]\n[u']\n[\"o\"]\n[\\n]\n[*]\n"},
        ArgumentsCase{" C:\\MESS\\MESSAGES.DEF HIGHNUM.TXT",
                      "[C:\\MESS\\MESSAGES.DEF]\n[HIGHNUM.TXT]\n"},
        ArgumentsCase{" <in $HOME %PATH%", "[<in]\n[$HOME]\n[%PATH%]\n"}));

struct RedirectCase {
  std::string Tail;  // after "/C <bin>/args hi"
  std::string File;  // that receives the output
};

class RedirectTest : public DoscmdRunTest,
                     public testing::WithParamInterface<RedirectCase> {};

TEST_P(RedirectTest, OutputGoesToTheFileWithOrWithoutBlanks) {
  WriteFileBytes(dir_ + "/" + GetParam().File, "old content that must go away\n");
  RunOutput r = Run("/C " + bin_ + "/args hi" + GetParam().Tail);
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "");
  EXPECT_EQ(ReadFileBytes(dir_ + "/" + GetParam().File), "[hi]\n");
}

INSTANTIATE_TEST_SUITE_P(Forms, RedirectTest,
                         testing::Values(RedirectCase{" > OUT", "OUT"},
                                         RedirectCase{">OUT", "OUT"},
                                         RedirectCase{" >OUT", "OUT"},
                                         RedirectCase{">  OUT  ", "OUT"},
                                         RedirectCase{" > out file", "out file"}));

TEST_F(DoscmdRunTest, RedirectionNameIsResolvedIgnoringCase) {
  WriteFileBytes(dir_ + "/proclam.dir", "old\n");
  RunOutput r = Run("/C " + bin_ + "/args x > PROCLAM.DIR");
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(ReadFileBytes(dir_ + "/proclam.dir"), "[x]\n");
  EXPECT_FALSE(Exists(dir_ + "/PROCLAM.DIR"));
}

TEST_F(DoscmdRunTest, ReadOnlyTargetIsRefused) {
  WriteFileBytes(dir_ + "/RO", "keep\n");
  ASSERT_EQ(chmod((dir_ + "/RO").c_str(), 0444), 0);
  RunOutput r = Run("/C " + bin_ + "/args x > RO");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Stderr, "Access denied\r\n");
  EXPECT_EQ(ReadFileBytes(dir_ + "/RO"), "keep\n");
}

TEST_F(DoscmdRunTest, BareNameIsFoundInPathIgnoringCase) {
  RunOutput r = Run("/C ARGS one", {"PATH=/nonexistent::" + bin_});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "[one]\n");
}

// The name as written anywhere in PATH wins over a name that only equals it ignoring
// case in an earlier directory, as the system's own reset before the UTI RESET.
TEST_F(DoscmdRunTest, ExactNameLaterInPathWinsOverACaseVariantBeforeIt) {
  std::string system = dir_ + "/system";
  ASSERT_EQ(mkdir(system.c_str(), 0755), 0);
  MakeScript(system + "/reset", "echo system reset\n");
  MakeScript(bin_ + "/RESET", "echo uti reset\n");
  RunOutput r = Run("/C RESET", {"PATH=" + system + ":" + bin_});
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "uti reset\n");
  // Without an exact name anywhere the case variant is still found.
  RunOutput lower = Run("/C Reset", {"PATH=" + system + ":" + bin_});
  EXPECT_EQ(lower.Stdout, "system reset\n");
}

TEST_F(DoscmdRunTest, DosPathNamesTheProgram) {
  std::string dos = "C:" + bin_ + "/ARGS";
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  RunOutput r = Run("/C " + dos + " x");
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stdout, "[x]\n");
}

struct NotFoundCase {
  const char* Label;
  std::string Tail;
  std::string Named;   // what the second line names ("@" stands for the PATH given)
  std::string Reason;  // and why, as it ends
};

class NotFoundTest : public DoscmdRunTest,
                     public testing::WithParamInterface<NotFoundCase> {
 protected:
  void SetUp() override {
    DoscmdRunTest::SetUp();
    // In the current directory but not in PATH.
    MakeScript(dir_ + "/here", "touch ran\n");
    WriteFileBytes(dir_ + "/plain", "touch ran\n");
    // Executable but no "#!": only a shell would run it.
    WriteFileBytes(bin_ + "/noshebang", "touch ran\n");
    ASSERT_EQ(chmod((bin_ + "/noshebang").c_str(), 0755), 0);
  }
};

// The DOS text first, then what was looked for and why, in the host's words.
TEST_P(NotFoundTest, SaysBadCommandAndWhatFailedAndStatusIsOne) {
  const NotFoundCase& row = GetParam();
  RunOutput r = Run(row.Tail, {"PATH=" + bin_});
  EXPECT_EQ(r.Status, 1);
  auto with_path = [this](std::string text) {
    if (std::size_t at = text.find('@'); at != std::string::npos)
      text.replace(at, 1, bin_);
    return text;
  };
  std::string named = with_path(row.Named);
  std::string first = "Bad command or file name\r\ndoscmd: ";
  ASSERT_EQ(r.Stderr.rfind(first, 0), 0u) << r.Stderr;
  std::string second = r.Stderr.substr(first.size());
  EXPECT_NE(second.find(named), std::string::npos) << second;
  std::string ending = with_path(row.Reason) + "\r\n";
  ASSERT_GE(second.size(), ending.size()) << second;
  EXPECT_EQ(second.substr(second.size() - ending.size()), ending) << second;
  EXPECT_EQ(second.find('\n'), second.size() - 1) << "one line: " << second;
  EXPECT_EQ(r.Stdout, "");
  EXPECT_FALSE(Exists(dir_ + "/ran"));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NotFoundTest,
    testing::Values(NotFoundCase{"Missing", "/C nosuchprogram",
                                 "nosuchprogram: ", "not found in PATH (@)"},
                    NotFoundCase{"MissingPath", "/C /no/such/program a",
                                 "/no/such/program: ", "No such file or directory"},
                    NotFoundCase{"CurrentDirectoryNotSearched", "/C here",
                                 "here: ", "not found in PATH (@)"},
                    NotFoundCase{"NotExecutable", "/C ./plain",
                                 "plain: ", "Permission denied"},
                    NotFoundCase{"Directory", "/C /tmp", "/tmp: ", "Is a directory"},
                    NotFoundCase{"NoInterpreterLine", "/C noshebang",
                                 "@/noshebang: ", "Exec format error"}),
    test_rows::ByRowName());

TEST_F(DoscmdRunTest, MissingProgramStillCreatesTheRedirectionFile) {
  RunOutput r = Run("/C nosuchprogram > OUT", {"PATH=" + bin_});
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(Exists(dir_ + "/OUT"));
  EXPECT_EQ(r.Stderr,
            "Bad command or file name\r\ndoscmd: nosuchprogram: not found in PATH (" +
                bin_ + ")\r\n");
}

TEST_F(DoscmdRunTest, StatusIsTheProgramsOwn) {
  MakeScript(bin_ + "/seven", "exit 7\n");
  MakeScript(bin_ + "/killed", "kill -TERM $$\n");
  EXPECT_EQ(Run("/C " + bin_ + "/seven").Status, 7);
  EXPECT_EQ(Run("/C " + bin_ + "/killed").Status, 128 + 15);
}

// The program takes the interpreter's place (the interpreter has nothing left to do):
// it runs as the interpreter's own process, and a signal that ends it ends the
// interpreter, so that its caller sees the signal itself.
TEST_F(DoscmdRunTest, ProgramRunsInTheInterpretersPlace) {
  MakeScript(bin_ + "/killed", "kill -TERM $$\n");
  MakeScript(bin_ + "/pid", "echo $$ > '" + dir_ + "/PID'\n");
  auto start = [](const std::string& tail, pid_t& pid) {
    std::string program = DoscmdProgram();
    std::string argument = tail;
    char* argv[] = {program.data(), argument.data(), nullptr};
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  };
  pid_t pid = 0;
  int status = 0;
  ASSERT_EQ(start("/C " + bin_ + "/killed", pid), 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  ASSERT_EQ(start("/C " + bin_ + "/pid", pid), 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFileBytes(dir_ + "/PID"), std::to_string(pid) + "\n");
}

TEST_F(DoscmdRunTest, TailWithoutSwitchRunsNothing) {
  RunOutput r = Run(bin_ + "/args x > OUT");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Stderr.find("usage"), std::string::npos);
  EXPECT_EQ(r.Stdout, "");
  EXPECT_FALSE(Exists(dir_ + "/OUT"));
}

TEST_F(DoscmdRunTest, SeveralArgumentsAreJoinedIntoOneTail) {
  RunOutput r = RunDoscmd({"/C", bin_ + "/args", "a", ">", "OUT"}, dir_);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(ReadFileBytes(dir_ + "/OUT"), "[a]\n");
}

TEST_F(DoscmdRunTest, DirListsIntoTheRedirectionFile) {
  std::string watched = dir_ + "/dwn lds";
  ASSERT_EQ(mkdir(watched.c_str(), 0755), 0);
  WriteFileBytes(watched + "/alpha.zip", "12345");
  ASSERT_TRUE(SetMtime(watched + "/alpha.zip", Utc(1991, 3, 5, 10, 15)));
  RunOutput r = Run("/c dir " + watched + " > PROCLAM.DIR");
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  std::vector<std::string> lines = SplitCrLf(ReadFileBytes(dir_ + "/PROCLAM.DIR"));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], " Directory of " + watched);
  EXPECT_EQ(lines[6], "ALPHA    ZIP        5   3-05-91  10:15a");
}

// A FilerPath may end in a blank that is part of the directory's name; the announcer's
// tail is then "/C DIR " + FilerPath + " > PROCLAM.DIR".
TEST_F(DoscmdRunTest, DirPathKeepsABlankAtItsEnd) {
  for (const char* name : {"/w ", "/w"}) {
    ASSERT_EQ(mkdir((dir_ + name).c_str(), 0755), 0) << name;
  }
  WriteFileBytes(dir_ + "/w /blank.txt", "12");
  WriteFileBytes(dir_ + "/w/plain.txt", "123");
  for (const std::string& filer_path : {dir_ + "/w ", std::string("w ")}) {
    RunOutput r = Run("/C DIR " + filer_path + " > PROCLAM.DIR");
    EXPECT_EQ(r.Status, 0) << r.Stderr;
    std::vector<std::string> lines = SplitCrLf(ReadFileBytes(dir_ + "/PROCLAM.DIR"));
    ASSERT_EQ(lines.size(), 8u) << filer_path;
    EXPECT_EQ(lines[2], " Directory of " + dir_ + "/w ");
    EXPECT_EQ(lines[6].substr(0, 21), "BLANK    TXT        2") << filer_path;
  }
  RunOutput r = Run("/C DIR " + dir_ + "/w > PROCLAM.DIR");
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  std::vector<std::string> lines = SplitCrLf(ReadFileBytes(dir_ + "/PROCLAM.DIR"));
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[2], " Directory of " + dir_ + "/w");
  EXPECT_EQ(lines[6].substr(0, 21), "PLAIN    TXT        3");
}

TEST_F(DoscmdRunTest, DirOfCurrentDirectoryWithoutPath) {
  WriteFileBytes(dir_ + "/file.txt", "x");
  RunOutput r = Run("/C DIR>OUT");
  EXPECT_EQ(r.Status, 0);
  std::string listing = ReadFileBytes(dir_ + "/OUT");
  EXPECT_NE(listing.find("\r\n Directory of " + dir_ + "\r\n"), std::string::npos);
  EXPECT_NE(listing.find("\r\nFILE     TXT        1 "), std::string::npos);
  EXPECT_NE(listing.find("\r\nBIN             <DIR> "), std::string::npos);
}

// A directory removed while it is read (here the interpreter's current directory,
// removed before it starts) has no more entries: its listing ends as a whole one does,
// as it did when the C library's readdir read it.
TEST_F(DoscmdRunTest, DirOfARemovedDirectoryIsWhole) {
  ASSERT_EQ(mkdir((dir_ + "/gone").c_str(), 0755), 0);
  RunOptions options;
  options.Argv = {"/bin/sh", "-c", "cd gone && rmdir ../gone && exec \"$0\" /C DIR",
                  DoscmdProgram()};
  options.Directory = dir_;
  options.Env = {"TZ=UTC"};
  RunOutput r = RunCollected(options);
  EXPECT_EQ(r.Status, 0) << r.Stderr;
  EXPECT_EQ(r.Stderr, "");
  EXPECT_NE(r.Stdout.find("\r\n        0 File(s) "), std::string::npos) << r.Stdout;
}

TEST_F(DoscmdRunTest, DirOfMissingDirectoryStillWritesTheListing) {
  RunOutput r = Run("/C DIR " + dir_ + "/missing > OUT");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(ReadFileBytes(dir_ + "/OUT"),
            "\r\n Volume in drive C has no label\r\n Directory of " + dir_ +
                "/missing\r\n\r\nFile not found\r\n");
}

}  // namespace

namespace {

// At a terminal the listing is shown in UTF-8, so that a sysop can read the real names
// beside the aliases; into a file or a pipe it stays code page 437, as the announcer
// reads it.
TEST_F(DoscmdRunTest, ListingIsUtf8OnlyAtATerminal) {
  std::string listed = dir_ + "/listed";
  ASSERT_EQ(mkdir(listed.c_str(), 0755), 0);
  WriteFileBytes(listed +
                     "/\xC3\x9C"
                     "bersicht_caf\xC3\xA9.txt",
                 "x");
  RunOptions options;
  options.Argv = {DoscmdProgram(), "/C", "DIR", listed};
  options.Env = {"LC_ALL=C.UTF-8"};
  TermSession session;
  ASSERT_TRUE(StartInTerminal(session, options));
  EXPECT_EQ(WaitForExit(session), 0);
  EXPECT_NE(ScreenText(session).find("  Übersicht_café.txt"), std::string::npos)
      << ScreenText(session);
  EndSession(session);

  std::string cp437 =
      "  \x9A"
      "bersicht_caf\x82.txt\r\n";
  RunOutput piped = Run("/C DIR " + listed);
  EXPECT_NE(piped.Stdout.find(cp437), std::string::npos) << piped.Stdout;
  EXPECT_EQ(Run("/C DIR " + listed + " > OUT").Status, 0);
  EXPECT_NE(ReadFileBytes(dir_ + "/OUT").find(cp437), std::string::npos);
}

}  // namespace
