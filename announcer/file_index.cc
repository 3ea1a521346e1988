#include "file_index.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "keyed_hash.h"

using namespace common;

namespace announcer {

namespace {

// A row in 16 bytes. The row of a listing's file line (a Name "NNNNNNNN EEE" of 12
// characters that does not begin with a NUL, a Size of 9 columns holding a decimal
// number right-aligned without leading zeros, a Date "M-DD-YY" right-aligned in 10
// columns) keeps the Name's 11 characters beside its blank in Bytes[0..10] and, in the
// 40 bits of Bytes[11..15], the Size as a number (30 bits) and the Date by its place in
// DateCodes (10 bits). Any other row begins with a NUL and holds the number of its entry
// in OtherRows in Bytes[1..4].
struct PackedRow {
  unsigned char Bytes[16];
};

constexpr int kSizeBits = 30;
constexpr std::size_t kMostDates = 1024;  // the places that 10 bits give
constexpr std::uint32_t kDateCodes = 120000;
constexpr std::uint32_t kDatePage = 256;
constexpr std::size_t kBlockRows = 4096;

// Row i (1 to Rows) is row (i - 1) % kBlockRows of FileTable[(i - 1) / kBlockRows];
// FirstOfName[i - 1] tells whether it is the first row with its Name. The table grows
// by blocks, so that growing never holds two copies of it.
std::vector<std::unique_ptr<PackedRow[]>> FileTable;
std::vector<bool> FirstOfName;
std::int32_t Rows = 0;
std::deque<FileEntry> OtherRows;

// The dates of the packed rows: DateCodes[p] is the code of place p, and a code's
// entry in DatePages (page code / kDatePage, made when first needed) is p + 1, 0 for a
// code without a place.
std::vector<std::uint32_t> DateCodes;
std::vector<std::unique_ptr<std::uint16_t[]>> DatePages;
std::uint32_t LastDatePlace = 0;  // the place of the date given last, plus 1; 0 for none

// The index: FileIndex holds one slot per Name, 0 when empty, else the first row with
// that Name in its low RowBits bits and, above them, the top bits of the Name's hash.
// A Name's probe starts at the slot that the low 32 bits of its hash scale to and goes
// on slot by slot, so that it looks at a row only where the hash bits agree.
// Seed is the key of the hash.
std::vector<std::uint32_t> FileIndex;
int RowBits = 0;
std::uint32_t RowMask = 0;
std::uint64_t Seed[2] = {0, 0};

constexpr std::size_t kFirstSlots = 1024;
constexpr std::int64_t kMostExpectedRows = std::int64_t{1} << 22;

// The row that the last look-up found; the next look-up tries the row after it first.
std::int32_t LastFoundRow = 0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int Digit(char c) { return c - '0'; }

// The number of a Size of the packed form ("    12345"), false for any other text.
bool SizeNumber(std::string_view size, std::uint32_t& number) {
  if (size.size() != 9) return false;
  const char* text = size.data();
  std::size_t i = 0;
  while (i < 8 && text[i] == ' ') ++i;  // the last column is a digit, or no number
  if (text[i] == '0' && i != 8) return false;
  std::uint32_t value = 0;
  for (; i < 9; ++i) {
    std::uint32_t digit =
        static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) - '0';
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  number = value;
  return true;
}

// The code of a Date of the packed form ("   3-05-91", "  12-31-26"): month, day and
// year as ((month - 1) * 100 + day) * 100 + year; false for any other text.
bool DateCode(std::string_view date, std::uint32_t& code) {
  if (date.size() != 10 || date[0] != ' ' || date[1] != ' ') return false;
  int month = 0;
  if (date[2] == ' ' && date[3] >= '1' && date[3] <= '9')
    month = Digit(date[3]);
  else if (date[2] == '1' && date[3] >= '0' && date[3] <= '2')
    month = 10 + Digit(date[3]);
  else
    return false;
  if (date[4] != '-' || date[7] != '-' || !IsDigit(date[5]) || !IsDigit(date[6]) ||
      !IsDigit(date[8]) || !IsDigit(date[9]))
    return false;
  int day = Digit(date[5]) * 10 + Digit(date[6]);
  int year = Digit(date[8]) * 10 + Digit(date[9]);
  code = static_cast<std::uint32_t>(((month - 1) * 100 + day) * 100 + year);
  return true;
}

// The place of a date's code, given one when it has none yet; false when every place
// is taken.
bool DatePlaceOf(std::uint32_t code, std::uint32_t& place) {
  // Files come in runs of one date: the date of the row before is tried first.
  if (LastDatePlace != 0 && DateCodes[LastDatePlace - 1] == code) {
    place = LastDatePlace - 1;
    return true;
  }
  if (DatePages.empty()) DatePages.resize((kDateCodes + kDatePage - 1) / kDatePage);
  std::unique_ptr<std::uint16_t[]>& page = DatePages[code / kDatePage];
  if (!page) page = std::make_unique<std::uint16_t[]>(kDatePage);
  std::uint16_t& entry = page[code % kDatePage];
  if (entry == 0) {
    if (DateCodes.size() == kMostDates) return false;
    DateCodes.push_back(code);
    entry = static_cast<std::uint16_t>(DateCodes.size());
  }
  place = entry - 1u;
  LastDatePlace = entry;
  return true;
}

bool IsPacked(const PackedRow& row) { return row.Bytes[0] != 0; }

std::uint64_t PackedFields(const PackedRow& row) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;  // Bytes[8..15], the fields in its top five bytes
    std::memcpy(&word, row.Bytes + 8, sizeof word);
    return word >> 24;
  }
  std::uint64_t value = 0;
  for (int i = 15; i >= 11; --i) value = (value << 8) | row.Bytes[i];
  return value;
}

std::uint32_t PackedSize(const PackedRow& row) {
  return static_cast<std::uint32_t>(PackedFields(row) & ((1u << kSizeBits) - 1));
}

std::uint32_t PackedDateCode(const PackedRow& row) {
  return DateCodes[static_cast<std::size_t>(PackedFields(row) >> kSizeBits)];
}

const FileEntry& OtherRow(const PackedRow& row) {
  std::uint32_t number = 0;
  std::memcpy(&number, row.Bytes + 1, sizeof number);
  return OtherRows[number];
}

// The row of a line of the packed form, false for any other line.
bool Pack(std::string_view name, std::string_view size, std::string_view date,
          PackedRow& row) {
  std::uint32_t number = 0, code = 0, place = 0;
  if (name.size() != 12 || name[0] == '\0' || name[8] != ' ' ||
      !SizeNumber(size, number) || !DateCode(date, code) || !DatePlaceOf(code, place))
    return false;
  std::memcpy(row.Bytes, name.data(), 8);
  std::uint64_t value = (static_cast<std::uint64_t>(place) << kSizeBits) | number;
  if constexpr (std::endian::native == std::endian::little) {
    // Bytes[8..15] in one store: the extension below the fields.
    std::uint64_t word = value << 24 | static_cast<unsigned char>(name[11]) << 16 |
                         static_cast<unsigned char>(name[10]) << 8 |
                         static_cast<unsigned char>(name[9]);
    std::memcpy(row.Bytes + 8, &word, sizeof word);
    return true;
  }
  std::memcpy(row.Bytes + 8, name.data() + 9, 3);
  for (int i = 11; i <= 15; ++i, value >>= 8)
    row.Bytes[i] = static_cast<unsigned char>(value & 0xFF);
  return true;
}

// The Name of a row, put together in name.
void NameOf(const PackedRow& row, BoundedText<12>& name) {
  if (!IsPacked(row)) {
    name = OtherRow(row).Name;
    return;
  }
  std::memcpy(name.Chars, row.Bytes, 8);
  name.Chars[8] = ' ';
  std::memcpy(name.Chars + 9, row.Bytes + 8, 3);
  name.Length = 12;
}

bool NameIs(const PackedRow& row, std::string_view name) {
  if (!IsPacked(row)) return OtherRow(row).Name.View() == name;
  return name.size() == 12 && name[8] == ' ' &&
         std::memcmp(row.Bytes, name.data(), 8) == 0 &&
         std::memcmp(row.Bytes + 8, name.data() + 9, 3) == 0;
}

const PackedRow& Row(std::int32_t row) {
  std::size_t i = static_cast<std::size_t>(row - 1);
  return FileTable[i / kBlockRows][i % kBlockRows];
}

// The name hashed last with its hash: a line is often added right after its name was
// looked up and not found.
bool AnyNameHashed = false;
BoundedText<12> LastHashedName;
std::uint64_t LastHash = 0;

std::uint64_t NameHash(std::string_view name) {
  if (AnyNameHashed && LastHashedName.View() == name) return LastHash;
  LastHash = KeyedHash(name, Seed);
  AnyNameHashed = name.size() <= 12;
  StoreText(LastHashedName, name);
  return LastHash;
}

std::size_t HomeSlot(std::uint64_t hash) {
  return static_cast<std::size_t>(((hash & 0xFFFFFFFFu) * FileIndex.size()) >> 32);
}

// The line that QueueFirstFileEntry holds back (its columns 1 to 31, all that a row
// keeps) with its Name's hash, added before anything else is done with the table.
bool AnyQueued = false;
BoundedText<31> QueuedLine;
std::uint64_t QueuedHash = 0;

// The hash bits that a slot keeps above its row number.
std::uint32_t SlotTag(std::uint64_t hash) {
  if (RowBits >= 32) return 0;
  return static_cast<std::uint32_t>(hash >> 32) >> RowBits << RowBits;
}

// The slot that holds name's row, or the empty slot where it would go.
std::size_t SlotOf(std::string_view name, std::uint64_t hash) {
  std::size_t slot = HomeSlot(hash);
  std::uint32_t tag = SlotTag(hash);
  for (;;) {
    std::uint32_t entry = FileIndex[slot];
    if (entry == 0) return slot;
    if ((entry & ~RowMask) == tag &&
        NameIs(Row(static_cast<std::int32_t>(entry & RowMask)), name))
      return slot;
    if (++slot == FileIndex.size()) slot = 0;
  }
}

// The most rows that slots slots take: four in five.
std::size_t RowsFor(std::size_t slots) { return slots / 5 * 4; }

// Makes the index slots slots long and puts every row that is the first with its Name
// back, in row order, each rehashed from its Name.
void Rebuild(std::size_t slots) {
  FileIndex.assign(slots, 0);
  RowBits = 0;
  while (RowBits < 32 && (std::size_t{1} << RowBits) <= slots) ++RowBits;
  RowMask = RowBits >= 32 ? 0xFFFFFFFFu : (1u << RowBits) - 1;
  BoundedText<12> name;
  for (std::int32_t row = 1; row <= Rows; ++row) {
    if (!FirstOfName[static_cast<std::size_t>(row - 1)]) continue;
    NameOf(Row(row), name);
    std::uint64_t hash = KeyedHash(name.View(), Seed);
    FileIndex[SlotOf(name.View(), hash)] =
        SlotTag(hash) | static_cast<std::uint32_t>(row);
  }
}

// Room in the index for one row more.
void MakeRoom() {
  if (static_cast<std::size_t>(Rows) + 1 <= RowsFor(FileIndex.size())) return;
  Rebuild(FileIndex.empty() ? kFirstSlots : FileIndex.size() * 2);
}

// Appends the line as row Rows + 1, the first with its Name or not.
void AppendRow(std::string_view line, bool first) {
  std::string_view name = ColumnSlice(line, 1, 12);
  std::string_view size = ColumnSlice(line, 13, 21);
  std::string_view date = ColumnSlice(line, 22, 31);
  std::size_t i = static_cast<std::size_t>(Rows);
  if (i % kBlockRows == 0)
    FileTable.push_back(std::make_unique_for_overwrite<PackedRow[]>(kBlockRows));
  // Made in its place: a row put together elsewhere byte by byte and then copied in
  // whole is read back before its bytes have all been stored.
  PackedRow& row = FileTable.back()[i % kBlockRows];
  if (!Pack(name, size, date, row)) {
    FileEntry entry;
    StoreText(entry.Name, name);
    StoreText(entry.Size, size);
    StoreText(entry.Date, date);
    std::uint32_t number = static_cast<std::uint32_t>(OtherRows.size());
    OtherRows.push_back(entry);
    row = PackedRow{};
    std::memcpy(row.Bytes + 1, &number, sizeof number);
  }
  FirstOfName.push_back(first);
  ++Rows;
}

// Adds the line, whose Name has hash, as the next row; unless only_first is false, only
// when no row has its Name yet. Whether it was added.
bool AddHashed(std::string_view line, bool only_first, std::uint64_t hash) {
  MakeRoom();
  std::string_view name = ColumnSlice(line, 1, 12);
  std::size_t slot = SlotOf(name, hash);
  bool first = FileIndex[slot] == 0;
  if (!first && only_first) return false;
  AppendRow(line, first);
  if (first) FileIndex[slot] = SlotTag(hash) | static_cast<std::uint32_t>(Rows);
  return true;
}

bool Add(std::string_view line, bool only_first) {
  return AddHashed(line, only_first, NameHash(ColumnSlice(line, 1, 12)));
}

// The queued line, if there is one, added now.
void AddQueued() {
  if (!AnyQueued) return;
  AnyQueued = false;
  AddHashed(QueuedLine.View(), true, QueuedHash);
}

}  // namespace

void ClearFileTable() {
  std::uint64_t seed[2];
  NewHashKey(seed);
  ClearFileTable(seed);
}

void ClearFileTable(const std::uint64_t (&seed)[2]) {
  FileTable.clear();
  FirstOfName.clear();
  Rows = 0;
  OtherRows.clear();
  DateCodes.clear();
  DatePages.clear();
  LastDatePlace = 0;
  FileIndex.clear();
  RowBits = 0;
  RowMask = 0;
  LastFoundRow = 0;
  AnyNameHashed = false;
  AnyQueued = false;
  Seed[0] = seed[0];
  Seed[1] = seed[1];
}

void FileIndexSeed(std::uint64_t (&seed)[2]) {
  seed[0] = Seed[0];
  seed[1] = Seed[1];
}

void ExpectFileEntries(std::int64_t rows) {
  AddQueued();
  if (rows <= 0 || Rows != 0) return;
  // A guess from a file's length is trusted up to some four million rows (20 MiB of
  // slots): a longer file of short lines must not take the memory of its length.
  if (rows > kMostExpectedRows) rows = kMostExpectedRows;
  std::size_t slots = static_cast<std::size_t>(rows) / 4 * 5 + 5;
  if (slots > FileIndex.size()) Rebuild(slots);
}

void AddFileEntry(std::string_view line) {
  AddQueued();
  Add(line, false);
}

bool AddFirstFileEntry(std::string_view line) {
  AddQueued();
  return Add(line, true);
}

void QueueFirstFileEntry(std::string_view line) {
  // The new line's slot is sent for before the held one is added. Its Name is hashed
  // here once, not through NameHash: no look-up comes between the lines of a load.
  std::uint64_t hash = KeyedHash(ColumnSlice(line, 1, 12), Seed);
  if (!FileIndex.empty()) __builtin_prefetch(&FileIndex[HomeSlot(hash)]);
  AddQueued();
  std::size_t kept = std::min(line.size(), sizeof QueuedLine.Chars);
  if (kept > 0) std::memcpy(QueuedLine.Chars, line.data(), kept);
  QueuedLine.Length = static_cast<std::uint8_t>(kept);
  QueuedHash = hash;
  AnyQueued = true;
}

std::int32_t EntryCount() {
  AddQueued();
  return Rows;
}

FileEntry FileRow(std::int32_t row) {
  AddQueued();
  const PackedRow& packed = Row(row);
  if (!IsPacked(packed)) return OtherRow(packed);
  FileEntry entry;
  NameOf(packed, entry.Name);
  StoreText(entry.Size, Field(static_cast<long long>(PackedSize(packed)), 9));
  std::uint32_t code = PackedDateCode(packed);
  std::uint32_t month = code / 10000 + 1, day = code / 100 % 100, year = code % 100;
  char date[10] = {' ',
                   ' ',
                   month < 10 ? ' ' : '1',
                   static_cast<char>('0' + month % 10),
                   '-',
                   static_cast<char>('0' + day / 10),
                   static_cast<char>('0' + day % 10),
                   '-',
                   static_cast<char>('0' + year / 10),
                   static_cast<char>('0' + year % 10)};
  StoreText(entry.Date, std::string_view(date, sizeof date));
  return entry;
}

bool DateIs(std::int32_t row, std::string_view date) {
  AddQueued();
  const PackedRow& packed = Row(row);
  if (!IsPacked(packed)) return TextEqual(OtherRow(packed).Date.View(), date);
  std::uint32_t code = 0;
  return DateCode(date, code) && code == PackedDateCode(packed);
}

bool SizeIs(std::int32_t row, std::string_view size) {
  AddQueued();
  const PackedRow& packed = Row(row);
  if (!IsPacked(packed)) return TextEqual(OtherRow(packed).Size.View(), size);
  std::uint32_t number = 0;
  return SizeNumber(size, number) && number == PackedSize(packed);
}

std::size_t HeldRows() {
  AddQueued();
  return static_cast<std::size_t>(Rows);
}

std::int32_t IndexedRow(std::string_view name) {
  AddQueued();
  if (LastFoundRow > 0 && LastFoundRow < Rows &&
      FirstOfName[static_cast<std::size_t>(LastFoundRow)] &&
      NameIs(Row(LastFoundRow + 1), name))
    return ++LastFoundRow;
  if (FileIndex.empty()) return 0;
  std::int32_t row =
      static_cast<std::int32_t>(FileIndex[SlotOf(name, NameHash(name))] & RowMask);
  if (row != 0) LastFoundRow = row;
  return row;
}

}  // namespace announcer
