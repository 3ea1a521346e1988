// The command lines of the six programs, run in a directory where a live run would
// change files: PROCLAM.DEF with a watched directory, UTINAMES.DEF, a message area, an
// import file, and files named like the options. Answers and refusals touch nothing.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "term_harness.h"

namespace {

// A scratch directory set up for every program at once.
struct Site {
  std::string Dir;
  std::string Out;
};

Site MakeSite() {
  Site site;
  std::string root = MakeTempDir("arguments");
  site.Dir = root + "/site";
  site.Out = root + "/out";
  std::filesystem::create_directories(site.Dir + "/FILES");
  std::filesystem::create_directories(site.Dir + "/AREA");
  std::filesystem::create_directories(site.Dir + "/-AREA");
  WriteFileBytes(site.Dir + "/FILES/ALPHA.ZIP", "alpha");
  WriteFileBytes(site.Dir + "/AREA/7.msg", "x");
  WriteFileBytes(site.Dir + "/-AREA/9.msg", "x");
  WriteFileBytes(site.Dir + "/PROCLAM.DEF",
                 CrLf({"AREA", "N", site.Dir + "/FILES", StandinDir(), "2"}));
  WriteFileBytes(site.Dir + "/UTINAMES.DEF", "OLD NAME\n");
  WriteFileBytes(site.Dir + "/HIGHNUM.TXT", "41\r\n");
  WriteFileBytes(site.Dir + "/FILEMESS.UTI",
                 CrLf({"SYSOP", "PROCLAM V1.1", "ALPHA    ZIP", "42", "0", "03/07/91",
                       "09:05", "PRIVATE", "TEXT:", "body", "\xFF"}));
  for (const char* name : {"--help", "-h", "--version", "-x", "now"})
    WriteFileBytes(site.Dir + "/" + name, "keep me");
  return site;
}

// Every entry below dir with its content ("<dir>" for a directory).
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> tree;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string name = e.path().lexically_relative(dir).string();
    tree[name] = e.is_directory() ? "<dir>" : ReadFileBytes(e.path().string());
  }
  return tree;
}

RunOutput RunIn(const Site& site, const std::vector<std::string>& argv) {
  RunOptions options;
  options.Argv = argv;
  options.Argv[0] = BinDir() + "/" + argv[0];
  options.Directory = site.Dir;
  options.Env = {"COMSPEC=" + DoscmdProgram()};
  options.StdoutFile = site.Out + ".stdout";
  options.StderrFile = site.Out + ".stderr";
  return RunCollected(options);
}

struct ArgumentCase {
  std::vector<std::string> Argv;  // argv[0] the program's name in bin/
  int Status;
  std::string StdoutStart;  // what standard output begins with
  std::string Stderr;       // standard error, whole
};

class UntouchingArgumentTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(UntouchingArgumentTest, AnswersOrRefusesAndTouchesNoFile) {
  const ArgumentCase& c = GetParam();
  Site site = MakeSite();
  std::map<std::string, std::string> before = Tree(site.Dir);
  RunOutput run = RunIn(site, c.Argv);
  EXPECT_EQ(run.Status, c.Status);
  if (c.StdoutStart.empty()) {
    EXPECT_EQ(run.Stdout, "");
  } else {
    EXPECT_EQ(run.Stdout.substr(0, c.StdoutStart.size()), c.StdoutStart) << run.Stdout;
  }
  EXPECT_EQ(run.Stderr, c.Stderr);
  EXPECT_EQ(Tree(site.Dir), before);
}

const std::string kVersion = BBS_VERSION;

std::vector<ArgumentCase> Cases() {
  std::vector<ArgumentCase> cases;
  // The Unix forms, answered alike by all six.
  for (std::string program :
       {"proclam", "trelinit", "doscmd", "msghigh", "msgimport", "msgshow"}) {
    std::string usage = "usage: " + program;
    cases.push_back({{program, "--help"}, 0, usage, ""});
    cases.push_back({{program, "-h"}, 0, usage, ""});
    cases.push_back({{program, "--version"},
                     0,
                     program + " (bbs-sysop-tools) " + kVersion + "\n",
                     ""});
  }
  // Only the Unix forms for the two programs without arguments.
  for (std::string program : {"proclam", "trelinit"}) {
    std::string see = "; see " + program + " --help\n";
    cases.push_back(
        {{program, "now"}, 2, "", program + ": unknown argument \"now\"" + see});
    cases.push_back(
        {{program, "-x"}, 2, "", program + ": unknown argument \"-x\"" + see});
    cases.push_back({{program, "--verbose"},
                     2,
                     "",
                     program + ": unknown argument \"--verbose\"" + see});
    cases.push_back({{program, "--help", "now"},
                     2,
                     "",
                     program + ": --help takes no other argument" + see});
  }
  // The adapters take no option: a mistaken one ends the run before any file is
  // named, so no file of an option's name is removed or written.
  for (std::string program : {"msghigh", "msgimport"}) {
    std::string file = program == "msghigh" ? "HIGHNUM.TXT" : "FILEMESS.UTI";
    auto refused = [&](const std::string& word) {
      return program + ": unknown option \"" + word +
             "\" (a path that begins with - goes after --)\n";
    };
    cases.push_back({{program, "--help", file}, 2, "", refused("--help")});
    cases.push_back({{program, "AREA", "--help"}, 2, "", refused("--help")});
    cases.push_back({{program, "-x", "AREA", file}, 2, "", refused("-x")});
    cases.push_back({{program, "AREA", file, "-h"}, 2, "", refused("-h")});
    cases.push_back({{program, "AREA", "-", file}, 2, "", refused("-")});
    cases.push_back(
        {{program, "--"}, 2, "", program + ": usage: " + program + " AREA FILE\n"});
  }
  // Nor does the reader: a word that begins with "-" before "--" is no area.
  for (std::string word : {"--help", "-x", "-"})
    cases.push_back({{"msgshow", "AREA", word},
                     2,
                     "",
                     "msgshow: unknown option \"" + word +
                         "\" (a path that begins with - goes after --)\n"});
  cases.push_back({{"msgshow", "--"}, 2, "", "msgshow: usage: msgshow AREA [N]\n"});
  // Nor does the making of a JAM area take a mistaken option for its name.
  for (std::string word : {"--help", "-x"})
    cases.push_back({{"msgimport", "--create-jam", word},
                     2,
                     "",
                     "msgimport: unknown option \"" + word +
                         "\" (a path that begins with - goes after --)\n"});
  // The interpreter keeps its DOS tail: without /C it runs nothing, as before.
  cases.push_back({{"doscmd", "--help", "/C", "DIR"},
                   1,
                   "",
                   "usage: doscmd /C COMMAND [> FILE]\r\n"});
  cases.push_back({{"doscmd", "-x"}, 1, "", "usage: doscmd /C COMMAND [> FILE]\r\n"});
  return cases;
}

// Test names from the command lines: letters and digits kept, a dash spelled out.
std::string CaseName(const ArgumentCase& c) {
  std::string name;
  for (const std::string& word : c.Argv) {
    for (char ch : word) {
      if (std::isalnum(static_cast<unsigned char>(ch)))
        name += ch;
      else if (ch == '-')
        name += "Dash";
      else if (ch == '/')
        name += "Slash";
    }
    name += '_';
  }
  name.pop_back();
  return name;
}

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << CaseName(c); }

INSTANTIATE_TEST_SUITE_P(Programs, UntouchingArgumentTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ArgumentCase>& row) {
                           return CaseName(row.param);
                         });

// After a "--" a path that begins with "-" is a path: the number of -AREA is written.
TEST(AdapterArguments, DoubleDashEndsTheOptions) {
  Site site = MakeSite();
  RunOutput high = RunIn(site, {"msghigh", "--", "-AREA", "-x"});
  EXPECT_EQ(high.Status, 0) << high.Stderr;
  EXPECT_EQ(ReadFileBytes(site.Dir + "/-x"), "9\r\n");
  RunOutput later = RunIn(site, {"msghigh", "AREA", "--", "--help"});
  EXPECT_EQ(later.Status, 0) << later.Stderr;
  EXPECT_EQ(ReadFileBytes(site.Dir + "/--help"), "7\r\n");
  // msgshow reads the area -AREA; its 9.msg is cut short within its header.
  RunOutput show = RunIn(site, {"msgshow", "--", "-AREA", "9"});
  EXPECT_EQ(show.Status, 1);
  EXPECT_EQ(show.Stderr,
            "msgshow: message 9 in -AREA cannot be read: 9.msg is cut short within its "
            "190-byte header\n");
}

// A live run still starts without arguments: the first run takes the snapshot.
TEST(ProgramArguments, NoArgumentStillRuns) {
  Site site = MakeSite();
  RunOutput run = RunIn(site, {"proclam"});
  EXPECT_EQ(run.Status, 0) << run.Stdout;
  EXPECT_TRUE(std::filesystem::exists(site.Dir + "/FILES/PROCLAM.DAT"));
}

}  // namespace
