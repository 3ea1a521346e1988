// Host names and paths made fit for a listing line: code page 437, no control bytes.
#pragma once

#include <string>
#include <string_view>

namespace doscmd {

// host_name in code page 437 for the text after the time: valid UTF-8 is converted,
// characters the code page lacks and bytes that are not valid UTF-8 become '_', and so
// do the characters DOS does not allow in names (< > | " / \ : * ?), control characters,
// DEL and the code page's 0xFF. The result holds only bytes 0x20 to 0x7E and 0x80 to
// 0xFE, and never a '<' or '>'. Never fails.
std::string ShownName(std::string_view host_name);

// The same appended to out.
void AppendShownName(std::string& out, std::string_view host_name);

// host_path in code page 437 for the "Directory of" line: converted as ShownName does,
// except that the path characters / \ : and the other printable ASCII characters stay.
std::string ShownPath(std::string_view host_path);

}  // namespace doscmd
