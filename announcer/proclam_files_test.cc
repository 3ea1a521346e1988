// The announcer run end to end without a terminal, on its files: the fixed-clock build
// with the recording command interpreter, so that listings, HIGHNUM.TXT and the calls
// of the outside programs are under the test's control.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "proclam_runs.h"
#include "test_rows.h"

namespace {

using namespace proclam_test;

// A later run: the previous snapshot holds ALPHA.ZIP and README; the listing shows ALPHA
// with another size, a new NEW.TXT and README with another date and time.
void SetUpThreeChanges(const Workspace& ws, const std::string& version) {
  std::filesystem::create_directory(ws.Path("c_files"));
  ws.Write("PROCLAM.DEF",
           DefFile("C:\\MESS\\MESSAGES.DEF", "N", "c_files", "C:\\RELAY", version));
  WriteThreeChanges(ws, "c_files");
}

struct MessageCase {
  const char* Name;
  const char* Version;
  const char* Expected;  // FILEMESS.UTI
  const char* Calls;     // CALLS.LOG
};

using test_rows::PrintTo;

class MessageBytes : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MessageBytes, ExactFileAndTails) {
  const MessageCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  SetUpThreeChanges(ws, c.Version);
  ASSERT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), c.Expected);
  EXPECT_EQ(ws.Read("CALLS.LOG"), c.Calls);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_TRUE(ws.Exists("HIGHNUM.TXT"));
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  EXPECT_EQ(ws.Read("c_files/PROCLAM.DAT"),
            CrLf({EntryLine("ALPHA", "ZIP", "12346", "3-05-91"),
                  EntryLine("NEW", "TXT", "10", "3-06-91"),
                  EntryLine("README", "", "1024", "2-27-91", "8:00a")}));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, MessageBytes,
    ::testing::Values(
        MessageCase{
            "Version2", "2",
            "SYSOP\r\nPROCLAM V1.1\r\nALPHA    ZIP\r\n42\r\n0\r\n03/07/91\r\n"
            "09:05\r\nPRIVATE\r\nTEXT:\r\n"
            "The Size of the Following File has Changed:\r\n\r\n"
            "ALPHA    ZIP    12346   3-05-91  10:15a\r\n\r\n\xFF\r\n"
            "SYSOP\r\nPROCLAM V1.1\r\nNEW      TXT\r\n43\r\n0\r\n03/07/91\r\n"
            "09:05\r\nPRIVATE\r\nTEXT:\r\n"
            "There is a NEW File in the c_files Directory\r\n\r\n"
            "The File is :\r\nNEW      TXT       10   3-06-91  10:15a\r\n"
            "Space Available in K-Bytes : 5120\r\n\r\n\xFF\r\n"
            "SYSOP\r\nPROCLAM V1.1\r\nREADME      \r\n44\r\n0\r\n03/07/91\r\n"
            "09:05\r\nPRIVATE\r\nTEXT:\r\n"
            "The Date of the Following File has Changed:\r\n\r\n"
            "README           1024   2-27-91  8:00a\r\n\r\n\xFF\r\n",
            "COMSPEC [/C C:\\RELAY\\UTIHIGH C:\\MESS\\MESSAGES.DEF HIGHNUM.TXT]\n"
            "COMSPEC [/C DIR c_files > PROCLAM.DIR]\n"
            "COMSPEC [/C C:\\RELAY\\UTIIMPRT C:\\MESS\\MESSAGES.DEF FILEMESS.UTI]\n"},
        MessageCase{
            "Version1", "1",
            "SYSOP\r\nPROCLAM V1.1\r\nALPHA    ZIP\r\n42\r\n0\r\n03/07/91\r\n"
            "09:05\r\nPRIVATE\r\n"
            "The Size of the Following File has Changed:\r\n\r\n"
            "ALPHA    ZIP    12346   3-05-91  10:15a\r\n\r\n\xFF\r\n"
            "SYSOP\r\nPROCLAM V1.1\r\nNEW      TXT\r\n43\r\n0\r\n03/07/91\r\n"
            "09:05\r\nPRIVATE\r\n"
            "There is a NEW File in the c_files Directory\r\n\r\n"
            "The File is :\r\nNEW      TXT       10   3-06-91  10:15a\r\n"
            "Space Available in K-Bytes : 5120\r\n\r\n\xFF\r\n"
            "SYSOP\r\nPROCLAM V1.1\r\nREADME      \r\n44\r\n0\r\n03/07/91\r\n"
            "09:05\r\nPRIVATE\r\n"
            "The Date of the Following File has Changed:\r\n\r\n"
            "README           1024   2-27-91  8:00a\r\n\r\n\xFF\r\n",
            "COMSPEC [/C C:\\RELAY\\RLYHIGH C:\\MESS\\MESSAGES.DEF HIGHNUM.TXT]\n"
            "COMSPEC [/C DIR c_files > PROCLAM.DIR]\n"
            "COMSPEC [/C C:\\RELAY\\RLYIMPRT C:\\MESS\\MESSAGES.DEF FILEMESS.UTI]\n"}),
    test_rows::ByRowName());

// Configuration variants: each is a later run that announces one new file, so that the
// HIGH, DIR and IMPRT tails, RESET and the version's header line all show.
struct ConfigCase {
  const char* Name;
  std::string Def;
  std::string Watched;  // the directory that must exist for the snapshot
  std::string HighTail;
  std::string DirTail;
  std::string ImportTail;
  bool Relayed;
  bool TextLine;
};

class ConfigVariants : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigVariants, TailsResetAndHeader) {
  const ConfigCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  std::filesystem::create_directories(ws.Path(c.Watched));
  ws.Write("PROCLAM.DEF", c.Def);
  ws.Write(c.Watched + "/PROCLAM.DAT", "");
  ws.Write("LISTING.FIX", ListingOf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  ws.Write("HIGHNUM.TXT", "7\r\n");
  ASSERT_EQ(RunRecorded(ws), 0);
  std::string calls = "COMSPEC [" + c.HighTail + "]\nCOMSPEC [" + c.DirTail +
                      "]\nCOMSPEC [" + c.ImportTail + "]\n";
  if (c.Relayed) calls += "COMSPEC [/C RESET]\n";
  EXPECT_EQ(ws.Read("CALLS.LOG"), calls);
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), 1u);
  ASSERT_GE(messages[0].size(), 9u);
  EXPECT_EQ(messages[0][7], "PRIVATE");
  EXPECT_EQ(messages[0][8] == "TEXT:", c.TextLine);
  EXPECT_EQ(messages[0].size(), c.TextLine ? 15u : 14u);
}

const std::string kM80(80, 'M');
const std::string kU80(80, 'U');

ConfigCase Variant(const char* name, std::string relayed_line, std::string version_line,
                   bool relayed, bool rly) {
  std::string prefix = rly ? "RLY" : "UTI";
  return {name,
          CrLf({"M.DEF", relayed_line, "FILES", "U", version_line}),
          "FILES",
          "/C U\\" + prefix + "HIGH M.DEF HIGHNUM.TXT",
          "/C DIR FILES > PROCLAM.DIR",
          "/C U\\" + prefix + "IMPRT M.DEF FILEMESS.UTI",
          relayed,
          !rly};
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigVariants,
    ::testing::Values(
        Variant("UpperY", "Y", "2", true, false),
        Variant("LowerY", "y", "2", true, false),
        Variant("LowerYes", "yes", "2", true, false),
        Variant("MixedYes", "Yes", "2", true, false),
        Variant("UpperN", "N", "2", false, false),
        Variant("MixedNo", "No", "2", false, false),
        Variant("LowerN", "n", "2", false, false),
        Variant("BlankBeforeY", " Y", "2", false, false),
        Variant("EmptyLine2", "", "2", false, false),
        Variant("Version1", "N", "1", false, true),
        Variant("Version0", "N", "0", false, false),
        Variant("Version3", "N", "3", false, false),
        Variant("VersionMinus1", "N", "-1", false, false),
        Variant("Version1WithRemark", "N", "1 is the old one", false, true),
        Variant("VersionPlus1", "N", "+1", false, true),
        Variant("VersionHex1", "N", "$1", false, true),
        Variant("VersionTabBefore1", "N", "\t 1", false, true),
        // Kept as read: 65537 is not 1, as a 16-bit value would make it.
        Variant("Version65537", "N", "65537", false, false),
        Variant("VersionHexAllOnes", "N", "$FFFFFFFF", false, false),
        ConfigCase{"Line5EmptyLine6Holds1", CrLf({"M.DEF", "N", "FILES", "U", "", "1"}),
                   "FILES", "/C U\\RLYHIGH M.DEF HIGHNUM.TXT",
                   "/C DIR FILES > PROCLAM.DIR", "/C U\\RLYIMPRT M.DEF FILEMESS.UTI",
                   false, false},
        ConfigCase{"ThreeLines", CrLf({"M.DEF", "Y", "FILES"}), "FILES",
                   "/C \\UTIHIGH M.DEF HIGHNUM.TXT", "/C DIR FILES > PROCLAM.DIR",
                   "/C \\UTIIMPRT M.DEF FILEMESS.UTI", true, true},
        ConfigCase{"NoLineEndAfterVersion", "M.DEF\r\nN\r\nFILES\r\nU\r\n1", "FILES",
                   "/C U\\RLYHIGH M.DEF HIGHNUM.TXT", "/C DIR FILES > PROCLAM.DIR",
                   "/C U\\RLYIMPRT M.DEF FILEMESS.UTI", false, false},
        ConfigCase{"CtrlZEndsFile", "M.DEF\r\nY\r\nFILES\x1A\r\nU\r\n1\r\n", "FILES",
                   "/C \\UTIHIGH M.DEF HIGHNUM.TXT", "/C DIR FILES > PROCLAM.DIR",
                   "/C \\UTIIMPRT M.DEF FILEMESS.UTI", true, true},
        ConfigCase{"TrailingBlankOnLine3", CrLf({"M.DEF", "N", "FILES ", "U", "2"}),
                   "FILES ", "/C U\\UTIHIGH M.DEF HIGHNUM.TXT",
                   "/C DIR FILES  > PROCLAM.DIR", "/C U\\UTIIMPRT M.DEF FILEMESS.UTI",
                   false, true},
        ConfigCase{"LongLinesCutTo80",
                   CrLf({std::string(100, 'M'), "Y" + std::string(90, 'x'), "FILES",
                         std::string(95, 'U'), "1"}),
                   "FILES", "/C " + kU80 + "\\RLYHIGH " + kM80 + " HIGHNUM.TXT",
                   "/C DIR FILES > PROCLAM.DIR",
                   // Longer than 126 characters, and passed whole.
                   "/C " + kU80 + "\\RLYIMPRT " + kM80 + " FILEMESS.UTI", true, false}),
    test_rows::ByRowName());

// HIGHNUM.TXT contents and the number line of the run's first message.
struct HighNumCase {
  const char* Name;
  std::string Content;
  std::string FirstNumber;
};

class HighNumContents : public ::testing::TestWithParam<HighNumCase> {};

TEST_P(HighNumContents, FirstMessageNumber) {
  const HighNumCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", "");
  ws.Write("LISTING.FIX", ListingOf({EntryLine("A", "TXT", "1", "3-06-91"),
                                     EntryLine("B", "TXT", "2", "3-06-91")}));
  ws.Write("HIGHNUM.TXT", c.Content);
  ASSERT_EQ(RunRecorded(ws), 0);
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0][3], c.FirstNumber);
  EXPECT_EQ(std::stoll(messages[1][3]), std::stoll(c.FirstNumber) + 1);
  EXPECT_EQ(ws.Read("HIGHNUM.TXT"), c.Content);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, HighNumContents,
    ::testing::Values(HighNumCase{"FortyOne", "41\r\n", "42"},
                      HighNumCase{"Empty", "", "1"},
                      HighNumCase{"SecondLine", "\r\n   1234\r\n", "1235"},
                      HighNumCase{"Negative", "-3\r\n", "-2"},
                      HighNumCase{"WithRemark", "41 messages\r\n", "42"},
                      HighNumCase{"Hex", "$10", "17"},
                      HighNumCase{"CtrlZFirst",
                                  "\x1A"
                                  "99\r\n",
                                  "1"},
                      // Goes on counting past the 16-bit top.
                      HighNumCase{"Top16Bit", "32767\r\n", "32768"},
                      HighNumCase{"Large", "2147483645\r\n", "2147483646"}),
    test_rows::ByRowName());

// A later run whose previous snapshot is still in place.
void SetUpLaterRun(const Workspace& ws) {
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", CrLf({EntryLine("OLD", "TXT", "1", "3-01-91")}));
  ws.Write("LISTING.FIX", ListingOf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  ws.Write("FILEMESS.UTI", "old messages\r\n");
}

// The two numbers read by the announcer are two tests, each with its own position.
TEST(ProclamFailure, NumberFailuresOfTheTwoFilesHaveTheirOwnPositions) {
  Workspace version = MakeWorkspace("PositionVersion");
  SetUpLaterRun(version);
  version.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "two"));
  EXPECT_EQ(RunRecorded(version), 106);
  Workspace high = MakeWorkspace("PositionHighNum");
  SetUpLaterRun(high);
  high.Write("HIGHNUM.TXT", "two\r\n");
  EXPECT_EQ(RunRecorded(high), 106);
  EXPECT_NE(ReadFileBytes(version.Stdout), ReadFileBytes(high.Stdout));
  ExpectFailureReport(version, 106);
  ExpectFailureReport(high, 106);
}

// A run that ends under the failure rule, one row per cause: the exit status and the
// report, and what is left on disk. A row names only what differs from a later run of
// SetUpLaterRun with HIGHNUM.TXT holding 5 and the recording interpreter as COMSPEC,
// which ends with the previous snapshot in place, FILEMESS.UTI there and empty, no
// listing left and no outside program called.
enum Obstacle {
  kNoObstacle,
  kMessageFileIsDirectory,   // FILEMESS.UTI is a directory
  kSnapshotReadOnly,         // PROCLAM.DAT without write permission
  kMessageFileOnFullDevice,  // FILEMESS.UTI is /dev/full
};

// PROCLAM.DAT afterwards: the previous one in place; moved aside, and still the baseline
// of the next run; none; not even the watched directory.
enum SnapshotLeft { kPreviousInPlace, kPreviousAside, kNoSnapshot, kNoWatchedDirectory };
// FILEMESS.UTI afterwards: there and empty; the old messages; still a directory; not
// read (a device).
enum MessagesLeft { kEmptyMessages, kOldMessages, kMessagesDirectory, kMessagesNotRead };

const std::string kPreviousSnapshot = CrLf({EntryLine("OLD", "TXT", "1", "3-01-91")});
const char* const kHighCall = "COMSPEC [/C U\\UTIHIGH M.DEF HIGHNUM.TXT]\n";
const char* const kHighAndDirCalls =
    "COMSPEC [/C U\\UTIHIGH M.DEF HIGHNUM.TXT]\n"
    "COMSPEC [/C DIR FILES > PROCLAM.DIR]\n";

struct FailureCase {
  const char* Name;
  const char* Watched = "FILES";  // line 3 of PROCLAM.DEF
  const char* Version = "2";      // line 5 of PROCLAM.DEF
  bool LaterRun = true;  // a previous snapshot and an old FILEMESS.UTI; else a first run
  bool Listing = true;   // the recording interpreter has a listing to give
  const char* HighNum = "5\r\n";  // HIGHNUM.TXT; nullptr: none
  bool NoComspec = false;         // COMSPEC empty instead of the recording interpreter
  Obstacle Change = kNoObstacle;
  int Error = 0;  // the exit status and the error number of the report
  SnapshotLeft Snapshot = kPreviousInPlace;
  MessagesLeft Messages = kEmptyMessages;
  const char* Calls = nullptr;  // CALLS.LOG afterwards; nullptr: none
  // The next run, given the listing, posts the one new file and puts its snapshot in
  // place.
  bool NextRunPostsTheNewFile = false;
};

void SetUpFailure(const Workspace& ws, const FailureCase& c) {
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", c.Watched, "U", c.Version));
  if (c.LaterRun) {
    ws.Write("FILES/PROCLAM.DAT", kPreviousSnapshot);
    ws.Write("FILEMESS.UTI", "old messages\r\n");
  }
  if (c.Listing)
    ws.Write("LISTING.FIX", ListingOf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  if (c.HighNum != nullptr) ws.Write("HIGHNUM.TXT", c.HighNum);
  switch (c.Change) {
    case kNoObstacle:
      break;
    case kMessageFileIsDirectory:
      std::filesystem::remove(ws.Path("FILEMESS.UTI"));
      std::filesystem::create_directory(ws.Path("FILEMESS.UTI"));
      break;
    case kSnapshotReadOnly:
      ASSERT_EQ(chmod(ws.Path("FILES/PROCLAM.DAT").c_str(), 0444), 0);
      break;
    case kMessageFileOnFullDevice:
      std::filesystem::remove(ws.Path("FILEMESS.UTI"));
      std::filesystem::create_symlink("/dev/full", ws.Path("FILEMESS.UTI"));
      break;
  }
}

void ExpectFailureLeft(const Workspace& ws, const FailureCase& c) {
  std::string watched = c.Watched;
  switch (c.Snapshot) {
    case kPreviousInPlace:
      EXPECT_EQ(ws.Read(watched + "/PROCLAM.DAT"), kPreviousSnapshot);
      EXPECT_FALSE(ws.Exists(watched + "/.PROCLAM.OLD"));
      break;
    case kPreviousAside:
      EXPECT_FALSE(ws.Exists(watched + "/PROCLAM.DAT"));
      EXPECT_EQ(ws.Read(watched + "/.PROCLAM.OLD"), kPreviousSnapshot);
      break;
    case kNoSnapshot:
      EXPECT_FALSE(ws.Exists(watched + "/PROCLAM.DAT"));
      EXPECT_FALSE(ws.Exists(watched + "/.PROCLAM.OLD"));
      break;
    case kNoWatchedDirectory:
      EXPECT_FALSE(ws.Exists(watched));
      break;
  }
  switch (c.Messages) {
    case kEmptyMessages:
      EXPECT_TRUE(ws.Exists("FILEMESS.UTI"));
      EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
      break;
    case kOldMessages:
      EXPECT_EQ(ws.Read("FILEMESS.UTI"), "old messages\r\n");
      break;
    case kMessagesDirectory:
      EXPECT_TRUE(std::filesystem::is_directory(ws.Path("FILEMESS.UTI")));
      break;
    case kMessagesNotRead:
      break;
  }
  if (c.HighNum != nullptr)
    EXPECT_EQ(ws.Read("HIGHNUM.TXT"), c.HighNum);
  else
    EXPECT_FALSE(ws.Exists("HIGHNUM.TXT"));
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  if (c.Calls != nullptr)
    EXPECT_EQ(ws.Read("CALLS.LOG"), c.Calls);
  else
    EXPECT_FALSE(ws.Exists("CALLS.LOG"));
}

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedRun, ReportStatusAndFilesLeft) {
  const FailureCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  SetUpFailure(ws, c);
  EXPECT_EQ(c.NoComspec ? RunIn(ws, FixedClockProgram(), "") : RunRecorded(ws), c.Error);
  ExpectFailureReport(ws, c.Error);
  ExpectFailureLeft(ws, c);
  if (!c.NextRunPostsTheNewFile) return;
  // What this run could not announce the next one does.
  ws.Write("LISTING.FIX", ListingOf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  std::filesystem::remove(ws.Path("CALLS.LOG"));
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(MessagesOf(ws.Read("FILEMESS.UTI")).size(), 1u);
  EXPECT_EQ(ws.Read("CALLS.LOG"),
            "COMSPEC [/C U\\UTIHIGH M.DEF HIGHNUM.TXT]\n"
            "COMSPEC [/C DIR FILES > PROCLAM.DIR]\n"
            "COMSPEC [/C U\\UTIIMPRT M.DEF FILEMESS.UTI]\n");
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"),
            CrLf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  EXPECT_FALSE(ws.Exists("FILES/.PROCLAM.OLD"));
}

// HIGHNUM.TXT holds no number: it is kept as it is, and nothing is listed.
FailureCase HighNumNotANumber(const char* name, const char* content) {
  return {.Name = name, .HighNum = content, .Error = 106, .Calls = kHighCall};
}

// The version line holds no number: nothing changed, nothing called.
FailureCase VersionNotANumber(const char* name, const char* version) {
  return {.Name = name, .Version = version, .Error = 106, .Messages = kOldMessages};
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedRun,
    ::testing::Values(
        FailureCase{
            .Name = "HighNumMissing", .HighNum = nullptr, .Error = 2, .Calls = kHighCall},
        HighNumNotANumber("HighNumLetters", "abc\r\n"),
        HighNumNotANumber("HighNumPlusAlone", "+\r\n"),
        HighNumNotANumber("HighNumMinusAloneWithoutLineEnd", "-"),
        HighNumNotANumber("HighNumDecimal", "2.0\r\n"),
        HighNumNotANumber("HighNumDollarAlone", "$\r\n"),
        HighNumNotANumber("HighNumHexWithG", "$G1\r\n"),
        HighNumNotANumber("HighNumLetterAfterDigits", "12x\r\n"),
        HighNumNotANumber("HighNumPast32BitTop", "2147483648\r\n"),
        HighNumNotANumber("HighNumHexPast32Bits", "$100000000\r\n"),
        HighNumNotANumber("HighNumSum", "1+1\r\n"),
        HighNumNotANumber("HighNumTwoDollars", "$$1\r\n"),
        VersionNotANumber("VersionWord", "two"),
        VersionNotANumber("VersionDecimal", "2.0"),
        VersionNotANumber("VersionMinusAlone", "-"),
        VersionNotANumber("VersionLetterAfterDigit", "1x"),
        VersionNotANumber("VersionDollarAlone", "$"),
        FailureCase{.Name = "MessageFileNotCreatable",
                    .Change = kMessageFileIsDirectory,
                    .Error = 5,
                    .Messages = kMessagesDirectory},
        // The test for the snapshot finds the watched directory missing: path not
        // found, before anything is listed.
        FailureCase{.Name = "WatchedDirectoryMissing",
                    .Watched = "MISSING",
                    .LaterRun = false,
                    .HighNum = nullptr,
                    .Error = 3,
                    .Snapshot = kNoWatchedDirectory},
        FailureCase{.Name = "SnapshotReadOnly",
                    .Change = kSnapshotReadOnly,
                    .Error = 5,
                    .Calls = kHighCall},
        // The previous snapshot stays the baseline, moved aside so that no listing
        // shows it, and the next run announces what this one could not.
        FailureCase{.Name = "NoListingAfterSnapshotLoaded",
                    .Listing = false,
                    .Error = 2,
                    .Snapshot = kPreviousAside,
                    .Calls = kHighAndDirCalls,
                    .NextRunPostsTheNewFile = true},
        FailureCase{.Name = "NoComspecOnFirstRun",
                    .LaterRun = false,
                    .Listing = false,
                    .HighNum = nullptr,
                    .NoComspec = true,
                    .Error = 2,
                    .Snapshot = kNoSnapshot},
        // Nothing was imported, and the previous snapshot stays the baseline.
        FailureCase{.Name = "FullDiskWhileWritingMessages",
                    .Change = kMessageFileOnFullDevice,
                    .Error = 101,
                    .Snapshot = kPreviousAside,
                    .Messages = kMessagesNotRead,
                    .Calls = kHighAndDirCalls}),
    test_rows::ByRowName());

// Without a PROCLAM.DEF to read the run changes nothing: none at all, or one that
// cannot be opened for reading (a directory of that name), which counts as missing.
struct NoConfigurationCase {
  const char* Name;
  bool Directory = false;  // PROCLAM.DEF is a directory
};

class ProclamRunWithoutConfiguration
    : public ::testing::TestWithParam<NoConfigurationCase> {};

TEST_P(ProclamRunWithoutConfiguration, ChangesNothing) {
  const NoConfigurationCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  ws.Write("FILES/PROCLAM.DAT", "x\r\n");
  if (c.Directory) std::filesystem::create_directory(ws.Path("PROCLAM.DEF"));
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ReadFileBytes(ws.Stdout), "");
  EXPECT_FALSE(ws.Exists("FILEMESS.UTI"));
  EXPECT_FALSE(ws.Exists("CALLS.LOG"));
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), "x\r\n");
}

INSTANTIATE_TEST_SUITE_P(Configurations, ProclamRunWithoutConfiguration,
                         ::testing::Values(NoConfigurationCase{.Name = "Missing"},
                                           NoConfigurationCase{.Name = "Directory",
                                                               .Directory = true}),
                         test_rows::ByRowName());

TEST(ProclamRun, FirstRunTakesSnapshotOnly) {
  Workspace ws = MakeWorkspace("FirstRun");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "Y", "FILES", "U", "2"));
  ws.Write("LISTING.FIX", ListingOf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
  ws.Write("FILEMESS.UTI", "old messages\r\n");
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_TRUE(ws.Exists("FILEMESS.UTI"));
  EXPECT_FALSE(ws.Exists("HIGHNUM.TXT"));
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  EXPECT_EQ(ws.Read("CALLS.LOG"), "COMSPEC [/C DIR FILES > PROCLAM.DIR]\n");
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"),
            CrLf({EntryLine("NEW", "TXT", "10", "3-06-91")}));
}

TEST(ProclamRun, UnchangedRunImportsNothing) {
  Workspace ws = MakeWorkspace("Unchanged");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "Y", "FILES", "U", "2"));
  std::string line = EntryLine("SAME", "TXT", "10", "3-06-91");
  ws.Write("FILES/PROCLAM.DAT", CrLf({line}));
  ws.Write("LISTING.FIX", ListingOf({line}));
  ws.Write("HIGHNUM.TXT", "3\r\n");
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_EQ(ws.Read("CALLS.LOG"),
            "COMSPEC [/C U\\UTIHIGH M.DEF HIGHNUM.TXT]\n"
            "COMSPEC [/C DIR FILES > PROCLAM.DIR]\n");
  EXPECT_EQ(ws.Read("HIGHNUM.TXT"), "3\r\n");
}

// The previous snapshot's last line counts without its line end, and an empty line
// makes a row of its own.
TEST(ProclamRun, PreviousSnapshotLastLineWithoutLineEnd) {
  Workspace ws = MakeWorkspace("LastLineWithoutLineEnd");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  std::string a = EntryLine("A", "TXT", "1", "3-06-91");
  std::string b = EntryLine("B", "TXT", "2", "3-06-91");
  ws.Write("FILES/PROCLAM.DAT", a + "\r\n\r\n" + b);
  ws.Write("LISTING.FIX", CrLf({"", " V", a, "", b, " summary"}));
  ws.Write("HIGHNUM.TXT", "0\r\n");
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), CrLf({a, "", b}));
}

// A previous snapshot far past the 1024 rows of a fixed table, and the same directory
// again: nothing is new.
TEST(ProclamRun, LargeUnchangedSnapshotAnnouncesNothing) {
  Workspace ws = MakeWorkspace("LargeSnapshot");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i)
    lines.push_back(EntryLine("F" + std::to_string(100000 + i), "DAT",
                              std::to_string(i * 7), "3-06-91"));
  ws.Write("FILES/PROCLAM.DAT", CrLf(lines));
  ws.Write("LISTING.FIX", ListingOf(lines));
  ws.Write("HIGHNUM.TXT", "3\r\n");
  EXPECT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), CrLf(lines));
  // One changed file past the first 1024 rows is found as a changed file, not a new one.
  lines[2500] = EntryLine("F102500", "DAT", "1", "3-06-91");
  ws.Write("LISTING.FIX", ListingOf(lines));
  EXPECT_EQ(RunRecorded(ws), 0);
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0][2], "F102500  DAT");
  EXPECT_EQ(messages[0][9], "The Size of the Following File has Changed:");
}

// Classification end to end: the kinds of the messages, in listing order.
TEST(ProclamRun, ClassifiesInListingOrder) {
  Workspace ws = MakeWorkspace("Classifies");
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("FILES/PROCLAM.DAT", CrLf({EntryLine("SAME", "TXT", "10", "3-06-91"),
                                      EntryLine("TIME", "TXT", "10", "3-06-91", "1:00p"),
                                      EntryLine("BOTH", "TXT", "10", "3-06-91"),
                                      EntryLine("GONE", "TXT", "10", "3-06-91"),
                                      EntryLine("DUP", "TXT", "10", "3-06-91"),
                                      EntryLine("DUP", "TXT", "99", "3-06-91"),
                                      EntryLine("case", "TXT", "10", "3-06-91")}));
  ws.Write("LISTING.FIX", ListingOf({EntryLine("SAME", "TXT", "10", "3-06-91"),
                                     EntryLine("TIME", "TXT", "10", "3-06-91", "2:00p"),
                                     EntryLine("BOTH", "TXT", "11", "3-07-91"),
                                     EntryLine("DUP", "TXT", "99", "3-06-91"),
                                     EntryLine("CASE", "TXT", "10", "3-06-91")}));
  ws.Write("HIGHNUM.TXT", "0\r\n");
  EXPECT_EQ(RunRecorded(ws), 0);
  std::vector<std::vector<std::string>> messages = MessagesOf(ws.Read("FILEMESS.UTI"));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0][2], "BOTH     TXT");
  EXPECT_EQ(messages[0][9], "The Date of the Following File has Changed:");
  // The first of two rows with the same name is the one compared.
  EXPECT_EQ(messages[1][2], "DUP      TXT");
  EXPECT_EQ(messages[1][9], "The Size of the Following File has Changed:");
  EXPECT_EQ(messages[2][2], "CASE     TXT");
  EXPECT_EQ(messages[2][9], "There is a NEW File in the FILES Directory");
  EXPECT_EQ(messages[2][3], "3");
}

// Listings crafted byte by byte and the snapshot a first run makes of them.
struct ListingCase {
  const char* Name;
  std::string Listing;
  std::string Snapshot;
};

class ListingCases : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingCases, SnapshotLines) {
  const ListingCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  ws.Write("PROCLAM.DEF", DefFile("M.DEF", "N", "FILES", "U", "2"));
  ws.Write("LISTING.FIX", c.Listing);
  ASSERT_EQ(RunRecorded(ws), 0);
  EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), c.Snapshot);
  EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  EXPECT_EQ(ws.Read("FILEMESS.UTI"), "");
}

const std::string kA = EntryLine("A", "TXT", "1", "3-06-91");
const std::string kB = EntryLine("B", "TXT", "2", "3-06-91");
const std::string kSummary = "        2 File(s)      1000 bytes free";
const std::string kLong = EntryLine("LONG", "TXT", "3", "3-06-91") + std::string(60, 'x');

INSTANTIATE_TEST_SUITE_P(
    Listings, ListingCases,
    ::testing::Values(
        ListingCase{"Empty", "", ""}, ListingCase{"TwoLines", CrLf({"", " Volume"}), ""},
        ListingCase{"OnlyHeaderLines", CrLf({"", " Volume", ".", "..", " x", ""}), ""},
        ListingCase{"Plain", CrLf({"", " Volume", "", kA, kB, kSummary}), CrLf({kA, kB})},
        ListingCase{"FileLineLastIsDropped", CrLf({"", " Volume", kA, kB}), CrLf({kA})},
        ListingCase{"FileLineLastWithoutLineEnd", CrLf({"", " Volume", kA}) + kB,
                    CrLf({kA})},
        ListingCase{"EmptyLineAfterHeaderSkipped",
                    CrLf({"", " Volume", "", "", kA, kSummary}), CrLf({kA})},
        ListingCase{"EmptyLineBetweenFilesCopied", CrLf({"", " V", kA, "", kB, kSummary}),
                    CrLf({kA, "", kB})},
        ListingCase{"FullStopInFileSectionCopied",
                    CrLf({"", " V", kA, ".HIDDEN", kB, kSummary}),
                    CrLf({kA, ".HIDDEN", kB})},
        ListingCase{"SummaryEndsSection", CrLf({"", " V", kA, kSummary, kB, kSummary}),
                    CrLf({kA})},
        ListingCase{
            "SubdirectoryNotCopied",
            CrLf({"", " V", kA, "OLDAREA         <DIR>  12-01-26   9:30p", kB, kSummary}),
            CrLf({kA, kB})},
        ListingCase{"DirMarkAnywhere", CrLf({"", " V", "X<DIR>", kA, kSummary}),
                    CrLf({kA})},
        ListingCase{"SmallDirMarkCopied", CrLf({"", " V", "SUB <dir>", kA, kSummary}),
                    CrLf({"SUB <dir>", kA})},
        ListingCase{"DirMarkPast80NotSeen",
                    CrLf({"", " V", std::string(80, 'y') + "<DIR>", kSummary}),
                    CrLf({std::string(80, 'y')})},
        ListingCase{"LongLineCutTo80", CrLf({"", " V", kLong, kSummary}),
                    CrLf({kLong.substr(0, 80)})},
        ListingCase{"CtrlZEndsListing",
                    CrLf({"", " V", kA, kB}) + "\x1A" + CrLf({kSummary}), CrLf({kA})},
        ListingCase{"FirstLineNotTested", CrLf({kA, kB, kSummary}), CrLf({kB})},
        // A blank before any line: two leading empty lines count as header lines.
        ListingCase{"TwoEmptyFirstLines", CrLf({"", "", kA, kSummary}), CrLf({kA})},
        ListingCase{"LoneLfIsACharacter", "\r\n V\r\nA\nB\r\n" + kSummary + "\r\n",
                    "A\nB\r\n"},
        ListingCase{"CrOnlyLineEnds", "\r V\r" + kA + "\r" + kSummary + "\r",
                    CrLf({kA})}),
    test_rows::ByRowName());

}  // namespace
