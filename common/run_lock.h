// One run at a time in a directory.
#pragma once

namespace common {

// Takes the run lock of the current directory: an exclusive lock on the directory
// itself, so that no file is made for it. Waits while another run holds it, at most
// wait_seconds (a pending Ctrl-Break is acted on meanwhile). Returns true once held;
// the lock lasts until this process and every program it started have ended. Returns
// false when the other run kept it for the whole wait; error is then 0, or the DOS
// error number when the directory could not be opened or locked.
bool LockCurrentDirectory(int wait_seconds, int& error);

}  // namespace common
