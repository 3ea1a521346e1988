// The i386 jamnntpd serving a JAM area over NNTP, in a network namespace of its own
// with only the loopback device (jamnntpd has no bind option), and one client session
// against it. The server runs with the i386 loader where the kernel runs i386 code and
// under qemu-i386-static where it does not. Test-only.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "crashmail_tosser.h"
#include "term_harness.h"

namespace msgbase_test {

inline std::string I386Root() { return std::string(ORACLE_DIR) + "/i386/root"; }

namespace nntp_detail {

inline bool BringLoopbackUp() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return false;
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  bool ok = ioctl(s, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  ok = ok && ioctl(s, SIOCSIFFLAGS, &request) == 0;
  close(s);
  return ok;
}

inline int Connect(int port) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
    close(s);
    timespec pause{0, 50 * 1000000L};
    nanosleep(&pause, nullptr);
  }
  return -1;
}

// One line (with its CR LF) from the socket, "" at its end.
inline std::string ReadLine(int s) {
  std::string line;
  char c;
  while (read(s, &c, 1) == 1) {
    line += c;
    if (c == '\n') break;
  }
  return line;
}

}  // namespace nntp_detail

// The command that starts the i386 program at path (under I386Root()) with arguments:
// the root's loader and libraries where this kernel runs i386 code, else
// qemu-i386-static with the root as its file-system prefix. Which of the two is found
// out once, by running the loader.
inline std::vector<std::string> I386Command(const std::string& program,
                                            const std::vector<std::string>& arguments) {
  static const bool native =
      RunProgram({I386Root() + "/lib/ld-linux.so.2", "--version"}, "/").Status == 0;
  std::vector<std::string> argv;
  if (native)
    argv = {I386Root() + "/lib/ld-linux.so.2", "--library-path",
            I386Root() + "/lib/i386-linux-gnu", program};
  else
    argv = {OnPath("qemu-i386-static"), "-L", I386Root(), program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// Serves the groups file (name, access group, address, base path per line) from dir and
// sends commands (each with CR LF) one after the other; the server's answers, the
// greeting first, multi-line answers to their closing ".". The commands whose answer
// has more lines are those of multi_line.
inline std::string NntpSession(const std::string& dir, const std::string& groups,
                               const std::vector<std::string>& commands,
                               const std::vector<std::string>& multi_line) {
  std::string server = I386Root() + "/usr/sbin/jamnntpd";
  EXPECT_TRUE(std::filesystem::exists(server))
      << "the i386 jamnntpd is not under " << ORACLE_DIR;
  std::vector<std::string> argv =
      I386Command(server, {"-p", "5000", "-g", "groups", "-a", "allow", "-u", "users",
                           "-x", "xlat", "-l", "jamnntpd.log", "-noecholog"});
  EXPECT_FALSE(argv[0].empty()) << "qemu-user-static is not installed";
  WriteFileBytes(dir + "/groups", groups);
  WriteFileBytes(dir + "/allow", "127.0.0.1 * *\n");
  WriteFileBytes(dir + "/users", "");
  // The server's character sets: none translated, as the server's own example of its
  // xlat file says, so that the bytes come as stored. Its tables' directory is an empty
  // one of the test's own, so that no installed table (the package's, or the root's
  // under qemu) is read.
  std::filesystem::create_directories(dir + "/chs");
  WriteFileBytes(dir + "/xlat",
                 "chsdir " + dir + "/chs\nread * unknown-8bit\npost * \"\"\n");
  std::string transcript_path = dir + "/nntp.transcript";
  std::filesystem::remove(transcript_path);
  pid_t helper = fork();
  if (helper == 0) {
    if (unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
      _exit(3);
    if (!nntp_detail::BringLoopbackUp()) _exit(4);
    signal(SIGPIPE, SIG_IGN);
    pid_t daemon = fork();
    if (daemon == 0) {
      int null = open("/dev/null", O_RDWR);
      if (null < 0 || chdir(dir.c_str()) != 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> args;
      for (std::string& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    std::string transcript;
    int s = nntp_detail::Connect(5000);
    if (s >= 0) {
      transcript += nntp_detail::ReadLine(s);
      for (const std::string& command : commands) {
        std::string line = command + "\r\n";
        if (write(s, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
          break;
        std::string status = nntp_detail::ReadLine(s);
        transcript += status;
        bool more = status.size() > 0 && status[0] == '2';
        bool listed = false;
        for (const std::string& m : multi_line)
          if (command.compare(0, m.size(), m) == 0) listed = true;
        while (more && listed) {
          std::string next = nntp_detail::ReadLine(s);
          transcript += next;
          if (next.empty() || next == ".\r\n") break;
        }
      }
      close(s);
    }
    kill(daemon, SIGTERM);
    waitpid(daemon, nullptr, 0);
    WriteFileBytes(transcript_path, transcript);
    _exit(s >= 0 ? 0 : 5);
  }
  int status = 0;
  waitpid(helper, &status, 0);
  const char* why = !WIFEXITED(status)         ? "the session was killed"
                    : WEXITSTATUS(status) == 3 ? "no network namespace can be made here"
                    : WEXITSTATUS(status) == 4 ? "the loopback device would not come up"
                    : WEXITSTATUS(status) == 5 ? "the server took no connection"
                                               : "";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the NNTP session failed (status " << status << "): " << why << "\n"
      << ReadFileBytes(dir + "/jamnntpd.log");
  return ReadFileBytes(transcript_path);
}

}  // namespace msgbase_test
