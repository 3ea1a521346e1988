#include "setup_state.h"

BoundedText<80> ConfPath;
BoundedText<80> FullName;
BoundedText<80> RemoteName;
TextFile NameFile;
