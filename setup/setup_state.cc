/*
 * Defines the single instance of each variable the header declares extern.
 */
#include "setup_state.h"

using namespace common;

namespace setup {

BoundedText<80> ConfPath;
BoundedText<80> FullName;
BoundedText<80> RemoteName;
TextFile NameFile;

}  // namespace setup
