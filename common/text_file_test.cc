#include "text_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console.h"
#include "runtime_error.h"
#include "term_harness.h"

namespace common {

namespace {

class TextFileTest : public testing::Test {
 protected:
  std::string Path(const char* name) const { return dir + "/" + name; }

  // Every line ReadLine gives until the end, and whether the end came after them.
  std::vector<std::string> ReadAllLines(std::string_view bytes) {
    WriteFileBytes(Path("IN.TXT"), bytes);
    static TextFile file;
    EXPECT_EQ(OpenRead(file, Path("IN.TXT")), 0);
    std::vector<std::string> lines;
    for (;;) {
      bool end = false;
      EXPECT_EQ(AtEnd(file, end), 0);
      if (end) break;
      BoundedText<80> line;
      EXPECT_EQ(ReadLine(file, line), 0);
      lines.emplace_back(line.View());
    }
    EXPECT_EQ(Close(file), 0);
    return lines;
  }

  ScratchDir scratch{"common-test"};
  std::string dir = scratch.Root;
};

struct ReadCase {
  std::string Bytes;
  std::vector<std::string> Lines;
};

class TextFileReadTest : public TextFileTest,
                         public testing::WithParamInterface<ReadCase> {};

TEST_P(TextFileReadTest, SplitsLinesByTheRules) {
  EXPECT_EQ(ReadAllLines(GetParam().Bytes), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextFileReadTest,
    testing::Values(ReadCase{"", {}},                        // empty file
                    ReadCase{"A\r\nB\r\n", {"A", "B"}},      // CR LF
                    ReadCase{"A\rB\r", {"A", "B"}},          // CR alone ends a line
                    ReadCase{"A\nB\r\nC", {"A\nB", "C"}},    // lone LF is a character
                    ReadCase{"A\r\n\r\nB", {"A", "", "B"}},  // empty middle line
                    ReadCase{"A\r\nB", {"A", "B"}},          // last line without end
                    ReadCase{"A\r\n\x1A"
                             "B\r\n",
                             {"A"}},  // Ctrl-Z ends the file
                    ReadCase{"\x1A"
                             "A\r\n",
                             {}},  // Ctrl-Z first
                    ReadCase{"AB\x1A"
                             "CD",
                             {"AB"}},                          // Ctrl-Z inside a line
                    ReadCase{"A\r\r\n", {"A", ""}},            // CR CR LF: an empty line
                    ReadCase{"A\n\r\n", {"A\n"}},              // LF before the CR
                    ReadCase{std::string(100, 'x') + "\r\nB",  // long line: first 80
                             {std::string(80, 'x'), "B"}},
                    ReadCase{std::string(80, 'y') + "\r\n", {std::string(80, 'y')}},
                    ReadCase{"\xFF\x94\x01\r\n",
                             {"\xFF\x94\x01"}}));  // bytes as they are

TEST_F(TextFileTest, LongLineAcrossReadBuffersIsCutAndSkipped) {
  std::string big(kReadBufferSize * 2 + 17, 'z');
  std::vector<std::string> lines = ReadAllLines(big + "\r\nNEXT\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(80, 'z'));
  EXPECT_EQ(lines[1], "NEXT");
}

TEST_F(TextFileTest, CrLfSplitAcrossReadBuffers) {
  std::string first(kReadBufferSize - 1, 'a');
  std::vector<std::string> lines = ReadAllLines(first + "\r\nB\r\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "B");
}

// The lines of bytes by the rules, worked out plainly, for comparison.
std::vector<std::string> LinesByTheRules(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t cr = std::min(bytes.find('\r', pos), bytes.size());
    lines.emplace_back(bytes.substr(pos, std::min<std::size_t>(cr - pos, 80)));
    pos = cr + 1;
    if (cr < bytes.size() && pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

// Lines with more text buffered behind them are taken at once: a line of 79, 80 or 81
// characters, empty lines, a CR without its LF and a LF before the CR read as the rules
// say, before a longer rest as before a short one.
TEST_F(TextFileTest, LinesWithTextBehindThemFollowTheRules) {
  std::string rest;
  for (int i = 0; i < 3; ++i)
    rest += std::string(90, static_cast<char>('p' + i)) + "\r\n";
  for (std::string line :
       {std::string(79, 'y') + "\r\n", std::string(80, 'y') + "\r\n",
        std::string(81, 'y') + "\r\n", std::string("\r\n\r\n"), std::string("A\r\r\n"),
        std::string("A\rB\r\n"), std::string("A\n\r\n"), std::string("\r")}) {
    for (const std::string& bytes : {line + rest, line + "x\r\n", line}) {
      EXPECT_EQ(ReadAllLines(bytes), LinesByTheRules(bytes)) << bytes.size() << " bytes";
    }
  }
}

// A line of 81 to 100 characters (a listing's line of a long name runs some 85) keeps
// its first 80 and ends at its CR, with or without its LF, wherever that CR lies: well
// inside the fill, as the fill's last byte or the one before it, right before a Ctrl-Z
// or at the end of the file.
TEST_F(TextFileTest, LinesJustPastEightyEndAtTheirCrWhereverItLies) {
  for (std::size_t length = 81; length <= 100; ++length) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
    for (std::string_view end : {"\r\n", "\r", "\rX"}) {
      std::vector<std::string> inputs = {line + std::string(end) + "NEXT\r\n",
                                         line + std::string(end),
                                         line + std::string(end) + "\x1A" + "AFTER\r\n"};
      // The line's CR as the fill's last byte, as the one before it, and after it.
      for (std::size_t cr_at = kReadBufferSize - 2; cr_at <= kReadBufferSize; ++cr_at) {
        std::string bytes;
        std::size_t before = cr_at - length;  // whole lines before it
        while (bytes.size() + 14 <= before) bytes += "LINE 12345\r\n";
        bytes += std::string(before - bytes.size() - 2, 'f') + "\r\n";
        inputs.push_back(bytes + line + std::string(end) + "NEXT\r\n");
      }
      for (const std::string& bytes : inputs)
        EXPECT_EQ(ReadAllLines(bytes), LinesByTheRules(bytes))
            << length << " characters, " << bytes.size() << " bytes";
    }
  }
}

// Each fill of the read buffer is searched for Ctrl-Z once: one in a later fill, at
// either side of a fill's edge, between a CR and its LF or in a line ends the text there.
TEST_F(TextFileTest, CtrlZAroundAFillsEdgeEndsTheText) {
  std::vector<std::size_t> places;
  for (std::size_t at = kReadBufferSize - 13; at <= kReadBufferSize + 13; ++at)
    places.push_back(at);
  places.push_back(kReadBufferSize * 2 + 5);
  for (std::size_t at : places) {
    std::string bytes;
    while (bytes.size() < at) bytes += "LINE 12345\r\n";
    bytes.resize(at);
    bytes +=
        "\x1A"
        "AFTER\r\n";
    EXPECT_EQ(ReadAllLines(bytes), LinesByTheRules(bytes)) << "Ctrl-Z at " << at;
  }
}

TEST_F(TextFileTest, ReadAtTheEndGivesAnEmptyLine) {
  WriteFileBytes(Path("IN.TXT"), "A\r\n");
  static TextFile file;
  ASSERT_EQ(OpenRead(file, Path("IN.TXT")), 0);
  BoundedText<80> line;
  ASSERT_EQ(ReadLine(file, line), 0);
  ASSERT_EQ(ReadLine(file, line), 0);
  EXPECT_EQ(line.View(), "");
  ASSERT_EQ(ReadLine(file, line), 0);
  EXPECT_EQ(line.View(), "");
  EXPECT_EQ(Close(file), 0);
}

TEST_F(TextFileTest, PeekAndSkipStopAtCtrlZ) {
  WriteFileBytes(Path("IN.TXT"),
                 "1\x1A"
                 "2");
  static TextFile file;
  ASSERT_EQ(OpenRead(file, Path("IN.TXT")), 0);
  int c;
  ASSERT_EQ(PeekChar(file, c), 0);
  EXPECT_EQ(c, '1');
  ASSERT_EQ(SkipChar(file), 0);
  ASSERT_EQ(PeekChar(file, c), 0);
  EXPECT_EQ(c, -1);
  Close(file);
}

TEST_F(TextFileTest, WritesCrLfThroughA128ByteBuffer) {
  static TextFile file;
  ASSERT_EQ(CreateWrite(file, Path("OUT.TXT")), 0);
  ASSERT_EQ(WriteLine(file, std::string(100, 'a')), 0);
  EXPECT_EQ(FileSize(Path("OUT.TXT")), 0);  // still in the buffer
  ASSERT_EQ(WriteLine(file, std::string(30, 'b')), 0);
  EXPECT_EQ(FileSize(Path("OUT.TXT")), 128);  // the full buffer went out
  ASSERT_EQ(Close(file), 0);
  EXPECT_EQ(ReadFileBytes(Path("OUT.TXT")),
            std::string(100, 'a') + "\r\n" + std::string(30, 'b') + "\r\n");
}

TEST_F(TextFileTest, AFullBufferReachesTheDiskAtOnce) {
  static TextFile file;
  ASSERT_EQ(CreateWrite(file, Path("OUT.TXT")), 0);
  ASSERT_EQ(WriteText(file, std::string(127, 'a')), 0);
  EXPECT_EQ(FileSize(Path("OUT.TXT")), 0);
  ASSERT_EQ(WriteText(file, "b"), 0);
  EXPECT_EQ(FileSize(Path("OUT.TXT")), 128);
  ASSERT_EQ(Close(file), 0);
}

// An own file of several MiB (a snapshot of 100 000 long names is 8 MB), whose written
// bytes go to the disk by steps while it is written, holds every line in order, whole,
// whatever the lines' lengths against the 64 KiB buffer and the steps; and a second
// own file made through the same TextFile starts its counts anew.
TEST_F(TextFileTest, AnOwnFileOfSeveralMegabytesHoldsEveryLine) {
  static TextFile file;
  for (const char* name : {"FIRST.DAT", "SECOND.DAT"}) {
    std::string expected;
    ASSERT_EQ(CreateOwn(file, Path(name)), 0);
    for (int i = 0; expected.size() < (std::size_t{3} << 20) + 12345; ++i) {
      std::string line =
          std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'w');
      ASSERT_EQ(WriteLine(file, line), 0);
      expected += line + "\r\n";
    }
    ASSERT_EQ(CloseSynced(file), 0);
    EXPECT_EQ(ReadFileBytes(Path(name)), expected) << name;
  }
}

TEST_F(TextFileTest, AFifoIsNoFileAndDoesNotBlock) {
  ASSERT_EQ(mkfifo(Path("PROCLAM.DAT").c_str(), 0666), 0);
  static TextFile file;
  EXPECT_FALSE(FileExists(Path("PROCLAM.DAT")));
  EXPECT_EQ(OpenRead(file, Path("PROCLAM.DAT")), 5);
  EXPECT_EQ(CreateWrite(file, Path("PROCLAM.DAT")), 5);
}

// A device exists as a file and takes writes, but is not read: /dev/zero would never
// end.
TEST_F(TextFileTest, DevicesExistAndAreWrittenButNotRead) {
  static TextFile file;
  EXPECT_TRUE(FileExists("/dev/null"));
  EXPECT_TRUE(FileExists("/dev/zero"));
  EXPECT_EQ(OpenRead(file, "/dev/zero"), 5);
  EXPECT_EQ(OpenRead(file, "/dev/null"), 5);
  ASSERT_EQ(CreateWrite(file, "/dev/null"), 0);
  EXPECT_EQ(WriteLine(file, "gone"), 0);
  EXPECT_EQ(Close(file), 0);
}

// A file is read up to the size it had when it was opened: one that another program
// keeps lengthening ends all the same.
TEST_F(TextFileTest, ReadsUpToTheSizeAtTheOpen) {
  WriteFileBytes(Path("GROWING.TXT"), "first\r\n");
  static TextFile file;
  ASSERT_EQ(OpenRead(file, Path("GROWING.TXT")), 0);
  WriteFileBytes(Path("GROWING.TXT"), "first\r\nsecond\r\n");
  BoundedText<80> line;
  ASSERT_EQ(ReadLine(file, line), 0);
  EXPECT_EQ(line.View(), "first");
  bool end = false;
  EXPECT_EQ(AtEnd(file, end), 0);
  EXPECT_TRUE(end);
  EXPECT_EQ(Close(file), 0);
}

// ReadLongLine takes a line of any length up to its bound, and reads nothing past it.
TEST_F(TextFileTest, ReadsALongLineUpToItsBound) {
  WriteFileBytes(Path("LONG.TXT"),
                 std::string(100000, 'a') + "\r\n" + std::string(70000, 'b') + "\r\nc");
  static TextFile file;
  ASSERT_EQ(OpenRead(file, Path("LONG.TXT")), 0);
  std::string line;
  bool cut = true;
  ASSERT_EQ(ReadLongLine(file, line, 100000, cut), 0);
  EXPECT_FALSE(cut);
  EXPECT_EQ(line, std::string(100000, 'a'));
  ASSERT_EQ(ReadLongLine(file, line, 65535, cut), 0);
  EXPECT_TRUE(cut);
  EXPECT_EQ(line, std::string(65535, 'b'));
  int c = -1;
  ASSERT_EQ(PeekChar(file, c), 0);
  EXPECT_EQ(c, 'b');
  EXPECT_EQ(Close(file), 0);
}

TEST_F(TextFileTest, CreateTruncatesAndEmptyLinesAreCrLf) {
  WriteFileBytes(Path("OUT.TXT"), "old content that is longer");
  static TextFile file;
  ASSERT_EQ(CreateWrite(file, Path("OUT.TXT")), 0);
  ASSERT_EQ(WriteLine(file), 0);
  ASSERT_EQ(WriteText(file, "x"), 0);
  ASSERT_EQ(Close(file), 0);
  EXPECT_EQ(ReadFileBytes(Path("OUT.TXT")), "\r\nx");
}

TEST_F(TextFileTest, CreateReplacesAFileOfAnotherCase) {
  WriteFileBytes(Path("proclam.dat"), "old");
  static TextFile file;
  ASSERT_EQ(CreateWrite(file, Path("PROCLAM.DAT")), 0);
  ASSERT_EQ(WriteLine(file, "new"), 0);
  ASSERT_EQ(Close(file), 0);
  EXPECT_EQ(ReadFileBytes(Path("proclam.dat")), "new\r\n");
  EXPECT_EQ(FileSize(Path("PROCLAM.DAT")), -1);
}

TEST_F(TextFileTest, FailuresGiveDosNumbers) {
  static TextFile file;
  mkdir(Path("SUB").c_str(), 0777);
  WriteFileBytes(Path("RO.TXT"), "x");
  chmod(Path("RO.TXT").c_str(), 0444);

  EXPECT_EQ(OpenRead(file, Path("MISSING.TXT")), 2);
  EXPECT_EQ(OpenRead(file, Path("NODIR/MISSING.TXT")), 3);
  EXPECT_EQ(OpenRead(file, Path("SUB")), 5);
  EXPECT_EQ(CreateWrite(file, Path("NODIR/NEW.TXT")), 3);
  EXPECT_EQ(CreateWrite(file, Path("SUB")), 5);
  EXPECT_EQ(CreateWrite(file, Path("RO.TXT")), 5);  // read-only, even for root
  EXPECT_EQ(DeleteFile(Path("RO.TXT")), 5);
  EXPECT_EQ(ReadFileBytes(Path("RO.TXT")), "x");
  EXPECT_EQ(DeleteFile(Path("MISSING.TXT")), 2);
  EXPECT_EQ(DeleteFile(Path("NODIR/X")), 3);
  EXPECT_EQ(DeleteFile(Path("SUB")), 5);
}

TEST_F(TextFileTest, DeleteRemovesTheFileWhateverItsCase) {
  WriteFileBytes(Path("proclam.dir"), "x");
  EXPECT_EQ(DeleteFile(Path("PROCLAM.DIR")), 0);
  EXPECT_EQ(FileSize(Path("proclam.dir")), -1);
}

TEST_F(TextFileTest, FileExists) {
  WriteFileBytes(Path("EMPTY.TXT"), "");
  WriteFileBytes(Path("lower.def"), "x");
  mkdir(Path("SUB").c_str(), 0777);
  EXPECT_TRUE(FileExists(Path("EMPTY.TXT")));
  EXPECT_TRUE(FileExists(Path("LOWER.DEF")));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(Path("SUB")));
  EXPECT_FALSE(FileExists(Path("MISSING")));
  EXPECT_FALSE(FileExists(Path("NODIR/MISSING")));
  EXPECT_FALSE(FileExists("Q:\\NO\\SUCH\\PATH.TXT"));
}

}  // namespace

namespace {

// A file that grows past the file size limit is a failed write with 101, reported by
// the failure rule, not a program killed by a signal.
TEST(TextFileLimits, FileSizeLimitIsADiskWriteError) {
  ScratchDir scratch("common-test");
  const std::string& dir = scratch.Root;
  pid_t pid = fork();
  if (pid == 0) {
    FILE* f = freopen((dir + "/stdout").c_str(), "w", stdout);
    (void)f;
    ConsoleInit();
    rlimit limit = {64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    static TextFile file;
    Check(CreateWrite(file, dir + "/BIG.TXT"));
    for (int i = 0; i < 10; ++i) Check(WriteLine(file, std::string(60, 'x')));
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(ReadFileBytes(dir + "/stdout").substr(0, 18), "Runtime error 101 ");
}

TEST(TextFileLimits, FullDeviceIsADiskWriteError) {
  static TextFile file;
  ASSERT_EQ(CreateWrite(file, "/dev/full"), 0);
  EXPECT_EQ(WriteText(file, std::string(200, 'x')), 101);
  EXPECT_EQ(Close(file), 101);
}

}  // namespace

}  // namespace common
