#include "keyboard.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "console.h"
#include "key_decode.h"
#include "terminal.h"

namespace common {

namespace {

// The keyboard's run state.
struct KeyboardState {
  int PendingScan = -1;  // the second code of a two-code key, -1 when none
  bool AfterCr = false;  // the last key was a CR: a LF right after it is its line end
  int ResumesSeen = 0;   // the continues after a stop whose typed-ahead keys are dropped
};

KeyboardState gKeyboard;

// After a continue, the keys read before the stop and not yet used are not for the
// screen now shown.
void DropKeysOfBeforeAStop() {
  if (gKeyboard.ResumesSeen == ConsoleResumes()) return;
  gKeyboard.ResumesSeen = ConsoleResumes();
  TypedAhead().Pending.clear();
  gKeyboard.AfterCr = false;
}

// Waits up to timeout_ms (-1: no limit) for input and reads what is there. False when
// nothing came in time. A Ctrl-Break during the wait is acted on, and a new size or a
// continue is drawn.
bool ReadMore(int timeout_ms) {
  TypedInput& typed = TypedAhead();
  int fd = InputDescriptor();
  for (;;) {
    CheckBreak();
    ConsoleCatchUp();
    DropKeysOfBeforeAStop();
    pollfd p = {fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    long n = ReadTyped();
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) typed.AtEnd = true;  // a failed read ends the input as its end does
    return true;
  }
}

// The next key's first code; the scan code of a two-code key is left pending.
int NextKey() {
  TypedInput& typed = TypedAhead();
  for (;;) {
    CheckBreak();
    DropKeysOfBeforeAStop();
    if (typed.Pending.empty()) {
      // The end of the keyboard input is Ctrl-Break: nobody is left to answer.
      if (typed.AtEnd) BreakExit();
      ReadMore(-1);
      continue;
    }
    DecodedKey key = DecodeKey(typed.Pending, typed.AtEnd, gKeyboard.AfterCr);
    if (key.Status == KeyStatus::kNeedMore) {
      if (!ReadMore(kEscapeWaitMs))
        key = DecodeKey(typed.Pending, true, gKeyboard.AfterCr);
      else
        continue;
    }
    bool was_cr = typed.Pending[0] == '\r' && key.Used == 1;
    typed.Pending.erase(0, key.Used);
    gKeyboard.AfterCr = was_cr;
    if (key.Status != KeyStatus::kKey) continue;
    if (key.Code == 3) BreakExit();
    // Ctrl-Z at a terminal stops the program as the terminal itself would.
    if (key.Code == 26 && TerminalDescriptor() >= 0) {
      kill(0, SIGTSTP);
      continue;
    }
    if (key.Code == 0) gKeyboard.PendingScan = key.Scan;
    return key.Code;
  }
}

}  // namespace

int ReadKey() {
  // Raw before the screen that asks for the key is shown: a key typed in answer must
  // not meet the line discipline (which would take a Backspace or Ctrl-D itself).
  TerminalRaw();
  ConsoleDraw();
  if (gKeyboard.PendingScan >= 0) {
    int scan = gKeyboard.PendingScan;
    gKeyboard.PendingScan = -1;
    return scan;
  }
  return NextKey();
}

void DropScanCode() { gKeyboard.PendingScan = -1; }

}  // namespace common
