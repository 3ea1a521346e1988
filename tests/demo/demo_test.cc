// The demonstration of the README's run command: it ends with the announcements as
// messages in its *.MSG area and its JAM area, which crashmail scans without complaint.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "term_harness.h"

namespace {

TEST(Demo, EndsWithTheAnnouncementsInTheMessageArea) {
  ScratchDir scratch("demo");
  const std::string& dir = scratch.Root;
  RunOptions options;
  options.Argv = {"/bin/bash", SourceDir() + "/docs/demo.sh", dir + "/demo",
                  std::filesystem::path(BinDir()).parent_path().string()};
  options.Directory = dir;
  // A guard against a hang, not a time limit: the demonstration takes seconds alone,
  // a minute or more on a machine busy with other builds and under the sanitizers.
  RunOutput run = RunCollected(options, 5 * 60000);
  ASSERT_EQ(run.Status, 0) << run.Stdout << run.Stderr;
  std::string area = dir + "/demo/MSGAREA";
  for (const char* name : {"2.msg", "3.msg", "4.msg", "5.msg", "6.msg"})
    EXPECT_TRUE(std::filesystem::exists(area + "/" + name)) << name;
  // The areas as msgshow lists them, and the first message of each as it shows it. A
  // row: the number in five columns and a blank, the run's date (19 characters) and a
  // blank, then the rest, which ends the row.
  auto listed = [&](const std::string& number, const std::string& rest) {
    for (std::size_t at = run.Stdout.find("\n    " + number + " ");
         at != std::string::npos; at = run.Stdout.find("\n    " + number + " ", at + 1)) {
      std::size_t end = run.Stdout.find('\n', at + 1);
      if (run.Stdout.compare(at + 27, rest.size(), rest) == 0 &&
          end == at + 27 + rest.size())
        return true;
    }
    return false;
  };
  for (const auto& [number, rest] : std::vector<std::pair<std::string, std::string>>{
           {"3", "PROCLAM V1.1   SYSOP      ALPHA    ZIP  Pvt Loc"},
           {"4", "PROCLAM V1.1   SYSOP      NEWFILE  TXT  Pvt Loc"},
           {"5", "PROCLAM V1.1   SYSOP      README   TXT  Pvt Loc"},
           {"6", "PROCLAM V1.1   SYSOP      LATER    TXT  Pvt Snt Loc"},
           {"1", "PROCLAM V1.1   SYSOP      CATALOG  TXT  Loc Pvt"},
           {"2", "PROCLAM V1.1   SYSOP      NOTES    TXT  Loc Pvt Snt"}})
    EXPECT_TRUE(listed(number, rest)) << number << " " << rest << "\n" << run.Stdout;
  for (const char* shown : {"\nNumber:     3\n", "\nSubject:    ALPHA    ZIP\n",
                            "\nThe Size of the Following File has Changed:\n",
                            "\nSubject:    CATALOG  TXT\n", "\n@MSGID: 2:200/1 "})
    EXPECT_NE(run.Stdout.find(shown), std::string::npos) << shown << "\n" << run.Stdout;
  EXPECT_NE(run.Stdout.find("msghigh JAM/files now: 2\n"), std::string::npos);
  // Both scans ran (the test command installs their tosser): the JAM area's two messages
  // and the *.MSG area's five exported without complaint.
  EXPECT_EQ(run.Stdout.find("== Skipped"), std::string::npos) << run.Stdout;
  for (const char* scan : {"2 messages exported\n", "5 messages exported\n"})
    EXPECT_NE(run.Stdout.find(std::string(scan) +
                              "crashmail ended with status 0; complaint lines in its "
                              "log: 0\n"),
              std::string::npos)
        << scan << "\n"
        << run.Stdout;
}

}  // namespace
