// Hostile names in the watched directory, end to end: the real announcer lists the
// directory through the real command interpreter, and the stand-in of the import program
// posts FILEMESS.UTI into its message base. Whatever a stranger names an upload, the
// snapshot stays one line per file, FILEMESS.UTI holds one well-formed message per
// announced file and nothing else, and a file is announced once, not on every run.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "dos_path.h"
#include "hostile_test_util.h"
#include "test_rows.h"

using namespace common;

namespace {

using namespace hostile;
using proclam_test::DefFile;

enum class Kind {
  kFile,            // a regular file with a few bytes
  kUnreadableFile,  // a regular file without any permission
  kFifo,
  kSelfLink,       // a symbolic link to itself
  kLinkToFile,     // a symbolic link to the regular file BASE.TXT
  kDirectory,      // a subdirectory holding a file
  kUnreadableDir,  // a subdirectory holding a file, without any permission
  kLinkToHere,     // a symbolic link to the watched directory itself
  kAncient,        // a regular file dated before 1900
  kFarFuture,      // a regular file dated past the year 9999
};

struct Entry {
  std::string Name;
  Kind What = Kind::kFile;
};

struct NameCase {
  const char* Label;
  std::vector<Entry> Entries;
  int Announced;  // files the run after their arrival announces
};

using test_rows::PrintTo;

void Make(const std::string& dir, const Entry& e) {
  std::string path = dir + "/" + e.Name;
  switch (e.What) {
    case Kind::kFile:
      WriteFileBytes(path, "upload");
      break;
    case Kind::kUnreadableFile:
      WriteFileBytes(path, "secret");
      ASSERT_EQ(chmod(path.c_str(), 0), 0);
      break;
    case Kind::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Kind::kSelfLink:
      ASSERT_EQ(symlink(e.Name.c_str(), path.c_str()), 0);
      break;
    case Kind::kLinkToFile:
      ASSERT_EQ(symlink("BASE.TXT", path.c_str()), 0);
      break;
    case Kind::kLinkToHere:
      ASSERT_EQ(symlink(".", path.c_str()), 0);
      break;
    case Kind::kAncient:
    case Kind::kFarFuture: {
      WriteFileBytes(path, "upload");
      // An archive or a transfer may set any date; the file system keeps what it can.
      time_t when = e.What == Kind::kAncient ? -2208988800LL - 86400 : 253402300800LL;
      timespec times[2] = {{when, 0}, {when, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      break;
    }
    case Kind::kDirectory:
    case Kind::kUnreadableDir:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      WriteFileBytes(path + "/INSIDE.TXT", "inside");
      if (e.What == Kind::kUnreadableDir) {
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
      }
      break;
  }
}

// One run's result, checked strictly: status 0, nothing on standard output, no listing
// left, the snapshot and FILEMESS.UTI well-formed, the message base grown by exactly
// FILEMESS.UTI.
struct RunResult {
  std::vector<std::string> Snapshot;
  std::vector<Announced> Messages;
};

RunResult RunAndCheck(const Workspace& ws, const std::string& watched,
                      std::string& message_base) {
  RunResult r;
  EXPECT_EQ(RunReal(ws), 0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  // The snapshot, under its exact name: an upload whose name folds to it is not it.
  std::string snapshot = ReadFileBytes(watched + "/PROCLAM.DAT");
  EXPECT_EQ(SnapshotProblem(snapshot, r.Snapshot), "") << snapshot;
  std::string messages = ws.Read("FILEMESS.UTI");
  EXPECT_EQ(MessageFileProblem(messages, watched, r.Snapshot, r.Messages), "")
      << messages;
  if (!messages.empty()) message_base += messages;
  EXPECT_EQ(ws.Read("MSGBASE.TXT"), message_base);
  return r;
}

class HostileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileNames, OneLinePerFileOneMessageEachAnnouncedOnce) {
  const NameCase& c = GetParam();
  Workspace ws = MakeWorkspace("hostile");
  std::string watched = ws.Dir + "/FILES";
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  ws.Write("FILES/BASE.TXT", "base");
  std::string base;

  // First run: the snapshot alone.
  RunResult first = RunAndCheck(ws, watched, base);
  EXPECT_EQ(first.Snapshot.size(), 1u);
  EXPECT_TRUE(first.Messages.empty());

  for (const Entry& e : c.Entries) Make(watched, e);

  // The run after the uploads announces each listed file once, as new.
  RunResult second = RunAndCheck(ws, watched, base);
  EXPECT_EQ(second.Snapshot.size(), 1u + c.Announced);
  ASSERT_EQ(second.Messages.size(), static_cast<std::size_t>(c.Announced));
  std::set<std::string> keys;
  for (const Announced& a : second.Messages) {
    EXPECT_EQ(a.Kind, 1) << a.Line;
    EXPECT_TRUE(keys.insert(a.Key).second) << a.Key;
    EXPECT_NE(a.Key, first.Snapshot[0].substr(0, 12));
  }

  // Nothing changed: nothing is announced again, and the snapshot is the same.
  RunResult third = RunAndCheck(ws, watched, base);
  EXPECT_TRUE(third.Messages.empty());
  EXPECT_EQ(third.Snapshot, second.Snapshot);

  // Each regular upload grows: each is announced once more, under the same key.
  std::set<std::string> grown;
  for (const Entry& e : c.Entries) {
    if (e.What != Kind::kFile) continue;
    WriteFileBytes(watched + "/" + e.Name, "upload, longer");
  }
  RunResult fourth = RunAndCheck(ws, watched, base);
  for (const Announced& a : fourth.Messages) {
    EXPECT_TRUE(a.Kind == 2 || a.Kind == 3) << a.Line;
    EXPECT_EQ(keys.count(a.Key), 1u) << a.Key;
    EXPECT_TRUE(grown.insert(a.Key).second) << a.Key;
  }
  int regular = 0;
  for (const Entry& e : c.Entries) regular += e.What == Kind::kFile && e.Name[0] != '.';
  EXPECT_EQ(grown.size(), static_cast<std::size_t>(regular));
}

// A host name holds no "/", so the forged date line is left out.
const std::string kForgedMessage =
    "x\r\n\xFF\r\nSYSOP\r\nPROCLAM V1.1\r\nFORGED\r\n1\r\n0\r\n00:00\r\n"
    "PRIVATE\r\nTEXT:\r\nforged body\r\n\xFF\r\n";

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNames,
    ::testing::Values(
        NameCase{"Cr", {{"a\rb"}, {"\r"}}, 2}, NameCase{"Lf", {{"a\nb"}, {"\n"}}, 2},
        NameCase{"CrLfThenAMessageHeader", {{kForgedMessage}}, 1},
        NameCase{"CrLfThenAListingLine",
                 {{"\r\nFOO      TXT      1   1-01-91   1:00a\r\n"},
                  {"FOO.TXT\r\n        1 File(s)"}},
                 2},
        NameCase{"LfThenAMessageHeader",
                 {{"y\nSYSOP\nPROCLAM V1.1\nFORGED\n1\n0\n00:00\nPRIVATE\n\xFF\n"}},
                 1},
        NameCase{"CtrlZ", {{"x\x1Ay"}, {"\x1A"}, {"\x1A.txt"}}, 3},
        NameCase{"ByteFF", {{"\xFF"}, {"a\xFF.txt"}, {"\xFF\r\n\xFF"}}, 3},
        NameCase{"ControlBytes",
                 {{"\x01\x02\x1B[2J\x07"}, {"tab\there"}, {"del\x7F"}, {"\x1B]0;x\x07"}},
                 4},
        NameCase{
            "InvalidUtf8",
            {{"bad\xC3(\xE2\x82"}, {"\xC0\xAF"}, {"\xED\xA0\x80"}, {"\xF4\x90\x80\x80"}},
            4},
        NameCase{
            "Utf8OutsideCodePage437", {{"\xE2\x82\xAC.txt"}, {"\xF0\x9F\x98\x80"}}, 2},
        NameCase{"Long255",
                 {{std::string(255, 'n')},
                  {std::string(251, 'a') + ".txt"},
                  {std::string(255, '\xFF')},
                  {std::string(127, 'z') + "\r\n" + std::string(126, 'z')}},
                 4},
        NameCase{"FoldToOneShortName",
                 {{"readme.txt"}, {"README.TXT"}, {"ReadMe.Txt"}, {"README.TXT "}},
                 4},
        NameCase{"LongNamesWithOneStart",
                 {{"photo-265723.jpeg"}, {"photo-394189.jpeg"}, {"photo-1.jpeg"}},
                 3},
        NameCase{"NamedLikeAnAlias", {{"my-archive-2026.tar.gz"}, {"~6y3ecoy.gz"}}, 2},
        NameCase{"Blanks", {{" lead"}, {"a b c"}, {"trail "}, {"   "}}, 4},
        NameCase{"LeadingDotsAreHidden", {{".hidden"}, {"..x"}, {"..."}, {"shown"}}, 1},
        NameCase{"TrailingDot", {{"name."}, {"x.y."}}, 2},
        NameCase{"DirMark", {{"<DIR>"}, {"x <DIR> y.txt"}, {"<dir>"}}, 3},
        NameCase{"ShellCharacters",
                 {{"$(touch X)"}, {"`id`"}, {"a;b|c&d>e"}, {"> PROCLAM.DAT"}},
                 4},
        NameCase{
            "DosCharacters", {{"C:\\x"}, {"a\\b"}, {"\"q\"|*?:"}, {"a+b,c;d=e[f]"}}, 4},
        NameCase{"OurOwnFileNames",
                 {{"FILEMESS.UTI"},
                  {"filemess.uti"},
                  {"PROCLAM.DIR"},
                  {"HIGHNUM.TXT"},
                  {"PROCLAM.DEF"}},
                 5},
        NameCase{"SymbolicLinkLoops",
                 {{"loop", Kind::kSelfLink}, {"LOOPA", Kind::kSelfLink}, {"ok.txt"}},
                 1},
        NameCase{"LinkToAFile", {{"link.txt", Kind::kLinkToFile}}, 1},
        NameCase{
            "Fifo", {{"pipe", Kind::kFifo}, {"PIPE.TXT", Kind::kFifo}, {"ok.txt"}}, 1},
        NameCase{"Subdirectories",
                 {{"SUB", Kind::kDirectory},
                  {"locked", Kind::kUnreadableDir},
                  {"a\r\nb", Kind::kUnreadableDir},
                  {"here", Kind::kLinkToHere},
                  {"ok.txt"}},
                 1},
        NameCase{"UnreadableFile", {{"secret.txt", Kind::kUnreadableFile}}, 1},
        NameCase{"OddDates",
                 {{"old.txt", Kind::kAncient}, {"future.txt", Kind::kFarFuture}},
                 2}),
    test_rows::ByRowName());

// An upload whose listing name would be that of a file already there: a name folding
// to the same 8.3 name, a long name whose alias is equal (found by trying names), an 8.3
// name equal to an alias, a long name whose alias is an 8.3 name already there. Each
// arrives with the same size and date as the file it ties with. The file that was there
// first keeps its line; the upload is announced once, under an alias and its real name;
// when it goes again, nothing is announced and the older file's line is still the same.
struct TieUploadCase {
  const char* Label;
  std::string Older;
  std::string Upload;
};

class HostileTieUploads : public ::testing::TestWithParam<TieUploadCase> {};

TEST_P(HostileTieUploads, TheFileThatWasThereFirstKeepsItsLine) {
  const TieUploadCase& c = GetParam();
  Workspace ws = MakeWorkspace("hostile");
  std::string watched = ws.Dir + "/FILES";
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  std::string older = watched + "/" + c.Older;
  ws.Write("FILES/" + c.Older, "same bytes");
  timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, older.c_str(), times, 0), 0);
  std::string base;
  RunResult first = RunAndCheck(ws, watched, base);
  ASSERT_EQ(first.Snapshot.size(), 1u);
  std::string older_line = first.Snapshot[0];

  std::string upload = watched + "/" + c.Upload;
  WriteNewerFile(upload, "same bytes", older);
  ASSERT_EQ(utimensat(AT_FDCWD, upload.c_str(), times, 0), 0);
  RunResult arrival = RunAndCheck(ws, watched, base);
  ASSERT_EQ(arrival.Messages.size(), 1u);
  EXPECT_EQ(arrival.Messages[0].Kind, 1);
  EXPECT_EQ(arrival.Messages[0].Line.substr(39), "  " + c.Upload);
  EXPECT_EQ(arrival.Messages[0].Line[0], '~');
  ASSERT_EQ(arrival.Snapshot.size(), 2u);
  EXPECT_TRUE(arrival.Snapshot[0] == older_line || arrival.Snapshot[1] == older_line)
      << arrival.Snapshot[0] << " / " << arrival.Snapshot[1];

  RunResult after = RunAndCheck(ws, watched, base);
  EXPECT_TRUE(after.Messages.empty());
  ASSERT_EQ(unlink(upload.c_str()), 0);
  RunResult gone = RunAndCheck(ws, watched, base);
  EXPECT_TRUE(gone.Messages.empty());
  EXPECT_EQ(gone.Snapshot, std::vector<std::string>{older_line});
}

// photo-265723.jpeg and photo-394189.jpeg have equal aliases; ~6y3ecoy.gz is the alias of
// my-archive-2026.tar.gz as a valid 8.3 name.
INSTANTIATE_TEST_SUITE_P(
    Ties, HostileTieUploads,
    ::testing::Values(TieUploadCase{"FoldingLowerCase", "README.TXT", "readme.txt"},
                      TieUploadCase{"FoldingUpperCase", "readme.txt", "README.TXT"},
                      TieUploadCase{"FoldingMixedCase", "README.TXT", "ReadMe.txt"},
                      TieUploadCase{"EqualAliasFirstInByteOrder", "photo-394189.jpeg",
                                    "photo-265723.jpeg"},
                      TieUploadCase{"EqualAliasLaterInByteOrder", "photo-265723.jpeg",
                                    "photo-394189.jpeg"},
                      TieUploadCase{"NamedLikeTheAlias", "my-archive-2026.tar.gz",
                                    "~6y3ecoy.gz"},
                      TieUploadCase{"LongNameAliasedLikeAFile", "~6y3ecoy.gz",
                                    "my-archive-2026.tar.gz"}),
    test_rows::ByRowName());

// The snapshot's own name among the uploads. An upload whose name only folds to
// PROCLAM.DAT is just an upload: listed and announced once like any other, never read
// as the previous snapshot, never written or deleted; the snapshot is a file of the
// announcer's own beside it.
struct SnapshotUploadCase {
  const char* Label;
  std::string Name;
  std::string Content;
  bool BeforeFirstRun;  // uploaded before the first run, else between two runs
  std::size_t Announced;
};

class SnapshotNameUploads : public ::testing::TestWithParam<SnapshotUploadCase> {};

TEST_P(SnapshotNameUploads, JustAnUpload) {
  const SnapshotUploadCase& c = GetParam();
  Workspace ws = MakeWorkspace("hostile");
  std::string watched = ws.Dir + "/FILES";
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  ws.Write("FILES/BASE.TXT", "base");
  std::string base;
  if (c.BeforeFirstRun) {
    ws.Write("FILES/" + c.Name, c.Content);
  } else {
    RunResult first = RunAndCheck(ws, watched, base);
    EXPECT_TRUE(first.Messages.empty());
    ws.Write("FILES/" + c.Name, c.Content);
  }
  ws.Write("FILES/NEW.TXT", "new");
  RunResult taken = RunAndCheck(ws, watched, base);
  // BASE.TXT, NEW.TXT and the upload, which is listed as PROCLAM.DAT.
  EXPECT_EQ(taken.Snapshot.size(), 3u);
  ASSERT_EQ(taken.Messages.size(), c.Announced);
  if (c.Announced != 0) {
    EXPECT_EQ(taken.Messages[1].Key, "PROCLAM  DAT");
  }
  // The watched directory holds the uploads, untouched, and the real snapshot.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(watched))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"BASE.TXT", "NEW.TXT", c.Name, "PROCLAM.DAT"}));
  EXPECT_EQ(ws.Read("FILES/" + c.Name), c.Content);
  // Each file is announced at most once from here on.
  RunResult after = RunAndCheck(ws, watched, base);
  EXPECT_TRUE(after.Messages.empty());
  EXPECT_EQ(after.Snapshot, taken.Snapshot);
  EXPECT_EQ(ws.Read("FILES/" + c.Name), c.Content);
}

INSTANTIATE_TEST_SUITE_P(
    Uploads, SnapshotNameUploads,
    ::testing::Values(SnapshotUploadCase{"LowerCaseBeforeFirstRun", "proclam.dat",
                                         "BASE     TXT        4  forged\r\n", true, 0},
                      SnapshotUploadCase{"BinaryBeforeFirstRun", "Proclam.Dat",
                                         std::string("\x00\xFF\x1A\r\n\r\r\n\n", 9) +
                                             std::string(300, '\xFE'),
                                         true, 0},
                      SnapshotUploadCase{"MixedCaseBesideTheSnapshot", "Proclam.Dat",
                                         "SYSOP\r\nPROCLAM V1.1\r\n", false, 2}),
    test_rows::ByRowName());

// Something that is no file in the snapshot's place. Under a name that only folds to
// PROCLAM.DAT it is an upload like any other (a directory is not announced, a FIFO or
// a looping link not listed) and every run ends normally; under the exact name it is
// no snapshot of the announcer's own, and every run ends at the test for the snapshot
// with 5 (access denied), before anything is listed. It is left as it is.
struct NotAFileCase {
  const char* Label;
  const char* Name;
  Kind What;
  int Error;
};

class NotAFileNamedLikeTheSnapshot : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFileNamedLikeTheSnapshot, IsLeftAlone) {
  const NotAFileCase& c = GetParam();
  Workspace ws = MakeWorkspace("hostile");
  std::string watched = ws.Dir + "/FILES";
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  ws.Write("FILES/BASE.TXT", "base");
  Make(watched, {c.Name, c.What});
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RunReal(ws), c.Error);
    if (c.Error != 0) {
      EXPECT_TRUE(IsFailureReport(ReadFileBytes(ws.Stdout), c.Error))
          << ReadFileBytes(ws.Stdout);
    } else {
      EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
    }
    EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
    EXPECT_EQ(ws.Exists("CALLS.LOG"), c.Error == 0 && run == 1);
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::symlink_status(watched + "/" + c.Name)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFileNamedLikeTheSnapshot,
    ::testing::Values(
        NotAFileCase{"Directory", "proclam.dat", Kind::kDirectory, 0},
        NotAFileCase{"Fifo", "proclam.dat", Kind::kFifo, 0},
        NotAFileCase{"SymbolicLinkLoop", "proclam.dat", Kind::kSelfLink, 0},
        NotAFileCase{"DirectoryExactName", "PROCLAM.DAT", Kind::kDirectory, 5},
        NotAFileCase{"FifoExactName", "PROCLAM.DAT", Kind::kFifo, 5},
        NotAFileCase{"SymbolicLinkLoopExactName", "PROCLAM.DAT", Kind::kSelfLink, 5}),
    test_rows::ByRowName());

// A watched directory that is a symbolic link to itself is no directory: the listing
// finds nothing and the snapshot's create ends the run with 3, as for a missing one.
TEST(HostileNamesLater, WatchedDirectoryThatLoopsEndsWithPathNotFound) {
  Workspace ws = MakeWorkspace("hostile");
  std::string watched = ws.Dir + "/LOOP";
  ASSERT_EQ(symlink("LOOP", watched.c_str()), 0);
  ws.Write("PROCLAM.DEF", DefFile("MESSAGES.DEF", "N", watched, StandinDir(), "2"));
  EXPECT_EQ(RunReal(ws), 3);
  EXPECT_TRUE(IsFailureReport(ReadFileBytes(ws.Stdout), 3)) << ReadFileBytes(ws.Stdout);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
}

}  // namespace
