// The entries of a directory being listed, packed one after the other in rows of their
// own length, so that a million of them take some 20 MB:
//
//   name length (1 byte), the name, then one number holding the size and five flags,
//   the modification time as the difference to the first row's, and for a name that is
//   no 8.3 name the 8 name characters of its alias (8 bytes).
//
// The numbers are written in 7-bit groups (the low first, the high bit marking that
// another follows), a signed one with its sign in the lowest bit. A row is found by its
// offset in the store (RowOffset); the entries' ages, which only the 8.3 pass needs,
// are kept beside the rows in the same way until it is done with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>
#include <vector>

namespace doscmd {

// When an entry came into its directory, in nanoseconds since 1970, as the file system
// tells it (the birth time where it keeps one); the smaller is the older.
using EntryAge = std::int64_t;

// Bytes that grow in place where the system can remap their pages (realloc), so that a
// large store is never copied and never held twice while it grows.
struct GrowingBytes {
  char* Data = nullptr;
  std::size_t Size = 0;
  std::size_t Capacity = 0;

  GrowingBytes() = default;
  GrowingBytes(const GrowingBytes&) = delete;
  GrowingBytes& operator=(const GrowingBytes&) = delete;
  ~GrowingBytes();
};

// Where a row begins in its store.
using RowOffset = std::uint32_t;

// The bytes from a row's name on that can always be read, however short the name and
// wherever the row lies: a pass over the names may take them in two words and mask what
// is past the name.
inline constexpr std::size_t kNameReadLength = 16;

struct EntryStore {
  GrowingBytes Rows;
  GrowingBytes Ages;  // one signed number a row: its age minus the first row's
  std::size_t Count = 0;
  std::time_t FirstMtime = 0;
  EntryAge FirstAge = 0;
};

// One row as it is read back.
struct EntryRow {
  std::string_view Name;
  bool IsDirectory = false;
  bool Renamed = false;        // the 8.3 pass gave it another short name than its first
  bool HasAlias = false;       // no 8.3 name: AliasName holds its alias's name characters
  bool Meeting = false;        // its first candidate is another row's too
  bool RenamedToNext = false;  // renamed, to its next candidate after its first
  long long Size = 0;
  std::time_t Mtime = 0;
  std::uint64_t AliasName = 0;  // as a word read from memory
  RowOffset Next = 0;           // the offset of the row after it
};

// Appends an entry (a name of 1 to 255 bytes); alias_name is kept when has_alias.
// A store holds at most 4 GiB of rows (some 150 million entries).
void AddEntry(EntryStore& store, std::string_view name, bool is_directory, long long size,
              std::time_t mtime, EntryAge age, bool has_alias, std::uint64_t alias_name);

// The row at offset, which must be where a row begins.
EntryRow RowAt(const EntryStore& store, RowOffset offset);

// The same without the size and the time (left 0), for a pass that looks at names only.
EntryRow RowNamesAt(const EntryStore& store, RowOffset offset);

// The name of the row at offset.
inline std::string_view NameAt(const EntryStore& store, RowOffset offset) {
  return {store.Rows.Data + offset + 1,
          static_cast<unsigned char>(store.Rows.Data[offset])};
}

// Marks the row at offset as renamed by the 8.3 pass.
void MarkRenamed(EntryStore& store, RowOffset offset);

// Marks the row at offset as renamed by the 8.3 pass to its next candidate.
void MarkRenamedToNext(EntryStore& store, RowOffset offset);

// Marks the row at offset as one whose first candidate another row has too.
void MarkMeeting(EntryStore& store, RowOffset offset);

// The age at place in the ages (0 is the first row's); place moves on to the next.
EntryAge AgeAt(const EntryStore& store, std::size_t& place);

// Lets go of the ages (their memory goes back to the system).
void DropAges(EntryStore& store);

// The offsets of all rows, in byte order of their names. Besides the result the work
// takes a count table (512 KiB) and 8 bytes a row for the largest group of names that
// share their first two bytes.
std::vector<RowOffset> RowsInNameOrder(const EntryStore& store);

}  // namespace doscmd
