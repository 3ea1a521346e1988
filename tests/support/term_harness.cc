/*
 * Forks a program either on a pty or with no terminal, and gives the test what it wrote and how it
 * ended. StartInTerminal fills a TermSession. Pump then moves bytes from the pty master into Raw
 * and the libvterm emulator, and the waiting functions call it in short slices until their
 * condition or deadline is met. The functions that read the screen see only what has been pumped
 * so far, so a test waits first and looks afterwards. With job control a small shell process sits
 * between test and program and reports over pipes. EndSession releases what the session holds.
 */
#include "term_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "cp437.h"

using namespace common;

namespace {

// The monotonic clock keeps deadlines right when the host's wall clock is set during a test.
long long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Milliseconds left until deadline, never negative.
int Remaining(long long deadline) {
  // The clamp matters because poll takes a negative timeout as "wait for ever": a deadline passed
  // 30 ms ago gives 0, not -30.
  long long left = deadline - NowMs();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Splits at the first '=' only, so "A=b=c" sets A to "b=c" and "A=" sets A to an empty value. An
// existing value is replaced.
void ChangeEnvironment(const std::vector<std::string>& env) {
  for (const std::string& entry : env) {
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos)
      unsetenv(entry.c_str());
    else
      setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
}

namespace {

// In the child, before exec: directory, environment, standard output. Only
// async-signal-safe calls would be strictly right here; the test process has one thread.
// exec_report (when >= 0) is a close-on-exec pipe: the child writes errno into it when
// it cannot start the program, so that the parent can tell.
[[noreturn]] void ExecChild(const RunOptions& options, int exec_report = -1) {
  // The directory comes first, so a relative StdoutFile, StderrFile or Argv[0] is resolved from
  // Directory and not from the test's own directory.
  if (!options.Directory.empty() && chdir(options.Directory.c_str()) != 0) {
    std::perror(("chdir " + options.Directory).c_str());
    _exit(127);
  }
  ChangeEnvironment(options.Env);
  // Soft and hard limit are both lowered, so an ordinary program cannot raise the cap again. A
  // write beyond it brings SIGXFSZ, or EFBIG if that signal is ignored.
  if (options.FileSizeLimit > 0) {
    rlimit limit{static_cast<rlim_t>(options.FileSizeLimit),
                 static_cast<rlim_t>(options.FileSizeLimit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Standard output is redirected before standard error, so a failure to open StderrFile is still
  // reported on the old standard error. An empty name leaves that descriptor as inherited.
  for (auto [file, target] : {std::pair{&options.StdoutFile, STDOUT_FILENO},
                              std::pair{&options.StderrFile, STDERR_FILENO}}) {
    if (file->empty()) continue;
    int fd = open(file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, target) < 0) {
      std::perror(("open " + *file).c_str());
      _exit(127);
    }
    close(fd);
  }
  // The pointers borrow the strings of options.Argv, which stay alive until execv replaces the
  // process image.
  std::vector<char*> argv;
  for (const std::string& arg : options.Argv)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  // execv does not search PATH, so Argv[0] has to be a path. It returns only on failure.
  execv(argv[0], argv.data());
  // Saved at once, because perror may change errno before it is sent to the parent.
  int error = errno;
  std::perror(("exec " + options.Argv[0]).c_str());
  if (exec_report >= 0) {
    ssize_t ignored = write(exec_report, &error, sizeof error);
    (void)ignored;
  }
  // _exit skips the exit handlers and buffered stdio output that the fork copied from the test
  // process.
  _exit(127);
}

// Exit code 3 gives 3, and death by SIGKILL (9) gives 128 + 9 = 137, as a shell reports it. A
// status that is neither gives -1.
int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// For writes whose failure has no remedy at that point. The result is stored only to satisfy the
// compiler's unused-result warning.
void WriteIgnoringErrors(int fd, const void* bytes, std::size_t size) {
  ssize_t ignored = write(fd, bytes, size);
  (void)ignored;
}

// In the child of forkpty (the session's leader, the pty its terminal), as a shell with
// job control: the program in a process group of its own in the terminal's foreground;
// its pid, then a byte at each stop ('S') and after each continue ('C'), go to events;
// a byte from control continues it.
// Ends with the program's status (128 + signal number after a signal).
[[noreturn]] void RunAsJob(const RunOptions& options, int exec_report, int events,
                           int control) {
  // Once the program owns the terminal this process is in the background, where tcsetpgrp would
  // stop it with SIGTTOU unless that signal is ignored.
  constexpr int kShellIgnores[] = {SIGTTOU, SIGTTIN, SIGTSTP, SIGINT, SIGQUIT};
  for (int signal_number : kShellIgnores) signal(signal_number, SIG_IGN);
  pid_t program = fork();
  if (program == 0) {
    // Parent and child both set the group and the foreground, so the result is the same whichever
    // of them runs first after the fork.
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    // Ignored signals stay ignored across exec, so the defaults are restored for the program, but
    // only after tcsetpgrp, which needs SIGTTOU ignored.
    for (int signal_number : kShellIgnores) signal(signal_number, SIG_DFL);
    ExecChild(options, exec_report);
  }
  // Without this close StartInTerminal would wait for end of file on the pipe as long as this
  // process lives, even after a successful exec.
  close(exec_report);
  if (program < 0) _exit(127);
  setpgid(program, program);
  tcsetpgrp(STDIN_FILENO, program);
  // The pid has to be the first thing on events, since StartInTerminal reads it there before
  // WaitForStop looks for single bytes.
  WriteIgnoringErrors(events, &program, sizeof program);
  for (;;) {
    int status;
    // WUNTRACED makes waitpid return for a stop as well as for the end of the program.
    if (waitpid(program, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(127);
    }
    if (!WIFSTOPPED(status)) _exit(DecodeStatus(status));
    // The terminal is taken back and the notice written before 'S' is sent, so a test that has
    // seen 'S' can rely on both.
    tcsetpgrp(STDIN_FILENO, getpgrp());
    constexpr std::string_view kStopped = "\r\n[1]+  Stopped\r\n";
    WriteIgnoringErrors(STDOUT_FILENO, kStopped.data(), kStopped.size());
    char c = 'S';
    WriteIgnoringErrors(events, &c, 1);
    // Blocks until ContinueInForeground sends a byte. When EndSession closes the other end, read
    // returns 0 and this process ends too.
    if (read(control, &c, 1) != 1) _exit(127);  // the test has gone
    // Foreground first, then SIGCONT: a program resumed in the background could be stopped again
    // as soon as it used the terminal. The negative pid signals the program's whole group.
    tcsetpgrp(STDIN_FILENO, program);
    kill(-program, SIGCONT);
    c = 'C';
    WriteIgnoringErrors(events, &c, 1);
  }
}

// Never blocks. The child can be reaped only once, so Exited guards against waiting for a pid that
// is already gone.
void CheckExited(TermSession& session) {
  if (session.Exited || session.Pid < 0) return;
  int status;
  if (waitpid(session.Pid, &status, WNOHANG) == session.Pid) {
    session.Exited = true;
    session.Status = DecodeStatus(status);
  }
}

// Hands the emulator's answers (to queries the program made) back to the program.
void ForwardEmulatorOutput(TermSession& session) {
  // A program that asks for the cursor position, for example, would otherwise wait for a reply
  // that a real terminal gives.
  char buffer[256];
  size_t n;
  while ((n = vterm_output_read(session.Term, buffer, sizeof buffer)) > 0) {
    ssize_t ignored = write(session.Master, buffer, n);
    (void)ignored;
  }
}

// Reads what the program wrote within timeout_ms into the emulator. Returns false when
// nothing came: the time ran out, or the output has ended. Master stays open after the
// end, so that the terminal's mode can still be read.
bool Pump(TermSession& session, int timeout_ms) {
  // After OutputEnded there is nothing left to poll for, so callers get false at once and have to
  // look at the process instead.
  if (session.Master < 0 || session.OutputEnded) return false;
  pollfd p = {session.Master, POLLIN, 0};
  int ready = poll(&p, 1, timeout_ms);
  if (ready < 0 && errno == EINTR) return false;
  if (ready <= 0) return false;
  char buffer[4096];
  ssize_t n = read(session.Master, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) {  // EIO: every descriptor of the terminal's side is closed
    session.OutputEnded = true;
    return false;
  }
  // Raw gets the bytes before the emulator interprets them, so escape sequences can be checked as
  // they were written.
  session.Raw.append(buffer, static_cast<std::size_t>(n));
  vterm_input_write(session.Term, buffer, static_cast<std::size_t>(n));
  ForwardEmulatorOutput(session);
  return true;
}

// Reads everything already written without waiting.
void Drain(TermSession& session) {
  while (Pump(session, 0)) {
  }
}

// The program is over for the harness: it exited and its output has been read.
bool Finished(TermSession& session) {
  // The exit is checked before draining: whatever the program wrote is then already in the pty, so
  // the drain cannot miss its last output.
  CheckExited(session);
  if (!session.Exited) return false;
  Drain(session);
  return true;
}

// Takes positions from 1 where libvterm counts from 0, so column 1, row 1 becomes col 0, row 0.
// The cell is zeroed first and reads as empty if libvterm does not fill it.
VTermScreenCell GetCell(TermSession& session, int column, int row) {
  VTermScreenCell cell;
  std::memset(&cell, 0, sizeof cell);
  VTermPos pos;
  pos.row = row - 1;
  pos.col = column - 1;
  vterm_screen_get_cell(vterm_obtain_screen(session.Term), pos, &cell);
  return cell;
}

// A row scrolled off the top of the emulator's screen, kept as the session's
// scrollback.
int KeepScrolledRow(int cols, const VTermScreenCell* cells, void* user) {
  // The pointer is the session address registered in StartInTerminal, which is why a session must
  // not move while its emulator exists.
  auto* session = static_cast<TermSession*>(user);
  std::string row;
  for (int column = 0; column < cols; ++column) {
    uint32_t c = cells[column].chars[0];
    if (c == 0xFFFFFFFFu) continue;  // the second half of a wide character
    if (c == 0) {
      row += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cells[column].chars[i] != 0; ++i)
      AppendUtf8(row, cells[column].chars[i]);
  }
  // "AB  " is cut from index 2. For a row of blanks find_last_not_of gives npos, and npos + 1
  // wraps to 0, so the row becomes empty.
  row.erase(row.find_last_not_of(' ') + 1);
  session->Scrollback.push_back(row);
  return 1;
}

// The slots are positional, and the seventh is called for a line pushed to the scrollback. The
// null slot after it means rows are not pulled back when the screen grows.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, KeepScrolledRow, nullptr};

// Polls every 5 ms, and at least once even with a timeout of 0. The status is valid only when the
// result is true.
bool WaitForChild(pid_t pid, int timeout_ms, int& status) {
  long long deadline = NowMs() + timeout_ms;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (Remaining(deadline) == 0) return false;
    usleep(5000);
  }
}

}  // namespace

bool StartInTerminal(TermSession& session, const RunOptions& options) {
  if (options.Argv.empty()) {
    ADD_FAILURE() << "no program to start";
    return false;
  }
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(options.Rows);
  size.ws_col = static_cast<unsigned short>(options.Columns);
  // -1 marks pipe ends that were not opened, so the clean-up after a failed forkpty can skip them.
  int exec_report[2], events[2] = {-1, -1}, control[2] = {-1, -1};
  // Close-on-exec keeps these pipes out of the program, and on exec_report it is also the sign of
  // success: a working exec closes the write end.
  if (pipe2(exec_report, O_CLOEXEC) != 0 ||
      (options.JobControl &&
       (pipe2(events, O_CLOEXEC) != 0 || pipe2(control, O_CLOEXEC) != 0))) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return false;
  }
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    for (int fd :
         {exec_report[0], exec_report[1], events[0], events[1], control[0], control[1]})
      if (fd >= 0) close(fd);
    return false;
  }
  if (pid == 0) {
    // Set before ExecChild applies options.Env, so a test can still choose another TERM or remove
    // it.
    setenv("TERM", "xterm", 1);
    if (options.JobControl) RunAsJob(options, exec_report[1], events[1], control[0]);
    ExecChild(options, exec_report[1]);
  }
  // The parent's copy of the write end has to go, or the read below would never see end of file.
  close(exec_report[1]);
  session.ProgramPid = pid;
  if (options.JobControl) {
    close(events[1]);
    close(control[0]);
    session.JobEvents = events[0];
    session.JobControl = control[1];
    // If the shell's part ends before sending a whole pid, -1 keeps EndSession from signalling a
    // meaningless process.
    if (read(events[0], &session.ProgramPid, sizeof session.ProgramPid) !=
        static_cast<ssize_t>(sizeof session.ProgramPid))
      session.ProgramPid = -1;
  }
  int error = 0;
  ssize_t got;
  // Blocks until the exec is decided: 0 bytes means the program is running, while an int is the
  // errno of the failed execv.
  do {
    got = read(exec_report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(exec_report[0]);
  if (got > 0) {
    ADD_FAILURE() << "cannot start " << options.Argv[0] << ": " << std::strerror(error);
    // Reaps the child that failed to start, so that no zombie is left behind.
    int status;
    waitpid(pid, &status, 0);
    close(master);
    return false;
  }
  // Programs started later must not inherit the master, or they would hold this terminal open
  // after the session closes it.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  session.Pid = pid;
  session.Master = master;
  session.Exited = false;
  session.OutputEnded = false;
  session.Status = -1;
  session.Raw.clear();
  session.Columns = options.Columns;
  session.Rows = options.Rows;
  session.Term = vterm_new(options.Rows, options.Columns);
  vterm_set_utf8(session.Term, 1);
  session.Scrollback.clear();
  VTermScreen* screen = vterm_obtain_screen(session.Term);
  vterm_screen_set_callbacks(screen, &kScreenCallbacks, &session);
  // The reset prepares the screen before the first Pump feeds it any output.
  vterm_screen_reset(screen, 1);
  return true;
}

// write may accept only part of the bytes, so the loop goes on from what was taken. A signal
// during the write just repeats it.
void SendKeys(TermSession& session, std::string_view bytes) {
  std::size_t done = 0;
  while (session.Master >= 0 && done < bytes.size()) {
    ssize_t n = write(session.Master, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "cannot type into the terminal: " << std::strerror(errno);
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

// Looks before it reads, so text already on the screen succeeds at once, even with a timeout of 0.
// Text left from an earlier step matches too.
bool WaitForText(TermSession& session, std::string_view text, int row, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  for (;;) {
    if (row > 0) {
      if (ScreenRow(session, row).find(text) != std::string::npos) return true;
    } else {
      for (int r = 1; r <= session.Rows; ++r)
        if (ScreenRow(session, r).find(text) != std::string::npos) return true;
    }
    if (session.Master < 0 || session.OutputEnded || Remaining(deadline) == 0)
      return false;
    // Slices of at most 20 ms let the loop notice an exit soon. Finished has drained the output,
    // so the look that follows is at the final screen.
    if (!Pump(session, std::min(Remaining(deadline), 20)) && Finished(session)) {
      // One last look at what the end left on the screen.
      if (row > 0) return ScreenRow(session, row).find(text) != std::string::npos;
      return ScreenText(session).find(text) != std::string::npos;
    }
  }
}

// Each piece of output restarts the quiet period. Reaching timeout_ms is not reported, so a caller
// that needs certain text should use WaitForText.
void WaitForQuiet(TermSession& session, int quiet_ms, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  long long quiet_since = NowMs();
  while (Remaining(deadline) > 0 && session.Master >= 0 && !session.OutputEnded) {
    if (Pump(session, std::min(Remaining(deadline), quiet_ms))) {
      quiet_since = NowMs();
    } else if (NowMs() - quiet_since >= quiet_ms || Finished(session)) {
      return;
    }
  }
}

// Keeps pumping while it waits, because a program blocked on a full pty buffer would never exit.
int WaitForExit(TermSession& session, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  for (;;) {
    if (Finished(session)) return session.Status;
    if (session.Master < 0 || session.OutputEnded) {
      // The output has ended; the process is about to.
      int status;
      // The terminal can close slightly before the process can be reaped, so the rest of the time
      // is spent waiting for the process alone.
      if (WaitForChild(session.Pid, Remaining(deadline), status)) {
        session.Exited = true;
        session.Status = DecodeStatus(status);
        return session.Status;
      }
    }
    if (Remaining(deadline) == 0) break;
    Pump(session, std::min(Remaining(deadline), 20));
  }
  ADD_FAILURE() << "the program did not end in time; killed";
  // SIGKILL cannot be caught or ignored, so the blocking waitpid that follows has an end to wait
  // for.
  kill(session.Pid, SIGKILL);
  int status;
  waitpid(session.Pid, &status, 0);
  session.Exited = true;
  session.Status = -1;
  return -1;
}

// An empty cell and the second half of a wide character both read as a blank, so a wide character
// shows as itself and one space.
std::string CellText(TermSession& session, int column, int row) {
  VTermScreenCell cell = GetCell(session, column, row);
  std::string out;
  if (cell.chars[0] == 0 || cell.chars[0] == 0xFFFFFFFFu) return " ";
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
    AppendUtf8(out, cell.chars[i]);
  return out;
}

bool CellBold(TermSession& session, int column, int row) {
  return GetCell(session, column, row).attrs.bold != 0;
}

// The result is UTF-8, so byte offsets match columns only while the row is ASCII: after one
// box-drawing character of three bytes, column 2 starts at offset 3.
std::string ScreenRow(TermSession& session, int row) {
  std::string out;
  for (int column = 1; column <= session.Columns; ++column)
    out += CellText(session, column, row);
  return out;
}

// Blank rows keep their newline, so a screen of 25 rows always gives 24 of them.
std::string ScreenText(TermSession& session) {
  std::string out;
  for (int row = 1; row <= session.Rows; ++row) {
    std::string line = ScreenRow(session, row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) out += '\n';
    out += line;
  }
  return out;
}

// The scrollback rows were trimmed when they were stored, so the whole result has the same form.
std::string HistoryText(TermSession& session) {
  std::string out;
  for (const std::string& row : session.Scrollback) out += row + "\n";
  return out + ScreenText(session);
}

int CursorColumn(TermSession& session) {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(session.Term), &pos);
  return pos.col + 1;
}

int CursorRow(TermSession& session) {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(session.Term), &pos);
  return pos.row + 1;
}

// Reads the mode from the terminal's side, opened with O_NOCTTY so that the test process does not
// gain a controlling terminal by it.
bool TerminalInCookedMode(TermSession& session) {
  termios mode;
  bool known = false;
  if (session.Master >= 0) {
    // The terminal's side, opened anew: its mode is what the program left.
    int slave = open(ptsname(session.Master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
      known = tcgetattr(slave, &mode) == 0;
      close(slave);
    }
    // Falls back to the master when the other side could not be opened or read.
    if (!known) known = tcgetattr(session.Master, &mode) == 0;
  }
  if (!known) {
    ADD_FAILURE() << "the terminal's mode cannot be read";
    return false;
  }
  // The mode every new pty starts with, as the program found it.
  termios fresh;
  // A newly made pty is the reference, so the comparison follows the host's defaults and needs no
  // fixed list of flags.
  int fresh_master = -1, fresh_slave = -1;
  if (openpty(&fresh_master, &fresh_slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return false;
  }
  bool got = tcgetattr(fresh_slave, &fresh) == 0;
  close(fresh_slave);
  close(fresh_master);
  if (!got) {
    ADD_FAILURE() << "the mode of a new terminal cannot be read";
    return false;
  }
  return mode.c_iflag == fresh.c_iflag && mode.c_oflag == fresh.c_oflag &&
         mode.c_lflag == fresh.c_lflag && mode.c_cflag == fresh.c_cflag &&
         std::memcmp(mode.c_cc, fresh.c_cc, sizeof mode.c_cc) == 0;
}

// Columns and Rows bound the loops of ScreenRow and ScreenText, so they change with the emulator.
// It is resized before the program hears of it, so a redraw lands on a screen of the new size.
void ResizeTerminal(TermSession& session, int columns, int rows) {
  vterm_set_size(session.Term, rows, columns);
  session.Columns = columns;
  session.Rows = rows;
  winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (ioctl(session.Master, TIOCSWINSZ, &size) != 0)
    ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

// Alternates between a look at the job pipe and a short Pump, so a program with much output can
// still reach its stop.
bool WaitForStop(TermSession& session, int timeout_ms) {
  long long deadline = NowMs() + timeout_ms;
  while (session.JobEvents >= 0 && Remaining(deadline) > 0) {
    pollfd p = {session.JobEvents, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
      char c;
      // End of file here means the shell's part has exited and closed its end.
      if (read(session.JobEvents, &c, 1) != 1) return false;  // the program has ended
      // The "Stopped" notice was written before the byte, so this drain brings it onto the screen.
      Drain(session);
      return true;
    }
    if (!Pump(session, std::min(Remaining(deadline), 20)) && Finished(session))
      return false;
  }
  return false;
}

// Only the arrival of the byte counts; RunAsJob does not look at its value. It is meant for after
// WaitForStop, which has consumed the 'S', so the next byte is the 'C'.
void ContinueInForeground(TermSession& session) {
  char c = 'c';
  if (session.JobControl < 0 || write(session.JobControl, &c, 1) != 1) {
    ADD_FAILURE() << "the program cannot be continued";
    return;
  }
  // Back once the terminal is the program's again and SIGCONT is sent.
  pollfd p = {session.JobEvents, POLLIN, 0};
  if (poll(&p, 1, 10000) <= 0 || read(session.JobEvents, &c, 1) != 1 || c != 'C')
    ADD_FAILURE() << "the program was not continued";
}

// Ends the program before the shell's part, since it is in a group of its own and would survive
// the shell's SIGKILL. Fields are reset as they are released, so a second call finds nothing to
// do.
void EndSession(TermSession& session) {
  CheckExited(session);
  if (session.ProgramPid > 0 && session.ProgramPid != session.Pid && !session.Exited)
    kill(session.ProgramPid, SIGKILL);
  for (int* fd : {&session.JobEvents, &session.JobControl}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (session.Pid > 0 && !session.Exited) {
    kill(session.Pid, SIGKILL);
    int status;
    waitpid(session.Pid, &status, 0);
    session.Exited = true;
  }
  if (session.Master >= 0) close(session.Master);
  session.Master = -1;
  if (session.Term) vterm_free(session.Term);
  session.Term = nullptr;
}

// Gives -1 with a test failure when the run cannot be forked or times out. A program that cannot
// be executed gives 127 instead, as no exec_report pipe is passed here.
int RunWithoutTerminal(const RunOptions& options, int timeout_ms) {
  if (options.Argv.empty()) {
    ADD_FAILURE() << "no program to start";
    return -1;
  }
  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    setsid();  // a new session has no controlling terminal
    // Reading standard input gives end of file at once, so a program that asks for input does not
    // hang.
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      close(null);
    }
    ExecChild(options);
  }
  int status;
  if (!WaitForChild(pid, timeout_ms, status)) {
    ADD_FAILURE() << options.Argv[0] << " did not end in time; killed";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return DecodeStatus(status);
}

// Takes options by value, because the file names it fills in must not reach the caller's copy.
RunOutput RunCollected(RunOptions options, int timeout_ms) {
  // One directory serves the whole test process, and the counter gives each run its own names:
  // 1.stdout, then 2.stdout.
  static const std::string kDir = MakeTempDir("runs");
  static int runs = 0;
  std::string collected = kDir + "/" + std::to_string(++runs);
  bool own_stdout = options.StdoutFile.empty(), own_stderr = options.StderrFile.empty();
  if (own_stdout) options.StdoutFile = collected + ".stdout";
  if (own_stderr) options.StderrFile = collected + ".stderr";
  RunOutput output;
  output.Status = RunWithoutTerminal(options, timeout_ms);
  // The files are read even after a timeout, so what the killed program had written is still
  // returned.
  output.Stdout = ReadFileBytes(options.StdoutFile);
  output.Stderr = ReadFileBytes(options.StderrFile);
  // Only files named here are removed; those the caller asked for stay.
  if (own_stdout) unlink(options.StdoutFile.c_str());
  if (own_stderr) unlink(options.StderrFile.c_str());
  return output;
}

bool IsFailureReport(std::string_view text, int error) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", error);
  std::string_view prefix(head);
  // The 12 are nine characters of position and three of ending. For error 5 the prefix "Runtime
  // error 005 at " has 21, so the text must have 33. Checking the length first keeps the indexing
  // below in range.
  if (text.size() != prefix.size() + 12 || text.substr(0, prefix.size()) != prefix)
    return false;
  // Index 4 of "XXXX:YYYY" is the colon, and the other eight must be digits or A to F; lower-case
  // hex is refused.
  for (std::size_t i = 0; i < 9; ++i) {
    char c = text[prefix.size() + i];
    bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (i == 4 ? c != ':' : !hex) return false;
  }
  return text.substr(prefix.size() + 9) == ".\r\n";
}
