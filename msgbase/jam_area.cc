/*
 * Reads, creates and extends a JAM message area, kept in four files that FindJamArea names. A
 * message's number is the area's base number plus its position in the index; the index record
 * gives the offset of its header, and the header gives the offset of its text. Programs share the
 * area through a lock on byte 0 of the header file: readers hold a read lock, a posting holds the
 * write lock from OpenJamPosting to CloseJamPosting. OpenJamPosting checks the area and notes the
 * file sizes, and AddJamMessages appends at those sizes or cuts the files back to them. Functions
 * that return a string return "" on success, else the reason.
 */
#include "jam_area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "dos_path.h"
#include "message_area.h"
#include "write_all.h"

using namespace common;

namespace msgbase {

namespace {

// The length is given because the NUL is part of the signature; without it the view would end
// after "JAM".
constexpr std::string_view kSignature("JAM\0", 4);
// All ones stands for "not there": a CRC with nothing to compute it from, an index slot without a
// header. It also bounds the offsets, as an offset of this value would read as an empty slot.
constexpr std::uint32_t kNone = 0xffffffff;
// Offsets in the fixed header.
constexpr std::size_t kModCounterAt = 8;
// The number of index record 0; record n has this number plus n.
constexpr std::size_t kBaseNumberAt = 20;
// Offsets in a message header.
constexpr std::size_t kSubfieldLengthAt = 8;
// These offsets must agree with the order in which EncodeHeader puts the fields. This one is 4
// bytes of signature, two 16-bit fields and seven 32-bit fields: 4 + 4 + 28 = 36.
constexpr std::size_t kDateWrittenAt = 36;
constexpr std::size_t kDateProcessedAt = 44;
constexpr std::size_t kAttributeAt = 52;
constexpr std::size_t kTextOffsetAt = 60;
constexpr std::size_t kTextLengthAt = 64;
constexpr std::uint16_t kRevision = 1;
constexpr int kLockRetryMilliseconds = 100;

// Low byte first, whatever the host's own order: 0x1234 is stored as 34 12.
void Put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>(value >> shift);
}

// Overwrites four bytes in place, low byte first; they must already exist in out.
void Set32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
}

// Builds the value from the high byte down. Without the unsigned cast a byte of 0x80 or more could
// be sign-extended and spoil the bits above it. The length is not checked here, so callers must
// have made sure of four bytes at at.
std::uint32_t Get32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::uint16_t Get16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::string HostError(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// The local time's fields as seconds since 1970, JAM's form of a local date.
std::uint32_t LocalSeconds(std::time_t t) {
  // Splits the time into local fields, then reads those fields as if they were UTC. In a zone one
  // hour ahead of UTC the result is t + 3600, so the clock time shown locally is what gets stored.
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<std::uint32_t>(timegm(&local));
}

// The whole file; false with errno set when it cannot be read.
bool ReadAll(int fd, std::string& bytes) {
  bytes.clear();
  char buffer[65536];
  for (long long offset = 0;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
    offset += n;
  }
}

// size bytes at offset; false with errno set when they cannot be read (EIO when the file
// ends before them).
bool ReadAt(int fd, long long offset, std::size_t size, std::string& bytes) {
  // A read may give fewer bytes than asked for, so the loop goes on from what is done. A size of 0
  // succeeds without a read.
  bytes.assign(size, '\0');
  for (std::size_t done = 0; done < size;) {
    ssize_t n = pread(fd, bytes.data() + done, size - done,
                      offset + static_cast<long long>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // Reaching the end of the file is no error to pread and leaves errno alone; without this the
      // caller would report an unrelated error.
      errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Takes the lock of byte 0 (type F_RDLCK or F_WRLCK), trying again until wait_seconds
// have passed. Returns "" or why not.
std::string LockFirstByte(int fd, short type, int wait_seconds, const std::string& path) {
  // A record lock of this kind belongs to the process: closing any descriptor of the file in this
  // process drops it, even one that was not used to lock.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  long long waited = 0;
  for (;;) {
    // F_SETLK returns at once when the lock is held elsewhere, which lets the loop keep its own
    // time limit.
    if (fcntl(fd, F_SETLK, &lock) == 0) return "";
    if (errno != EACCES && errno != EAGAIN && errno != EINTR)
      return HostError("cannot lock " + path, errno);
    // Tested after a try, so a wait of 0 seconds still tries once. With 2 seconds there are 20
    // pauses and 21 tries.
    if (waited >= wait_seconds * 1000LL)
      return path + " is locked by another program; gave up after " +
             std::to_string(wait_seconds) + " seconds";
    timespec pause{0, kLockRetryMilliseconds * 1000000L};
    nanosleep(&pause, nullptr);
    // Counts the pauses asked for, not the time that really passed.
    waited += kLockRetryMilliseconds;
  }
}

std::string Damaged(const JamArea& area, const std::string& what) {
  return "the JAM area " + area.Header + " is damaged: " + what;
}

// The fixed header's checks: size and signature.
std::string CheckFixedHeader(const JamArea& area, std::string_view header) {
  // Must come first: callers read fields such as the base number from these bytes without another
  // length check.
  if (header.size() < kJamFixedHeaderSize)
    return Damaged(area, "the fixed header is cut short");
  if (header.substr(0, 4) != kSignature) return Damaged(area, "no JAM signature");
  return "";
}

// The first subfield with the id counts; a missing one gives the same result as an empty one.
std::string FindSubfield(const std::vector<JamSubfield>& subfields, std::uint16_t id) {
  for (const JamSubfield& s : subfields)
    if (s.Id == id) return s.Data;
  return "";
}

std::uint32_t CrcOrNone(const std::vector<JamSubfield>& subfields, std::uint16_t id) {
  for (const JamSubfield& s : subfields)
    if (s.Id == id) return JamCrc(s.Data);
  return kNone;
}

// Encodes the subfields first, because their total length stands in the header before them. The
// fields put below add up to 76 bytes, and readers look for the subfields kJamMessageHeaderSize
// bytes after the header's start, so adding or dropping a field breaks both sides.
std::string EncodeHeader(const JamMessage& message, std::uint32_t number,
                         std::uint32_t text_offset) {
  std::string subfields;
  for (const JamSubfield& s : message.Subfields) {
    // Each subfield is 8 bytes (id, zero, data length) and then its data: a name of 5 characters
    // takes 13 bytes.
    Put16(subfields, s.Id);
    Put16(subfields, 0);
    Put32(subfields, static_cast<std::uint32_t>(s.Data.size()));
    subfields += s.Data;
  }
  std::string header(kSignature);
  Put16(header, kRevision);
  Put16(header, 0);
  Put32(header, static_cast<std::uint32_t>(subfields.size()));
  Put32(header, 0);  // times read
  Put32(header, CrcOrNone(message.Subfields, kJamMsgId));
  Put32(header, kNone);  // no REPLY
  Put32(header, 0);      // reply links
  Put32(header, 0);
  Put32(header, 0);
  Put32(header, message.DateWritten);
  Put32(header, 0);  // received
  Put32(header, message.DateProcessed);
  Put32(header, number);
  Put32(header, message.Attribute);
  Put32(header, 0);  // attribute 2
  Put32(header, text_offset);
  Put32(header, static_cast<std::uint32_t>(message.Text.size()));
  Put32(header, kNone);  // no password
  Put32(header, 0);      // cost
  return header + subfields;
}

// The area's files open for reading, and their sizes.
struct JamReading {
  // -1 marks a file that was not opened. The text file is opened just for reading a single
  // message.
  int HeaderFd = -1, TextFd = -1;
  long long HeaderSize = 0, TextSize = 0;
};

// The message whose header is at offset: its header fields, its subfields and, with
// with_text, its text; the damage found, if any, in message.Damage.
void ReadStoredMessage(const JamReading& reading, std::uint32_t offset, bool with_text,
                       JamStoredMessage& message) {
  std::string header;
  // The bounds are tested in long long, so an offset close to 4 GB cannot wrap round and seem to
  // fit. A failure here is noted in Damage and goes no further, so one bad message does not keep
  // the others from being listed.
  if (offset < kJamFixedHeaderSize ||
      offset + static_cast<long long>(kJamMessageHeaderSize) > reading.HeaderSize ||
      !ReadAt(reading.HeaderFd, offset, kJamMessageHeaderSize, header) ||
      header.compare(0, 4, kSignature) != 0) {
    message.Damage = "its header (offset " + std::to_string(offset) + ") is missing";
    return;
  }
  long long length = Get32(header, kSubfieldLengthAt);
  long long subfields_at = offset + static_cast<long long>(kJamMessageHeaderSize);
  std::string subfields;
  // The length comes from the file, so it is held against the file's size before ReadAt allocates
  // that much.
  if (subfields_at + length > reading.HeaderSize ||
      !ReadAt(reading.HeaderFd, subfields_at, static_cast<std::size_t>(length),
              subfields)) {
    message.Damage = "its header (offset " + std::to_string(offset) + ") is cut short";
    return;
  }
  JamMessage& m = message.Message;
  m.DateWritten = Get32(header, kDateWrittenAt);
  m.DateProcessed = Get32(header, kDateProcessedAt);
  m.Attribute = Get32(header, kAttributeAt);
  for (std::size_t s = 0; s + 8 <= subfields.size();) {
    std::size_t size = Get32(subfields, s + 4);
    // Subtracting on the right side cannot go below zero, as the loop condition guarantees 8 bytes
    // from s on. Subfields found before the damaged one are kept.
    if (size > subfields.size() - s - 8) {
      message.Damage = "a subfield runs past its header";
      break;
    }
    m.Subfields.push_back({Get16(subfields, s), subfields.substr(s + 8, size)});
    s += 8 + size;
  }
  if (!with_text || !message.Damage.empty()) return;
  long long text_offset = Get32(header, kTextOffsetAt);
  long long text_length = Get32(header, kTextLengthAt);
  if (text_offset + text_length > reading.TextSize ||
      !ReadAt(reading.TextFd, text_offset, static_cast<std::size_t>(text_length), m.Text))
    message.Damage = "its text (offset " + std::to_string(text_offset) + ", " +
                     std::to_string(text_length) + " bytes) is missing";
}

// ReadJamMessages once the header file is open and locked.
std::string ReadLocked(const JamArea& area, JamReading& reading, long long number,
                       std::vector<JamStoredMessage>& messages) {
  std::string fixed, index;
  struct stat st {};
  if (fstat(reading.HeaderFd, &st) != 0)
    return HostError("cannot read " + area.Header, errno);
  reading.HeaderSize = st.st_size;
  // Asks for no more than the file has, so a short file is reported by CheckFixedHeader as cut
  // short and not as a read error.
  if (!ReadAt(reading.HeaderFd, 0,
              std::min<std::size_t>(kJamFixedHeaderSize,
                                    static_cast<std::size_t>(reading.HeaderSize)),
              fixed))
    return HostError("cannot read " + area.Header, errno);
  if (std::string problem = CheckFixedHeader(area, fixed); !problem.empty())
    return problem;
  // A FIFO in a file's place fails its read instead of being waited for.
  int index_fd = open(area.Index.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (index_fd < 0) return HostError("cannot open " + area.Index, errno);
  bool ok = ReadAll(index_fd, index);
  // Saved before close, which may change errno.
  int error = errno;
  close(index_fd);
  if (!ok) return HostError("cannot read " + area.Index, error);
  if (index.size() % kJamIndexRecordSize != 0)
    return Damaged(area, "the index ends in a partial record");
  // Number 0 asks for all messages without their texts; another number asks for one message with
  // its text.
  if (number != 0) {
    reading.TextFd = open(area.Text.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (reading.TextFd < 0 || fstat(reading.TextFd, &st) != 0)
      return HostError("cannot read " + area.Text, errno);
    reading.TextSize = st.st_size;
  }
  // With base 1, number 5 gives first 4 and end 5, so record 4 alone is read. A number below the
  // base or past the last record leaves the loop empty: no message and no error.
  long long base = Get32(fixed, kBaseNumberAt);
  long long records = static_cast<long long>(index.size() / kJamIndexRecordSize);
  long long first = number == 0 ? 0 : number - base;
  long long end = number == 0 ? records : first + 1;
  for (long long record = std::max(first, 0LL); record < std::min(end, records);
       ++record) {
    // An index record is 8 bytes, a CRC and then the header's offset.
    std::uint32_t offset = Get32(index, static_cast<std::size_t>(record) * 8 + 4);
    if (offset == kNone) continue;  // an empty slot
    JamStoredMessage message;
    // The position in the index decides the number, not the number field in the message's own
    // header.
    message.Number = base + record;
    ReadStoredMessage(reading, offset, number != 0, message);
    messages.push_back(std::move(message));
  }
  return "";
}

}  // namespace

// CRC-32 with the reflected polynomial, started at all ones and without the usual final inversion.
// A to Z count as a to z, so "Sysop" and "SYSOP" give the same value; other bytes, those above
// 0x7F too, go in unchanged.
std::uint32_t JamCrc(std::string_view text) {
  static std::uint32_t table[256] = {};
  // Entry 1 is not zero once the table is filled, so it tells whether this has been done.
  if (table[1] == 0) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
  }
  std::uint32_t crc = 0xffffffff;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    crc = table[(crc ^ c) & 0xff] ^ (crc >> 8);
  }
  return crc;
}

// The four paths are filled in even when false is returned for a missing header file, and
// CreateJamArea needs them then. An empty name leaves them empty.
bool FindJamArea(const std::string& name, JamArea& area) {
  area = JamArea{};
  if (name.empty()) return false;
  area.Header = ResolvePath(name + ".jhr");
  area.Text = ResolvePath(name + ".jdt");
  area.Index = ResolvePath(name + ".jdx");
  area.LastRead = ResolvePath(name + ".jlr");
  struct stat st;
  return stat(area.Header.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string CreateJamArea(const JamArea& area) {
  std::string fixed(kSignature);
  Put32(fixed, LocalSeconds(std::time(nullptr)));
  Put32(fixed, 0);      // modification counter
  Put32(fixed, 0);      // active messages
  Put32(fixed, kNone);  // no password
  Put32(fixed, 1);      // base message number
  fixed.resize(kJamFixedHeaderSize, '\0');
  // The files this call has made. After a failure just these are removed: if the index already
  // exists, the new header and text files go and the old index stays.
  std::vector<std::string> made;
  for (const std::string* path :
       {&area.Header, &area.Text, &area.Index, &area.LastRead}) {
    // O_EXCL makes an existing file an error, so no file of another area is overwritten.
    int fd = open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    if (ok) made.push_back(*path);
    if (ok && path == &area.Header) ok = WriteAllAt(fd, fixed, 0) && fsync(fd) == 0;
    int error = errno;
    // A failing close counts as a failure too, but does not replace an earlier error.
    if (fd >= 0 && close(fd) != 0 && ok) {
      ok = false;
      error = errno;
    }
    if (!ok) {
      for (const std::string& m : made) unlink(m.c_str());
      return HostError("cannot create " + *path, error);
    }
  }
  return "";
}

// Works from the index size alone: base 1 and an index of 16 bytes give 1 + 2 - 1 = 2. Empty slots
// and deleted messages count, since their numbers are taken.
std::string JamHighestNumber(const JamArea& area, int wait_seconds, long long& highest) {
  highest = 0;
  int fd = open(area.Header.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return HostError("cannot open " + area.Header, errno);
  std::string problem = LockFirstByte(fd, F_RDLCK, wait_seconds, area.Header);
  char fixed[kJamFixedHeaderSize];
  ssize_t n = 0;
  if (problem.empty()) {
    n = pread(fd, fixed, sizeof fixed, 0);
    if (n < 0) problem = HostError("cannot read " + area.Header, errno);
  }
  if (problem.empty())
    problem =
        CheckFixedHeader(area, std::string_view(fixed, static_cast<std::size_t>(n)));
  struct stat st {};
  // Taken while the lock is still held, so no program that respects the lock can be adding
  // records.
  if (problem.empty() && stat(area.Index.c_str(), &st) != 0)
    problem = HostError("cannot read " + area.Index, errno);
  close(fd);  // releases the lock
  if (!problem.empty()) return problem;
  if (st.st_size % kJamIndexRecordSize != 0)
    return Damaged(area, "the index ends in a partial record");
  long long base = Get32(std::string_view(fixed, sizeof fixed), kBaseNumberAt);
  long long records = st.st_size / static_cast<long long>(kJamIndexRecordSize);
  highest = base + records - 1;
  // An empty area with base number 0 would give -1.
  if (highest < 0) highest = 0;
  if (highest > kMaxMessageNumber) {
    highest = 0;
    return area.Header + " holds a message number above " +
           std::to_string(kMaxMessageNumber);
  }
  return "";
}

std::string OpenJamPosting(const JamArea& area, int wait_seconds, JamPosting& posting) {
  posting = JamPosting{};
  posting.Area = area;
  // A write lock needs a descriptor open for writing. The lock is taken before anything is read,
  // so that the sizes noted below stay true until the posting is closed.
  posting.HeaderFd = open(area.Header.c_str(), O_RDWR | O_CLOEXEC);
  if (posting.HeaderFd < 0) return HostError("cannot open " + area.Header, errno);
  std::string problem =
      LockFirstByte(posting.HeaderFd, F_WRLCK, wait_seconds, area.Header);
  if (problem.empty()) {
    posting.TextFd = open(area.Text.c_str(), O_RDWR | O_CLOEXEC);
    if (posting.TextFd < 0) problem = HostError("cannot open " + area.Text, errno);
  }
  if (problem.empty()) {
    posting.IndexFd = open(area.Index.c_str(), O_RDWR | O_CLOEXEC);
    if (posting.IndexFd < 0) problem = HostError("cannot open " + area.Index, errno);
  }
  std::string headers, index;
  struct stat text_st {};
  if (problem.empty() && !ReadAll(posting.HeaderFd, headers))
    problem = HostError("cannot read " + area.Header, errno);
  if (problem.empty() && !ReadAll(posting.IndexFd, index))
    problem = HostError("cannot read " + area.Index, errno);
  if (problem.empty() && fstat(posting.TextFd, &text_st) != 0)
    problem = HostError("cannot read " + area.Text, errno);
  if (problem.empty()) problem = CheckFixedHeader(area, headers);
  if (problem.empty() && index.size() % kJamIndexRecordSize != 0)
    problem = Damaged(area, "the index ends in a partial record");
  // Goes through each index record to count the messages not deleted and to collect their MSGIDs,
  // those of deleted messages included. The count is made afresh and not taken from the fixed
  // header. A missing or cut header refuses the whole area, so nothing is appended to a damaged
  // one.
  for (std::size_t at = 0; problem.empty() && at < index.size();
       at += kJamIndexRecordSize) {
    std::uint32_t offset = Get32(index, at + 4);
    if (offset == kNone) continue;  // an empty slot
    std::string where = "the header of index record " +
                        std::to_string(at / kJamIndexRecordSize) + " (offset " +
                        std::to_string(offset) + ") ";
    // The size must be tested before the compare, which throws when the offset lies past the end
    // of the string.
    if (offset < kJamFixedHeaderSize || offset + kJamMessageHeaderSize > headers.size() ||
        headers.compare(offset, 4, kSignature) != 0) {
      problem = Damaged(area, where + "is missing");
      break;
    }
    std::size_t end =
        offset + kJamMessageHeaderSize +
        static_cast<std::size_t>(Get32(headers, offset + kSubfieldLengthAt));
    if (end > headers.size()) {
      problem = Damaged(area, where + "is cut short");
      break;
    }
    if ((Get32(headers, offset + kAttributeAt) & kJamDeleted) == 0) ++posting.Active;
    for (std::size_t s = offset + kJamMessageHeaderSize; s + 8 <= end;) {
      std::size_t length = Get32(headers, s + 4);
      // A subfield that runs past its header ends the search in this message but does not refuse
      // the area.
      if (length > end - s - 8) break;
      if (Get16(headers, s) == kJamMsgId)
        posting.MsgIds.push_back(headers.substr(s + 8, length));
      s += 8 + length;
    }
  }
  if (!problem.empty()) {
    // Closes what was opened so far, which also gives up the lock.
    CloseJamPosting(posting);
    return problem;
  }
  posting.FixedHeader = headers.substr(0, kJamFixedHeaderSize);
  posting.HeaderSize = static_cast<long long>(headers.size());
  posting.IndexSize = static_cast<long long>(index.size());
  posting.TextSize = text_st.st_size;
  posting.BaseNumber = Get32(headers, kBaseNumberAt);
  return "";
}

// Builds the new parts of all three files in memory first, so a full area is refused before a byte
// is written. The posting keeps the sizes it was opened with even after success, so each opened
// posting serves one batch of messages.
std::string AddJamMessages(JamPosting& posting, const std::vector<JamMessage>& messages,
                           std::vector<long long>& numbers) {
  numbers.clear();
  if (messages.empty()) return "";
  const JamArea& area = posting.Area;
  std::string texts, headers, index;
  // With base 1 and an index of 24 bytes there are 3 records, and the first new message gets
  // number 4.
  long long first = posting.BaseNumber +
                    posting.IndexSize / static_cast<long long>(kJamIndexRecordSize);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const JamMessage& m = messages[i];
    long long number = first + static_cast<long long>(i);
    long long text_offset = posting.TextSize + static_cast<long long>(texts.size());
    long long header_offset = posting.HeaderSize + static_cast<long long>(headers.size());
    // Checked before the casts below, which would silently cut a larger number or offset down to
    // 32 bits.
    if (number > kMaxMessageNumber ||
        text_offset + static_cast<long long>(m.Text.size()) >= kNone ||
        header_offset >= kNone) {
      numbers.clear();
      return area.Header + " is full: no room for another message";
    }
    headers += EncodeHeader(m, static_cast<std::uint32_t>(number),
                            static_cast<std::uint32_t>(text_offset));
    texts += m.Text;
    // The index record holds the CRC of the addressee's name, then the header's offset.
    Put32(index, JamCrc(FindSubfield(m.Subfields, kJamReceiverName)));
    Put32(index, static_cast<std::uint32_t>(header_offset));
    numbers.push_back(number);
  }
  if (posting.HeaderSize + static_cast<long long>(headers.size()) > kNone) {
    numbers.clear();
    return area.Header + " is full: no room for another message";
  }
  // The modification counter and the active count lie side by side, so one write of 8 bytes
  // changes both. The old bytes are kept for putting them back.
  std::string changed = posting.FixedHeader.substr(kModCounterAt, 8);
  std::string update = changed;
  Set32(update, 0, Get32(changed, 0) + 1);
  Set32(update, 4, posting.Active + static_cast<std::uint32_t>(messages.size()));

  // The texts and headers are on the disk before the index names them, so that even
  // after a crash of the machine no index record names a header or a text that is not
  // all there; the fixed header follows the index at once (between the two writes the
  // messages are there and the active count is short).
  std::string problem;
  bool header_changed = false;
  if (!WriteAllAt(posting.TextFd, texts, posting.TextSize) ||
      fdatasync(posting.TextFd) != 0) {
    problem = HostError("cannot write " + area.Text, errno);
  } else if (!WriteAllAt(posting.HeaderFd, headers, posting.HeaderSize) ||
             fdatasync(posting.HeaderFd) != 0) {
    problem = HostError("cannot write " + area.Header, errno);
  } else if (!WriteAllAt(posting.IndexFd, index, posting.IndexSize)) {
    problem = HostError("cannot write " + area.Index, errno);
  } else {
    // Set before the write, because a write that fails may already have changed some of the bytes.
    header_changed = true;
    if (!WriteAllAt(posting.HeaderFd, update, kModCounterAt) ||
        fdatasync(posting.HeaderFd) != 0)
      problem = HostError("cannot write " + area.Header, errno);
    else if (fdatasync(posting.IndexFd) != 0)
      problem = HostError("cannot write " + area.Index, errno);
  }
  if (problem.empty()) return "";
  // These bytes lie inside the old part of the file, so cutting the file back would not restore
  // them.
  if (header_changed) WriteAllAt(posting.HeaderFd, changed, kModCounterAt);
  numbers.clear();
  int undone = 0;
  // The index is cut first, the reverse of the writing order, so that no record is left naming a
  // header or text already removed.
  undone |= ftruncate(posting.IndexFd, posting.IndexSize);
  undone |= ftruncate(posting.HeaderFd, posting.HeaderSize);
  undone |= ftruncate(posting.TextFd, posting.TextSize);
  if (undone != 0) problem += "; the area could not be put back as it was";
  return problem;
}

void CloseJamPosting(JamPosting& posting) {
  // The header file comes last because closing it releases the lock. Setting each descriptor to -1
  // makes a second call harmless.
  for (int* fd : {&posting.IndexFd, &posting.TextFd, &posting.HeaderFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

std::string ReadJamMessages(const JamArea& area, int wait_seconds, long long number,
                            std::vector<JamStoredMessage>& messages) {
  messages.clear();
  JamReading reading;
  reading.HeaderFd = open(area.Header.c_str(), O_RDONLY | O_CLOEXEC);
  if (reading.HeaderFd < 0) return HostError("cannot open " + area.Header, errno);
  std::string problem =
      LockFirstByte(reading.HeaderFd, F_RDLCK, wait_seconds, area.Header);
  if (problem.empty()) problem = ReadLocked(area, reading, number, messages);
  // ReadLocked leaves the text file open on its failures as well as on success, so it is closed
  // here for both.
  if (reading.TextFd >= 0) close(reading.TextFd);
  close(reading.HeaderFd);  // releases the lock
  // An error of the area as a whole gives no messages, not those read so far. Damage to a single
  // message is no such error and stays with that message.
  if (!problem.empty()) messages.clear();
  return problem;
}

}  // namespace msgbase
