// The results of whole runs kept byte for byte: doscmd's listing, PROCLAM.DAT and
// FILEMESS.UTI of a first and a later run over directories like the benchmark's and
// over directories of awkward names, against the length and FNV-1a hash of what an
// earlier build wrote. Speed work must leave every byte as it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "keyed_hash.h"
#include "proclam_runs.h"
#include "test_rows.h"

using namespace common;

namespace {

using proclam_test::MakeWorkspace;
using proclam_test::RunIn;

void SetTime(const std::string& path, std::time_t mtime) {
  ASSERT_TRUE(SetMtime(path, mtime)) << path;
}

// A file of size bytes (sparse) with the given modification time.
void MakeFile(const std::string& path, long long size, std::time_t mtime) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(ftruncate(fd, size), 0) << path;
  close(fd);
  SetTime(path, mtime);
}

std::string Numbered(const char* pattern, long long i) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, i);
  return name;
}

// The benchmark's files: count files from first on in 50 groups of sizes and dates;
// one name in 20 is long and listed under an alias.
void MakeBenchFiles(const std::string& dir, const char* prefix, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    int group = (i - first) % 50;
    std::string name =
        i % 20 == 7
            ? Numbered((std::string(prefix) + "-upload-%06lld.tar.gz").c_str(), i)
            : Numbered((std::string(prefix).substr(0, 2) + "%06lld.ZIP").c_str(), i);
    MakeFile(dir + "/" + name, group * 104729LL + 17,
             Utc(2025, group % 9 + 1, 10 + group % 10, 10 + group % 10, group + 10));
  }
}

// Sorted names of the regular files of dir (byte order, as the listing has them).
std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != "PROCLAM.DAT")
      names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The benchmark's changes: 1% of the files resized, 1% redated, 1% added.
void ChangeBenchFiles(const std::string& dir, int size) {
  std::vector<std::string> names = FileNames(dir);
  for (std::size_t i = 10; i < names.size(); i += 100) {
    std::string path = dir + "/" + names[i];
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    ASSERT_EQ(truncate(path.c_str(), st.st_size + 1000), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  for (std::size_t i = 20; i < names.size(); i += 100)
    SetTime(dir + "/" + names[i], Utc(2001, 9, 15, 14, 30));
  MakeBenchFiles(dir, "NEW", size, (size + 99) / 100);
}

enum class Shape { kBench, kLongNamesOnePrefix, kCaseVariants, kShortNamesOneShape };

struct DirectoryCase {
  const char* Name;
  Shape Kind;
  int Size;
  // length:hash of the first listing, the first PROCLAM.DAT, the later listing, the
  // later PROCLAM.DAT and the later FILEMESS.UTI.
  std::vector<std::string> Expected;
};

using test_rows::PrintTo;

void MakeDirectory(const std::string& dir, Shape kind, int size) {
  std::time_t t = Utc(2024, 12, 31, 23, 59);
  switch (kind) {
    case Shape::kBench:
      MakeBenchFiles(dir, "F", 0, size);
      // Besides the benchmark's: a size past 9 digits, a subdirectory, midnight and noon.
      MakeFile(dir + "/HUGE.BIN", 1234567890123LL, Utc(2026, 1, 2, 0, 5));
      MakeFile(dir + "/noon.txt", 5, Utc(2026, 10, 12, 12, 0));
      std::filesystem::create_directory(dir + "/SUBDIR");
      SetTime(dir + "/SUBDIR", Utc(2026, 1, 1, 1, 1));
      break;
    case Shape::kLongNamesOnePrefix:
      for (int i = 0; i < size; ++i)
        MakeFile(dir + "/" + Numbered("upload-from-the-same-uploader-%06lld.tar.gz", i),
                 i, t - i * 60);
      break;
    case Shape::kCaseVariants:
      // 128 case variants of each 7-letter name. The first variant of each is made
      // well before the others: the oldest of names that fold together keeps its name.
      for (int pass = 0; pass < 2; ++pass) {
        for (int base = 0; base * 128 < size; ++base) {
          std::string letters = "q";
          for (int k = base, j = 0; j < 6; ++j, k /= 26)
            letters += static_cast<char>('a' + k % 26);
          for (int v = pass; v < (pass == 0 ? 1 : 128) && base * 128 + v < size; ++v) {
            std::string name = letters;
            for (int j = 0; j < 7; ++j)
              if (v & (1 << j)) name[j] = static_cast<char>(name[j] - 32);
            MakeFile(dir + "/" + name + ".zip", base * 128 + v, t - v * 3600);
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      break;
    case Shape::kShortNamesOneShape:
      for (int i = 0; i < size; ++i)
        MakeFile(dir + "/" + Numbered("C%07lld.ZIP", i * 7919LL % 10000000), 100, t);
      break;
  }
}

// The listing without what depends on the host and the moment: the "Directory of" line
// (the scratch directory's path), the times of "." and ".." and the free bytes.
std::string WithoutHostFigures(const std::string& listing) {
  std::vector<std::string> lines = SplitCrLf(listing);
  if (lines.size() > 2) lines[2] = " Directory of -";
  for (std::string& line : lines)
    if (line.starts_with('.')) line.resize(std::min<std::size_t>(line.size(), 21));
  if (!lines.empty()) {
    std::string& last = lines.back();
    std::size_t files = last.find(" File(s) ");
    if (files != std::string::npos) last = last.substr(0, files + 9) + "-";
  }
  return CrLf(lines);
}

std::string LengthAndHash(const std::string& bytes) {
  std::uint64_t hash = Fnv1a(14695981039346656037ull, bytes);
  char text[48];
  std::snprintf(text, sizeof text, "%zu:%016llx", bytes.size(),
                static_cast<unsigned long long>(hash));
  return text;
}

class ResultsUnchanged : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(ResultsUnchanged, ListingsSnapshotsAndMessages) {
  const DirectoryCase& c = GetParam();
  Workspace ws = MakeWorkspace("results");
  std::string files = ws.Path("FILES");
  MakeDirectory(files, c.Kind, c.Size);
  ws.Write("PROCLAM.DEF", CrLf({"MESSAGES.DEF", "N", "FILES", "UTI", "2"}));
  std::filesystem::create_directory_symlink(StandinDir(), ws.Path("UTI"));
  std::string path = StandinDir();
  if (const char* host_path = std::getenv("PATH")) path += std::string(":") + host_path;
  std::vector<std::string> env = {"PATH=" + path, "TZ=UTC"};
  std::vector<std::string> got;
  auto listing = [&]() {
    RunOptions options;
    options.Argv = {DoscmdProgram(), "/C", "DIR", "FILES", ">", "LISTING.OUT"};
    options.Directory = ws.Dir;
    options.Env = {"TZ=UTC"};
    options.StdoutFile = ws.Stdout;
    EXPECT_EQ(RunWithoutTerminal(options), 0);
    std::string text = ws.Read("LISTING.OUT");
    std::filesystem::remove(ws.Path("LISTING.OUT"));
    return text;
  };
  if (c.Kind == Shape::kLongNamesOnePrefix) {
    // Uploads named after 20 of the aliases: each gives way to the alias it meets.
    std::vector<std::string> lines = SplitCrLf(listing());
    int made = 0;
    for (std::size_t i = 6; i < lines.size() && made < 20; i += 97, ++made) {
      std::string name = lines[i].substr(0, 8) + "." + lines[i].substr(9, 3);
      name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
      for (char& ch : name)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      MakeFile(files + "/" + name, 77, Utc(2026, 2, 3, 4, 5));
    }
  }

  got.push_back(LengthAndHash(WithoutHostFigures(listing())));
  ASSERT_EQ(RunIn(ws, FixedClockProgram(), DoscmdProgram(), env), 0);
  got.push_back(LengthAndHash(ws.Read("FILES/PROCLAM.DAT")));
  ChangeBenchFiles(files, c.Size);
  SetTime(files + "/PROCLAM.DAT", Utc(2026, 1, 1, 2, 2));  // listed too
  got.push_back(LengthAndHash(WithoutHostFigures(listing())));
  ASSERT_EQ(RunIn(ws, FixedClockProgram(), DoscmdProgram(), env), 0);
  got.push_back(LengthAndHash(ws.Read("FILES/PROCLAM.DAT")));
  got.push_back(LengthAndHash(ws.Read("FILEMESS.UTI")));
  EXPECT_EQ(got, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Directories, ResultsUnchanged,
    ::testing::Values(DirectoryCase{"Bench3000",
                                    Shape::kBench,
                                    3000,
                                    {"126844:8feba7e3801f173f", "126682:ae0bf6436b4689c2",
                                     "128167:65bfe897c3f611c3", "127964:91e8f67349d8053e",
                                     "16639:9b8f7d82bf0d1906"}},
                      DirectoryCase{
                          "Bench100000",
                          Shape::kBench,
                          100000,
                          {"4220244:71ae40f86dbf55aa", "4220082:eb71787b2f3d924d",
                           "4262585:0277c844c5553449", "4262382:7f71a6371af1cc07",
                           "558593:d62538bc1f248c11"}},
                      DirectoryCase{"LongNamesOnePrefix",
                                    Shape::kLongNamesOnePrefix,
                                    3000,
                                    {"259201:d4c0f5d13ee0c435", "247080:b148b9fb62902482",
                                     "260524:b43561c5f3be8de1", "248362:f3779f62e5f3d334",
                                     "19184:c4fd20ba69cffd9d"}},
                      DirectoryCase{"CaseVariants",
                                    Shape::kCaseVariants,
                                    2048,
                                    {"110505:3f8f9741b80975e2", "110384:d6a47b1ad670655a",
                                     "111433:793cfa639622bd9d", "111271:ec1fa6e3d44af7f8",
                                     "12113:10cc51125f2263b7"}},
                      DirectoryCase{"ShortNamesOneShape",
                                    Shape::kShortNamesOneShape,
                                    3000,
                                    {"123121:8f625c647b9f8eb7", "123000:1dc2039d21ece38a",
                                     "124444:c645a9e51fac2219", "124282:79566b2ce2be8cf9",
                                     "16543:398bd36478011ba1"}}));

}  // namespace
