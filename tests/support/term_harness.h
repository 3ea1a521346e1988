// Runs a program as a user sees it: in a pseudo-terminal (80x25 unless asked otherwise)
// whose output is read back through a real terminal emulator (libvterm), or with no
// terminal at all (as from cron). The one way the tests start a program. Test-only.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_files.h"
#include "test_programs.h"

struct VTerm;

struct RunOptions {
  std::vector<std::string> Argv;  // Argv[0] is the program's path
  std::string Directory;          // working directory; empty: the test's own
  std::vector<std::string> Env;   // the test's environment, changed: "NAME=value"
                                  // sets NAME, "NAME" alone removes it
  std::string StdoutFile;         // when set, standard output goes to this file
                                  // instead of the terminal
  std::string StderrFile;         // the same for standard error
  long long FileSizeLimit = 0;    // > 0: the most bytes of any one file the program
                                  // writes (RLIMIT_FSIZE), as on a nearly full disk
  int Columns = 80;               // the terminal's size
  int Rows = 25;
  // Started as a shell with job control starts a command: in a process group of its
  // own, in the terminal's foreground, with a parent that notices when it stops (and
  // then takes the terminal back and writes "[1]+  Stopped" on a new line).
  bool JobControl = false;
};

struct TermSession {
  pid_t Pid = -1;         // the process started (with JobControl, the shell's part)
  pid_t ProgramPid = -1;  // the program itself
  int Columns = 80;
  int Rows = 25;
  int JobEvents = -1;   // JobControl: a byte for each stop of the program
  int JobControl = -1;  // JobControl: a byte continues it in the foreground
  int Master = -1;
  VTerm* Term = nullptr;
  bool Exited = false;
  int Status = -1;           // exit status (or 128 + signal) once Exited
  std::string Raw;           // every byte the program wrote to the terminal
  bool OutputEnded = false;  // every descriptor of the terminal's side is closed
  // The rows the terminal scrolled off its top, oldest first (UTF-8, trailing blanks
  // removed), as a terminal keeps them in its scrollback.
  std::vector<std::string> Scrollback;
};

// Starts the program in a new session whose controlling terminal is a pty of the size
// asked for. The session must stay where it is until EndSession (the emulator keeps
// its address for the scrollback).
// Returns false (with a gtest failure) when it cannot start.
bool StartInTerminal(TermSession& session, const RunOptions& options);

// Types bytes as the user would (UTF-8, escape sequences, "\r" for Enter).
void SendKeys(TermSession& session, std::string_view bytes);

// Feeds the program's output to the emulator until text (UTF-8) stands anywhere on the
// screen, or on the given row when row > 0. False on timeout or when the program ended
// without showing it.
bool WaitForText(TermSession& session, std::string_view text, int row = 0,
                 int timeout_ms = 10000);

// Waits until the output has been quiet for quiet_ms (the program waits for a key).
void WaitForQuiet(TermSession& session, int quiet_ms = 200, int timeout_ms = 10000);

// Waits for the end of the program, reading all of its output; returns its exit status
// (128 + signal number after a signal, -1 on timeout, after which it is killed).
int WaitForExit(TermSession& session, int timeout_ms = 20000);

// Row (from 1) as the emulator shows it, a character of UTF-8 per column, trailing
// blanks kept.
std::string ScreenRow(TermSession& session, int row);
// The whole screen, rows joined with "\n", trailing blanks of each row removed.
std::string ScreenText(TermSession& session);
// The scrollback and then the screen, as `tmux capture-pane -p -S -` gives them: every
// row joined with "\n", trailing blanks removed.
std::string HistoryText(TermSession& session);
// The character (as UTF-8) and the bold attribute of one cell, columns and rows from 1.
std::string CellText(TermSession& session, int column, int row);
bool CellBold(TermSession& session, int column, int row);
// The emulator's cursor, columns and rows from 1.
int CursorColumn(TermSession& session);
int CursorRow(TermSession& session);

// The terminal's mode at this moment, as the program left it (for the test of the
// restore): true when it is exactly the mode a new pty starts with, every flag and
// control character, as the program found it.
bool TerminalInCookedMode(TermSession& session);

// Changes the terminal's size, as a user resizing the window: the emulator first, then
// the pty, which tells the program (SIGWINCH).
void ResizeTerminal(TermSession& session, int columns, int rows);

// JobControl: waits, reading the output, until the program has stopped and the shell's
// part has taken the terminal back. False on timeout or when the program ended.
bool WaitForStop(TermSession& session, int timeout_ms = 10000);
// JobControl: as the shell's "fg": the terminal to the program again, then SIGCONT;
// returns when both are done.
void ContinueInForeground(TermSession& session);

// Frees the emulator and kills a program still running.
void EndSession(TermSession& session);

// Changes this process's environment as RunOptions::Env says ("NAME=value" sets NAME,
// "NAME" alone removes it): the one rule of every run, called in the child before exec.
void ChangeEnvironment(const std::vector<std::string>& env);

// Runs a program with no controlling terminal (standard input from /dev/null), waits
// for it and returns its exit status; its standard output goes to StdoutFile and its
// standard error to StderrFile when set.
int RunWithoutTerminal(const RunOptions& options, int timeout_ms = 60000);

// What a run without a terminal left: its exit status and what it wrote.
struct RunOutput {
  int Status = -1;
  std::string Stdout;
  std::string Stderr;
};
// Runs as RunWithoutTerminal does and collects standard output and error (through
// StdoutFile and StderrFile when set, else through files of the test process's
// scratch, removed after).
RunOutput RunCollected(RunOptions options, int timeout_ms = 60000);

// True when text is exactly the failure report for error: "Runtime error NNN at
// XXXX:YYYY." CR LF, NNN the three digits of error, the position in upper-case hex.
bool IsFailureReport(std::string_view text, int error);
