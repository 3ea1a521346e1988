// The kludge lines that tell a modern reader and a tosser about a posted message: its
// character set (CHRS), its identity (MSGID, FTS-0009: the poster's address and a
// serial unique within the area), the program that posted it (PID) and the machine's
// offset from UTC when it was written (TZUTC). A *.MSG message carries them as ^A lines
// at the top of its text, a JAM message as subfields.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "jam_area.h"

namespace msgbase {

// The environment variable that holds this system's FidoNet address (zone:net/node,
// optionally .point and @domain), from which the MSGIDs are made. Without it, messages
// get no MSGID.
inline constexpr const char* kAddressVariable = "FTN_ADDRESS";

// The values of one message's kludges, without their "NAME: " tags; MsgId is empty when
// no address is set.
struct Kludges {
  std::string MsgId;
  std::string Pid;
  std::string Chrs;
  std::string TzUtc;
};

// The address from kAddressVariable ("" when it is unset or empty). Returns "" on
// success, else why the value is no address.
std::string ReadAddressSetting(std::string& address);

// The serial of msgid ("ADDRESS SERIAL", the serial 8 hex digits) when ADDRESS is
// address; false for another's MSGID.
bool OwnSerial(std::string_view msgid, std::string_view address, std::uint32_t& serial);

// The serial of the first new message: above each own serial in msgids and not below
// now, so that serials stay unique within the area even when the clock goes back.
std::uint32_t FirstSerial(const std::vector<std::string>& msgids,
                          std::string_view address, std::time_t now);

// The highest own serial among the messages of the *.MSG area in host_dir, looked for
// from the highest message number down to the newest message that has one; the MSGIDs
// found (none or one) are added to msgids.
void FindOwnMsgIds(const std::string& host_dir, std::string_view address,
                   std::vector<std::string>& msgids);

// The kludges of a message written at the local time written (tm fields), with the
// MSGID serial given (used only when address is not empty).
Kludges MakeKludges(std::string_view address, std::uint32_t serial, std::tm written);

// The kludges as the ^A lines of a *.MSG text, each ended by CR.
std::string KludgeLines(const Kludges& kludges);

// The kludges as JAM subfields: MSGID, PID, then CHRS and TZUTC.
std::vector<JamSubfield> KludgeSubfields(const Kludges& kludges);

}  // namespace msgbase
