// The failure rule of the fuzz builds: RuntimeError throws this instead of writing the
// report and ending the process.
#pragma once

struct FuzzFailure {
  int Error = 0;  // the DOS error number the failure report would carry
};
