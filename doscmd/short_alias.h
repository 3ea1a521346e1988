// The 8.3 names under which the listing shows host names.
//
// A host name that is a valid DOS 8.3 name once upper-cased is shown upper-cased. Every
// other name gets an alias made from the name alone: '~' and 7 characters (0-9, A-Z) of
// NameHash(name, 0) in the 8 name columns, and up to 3 letters and digits of the part
// after the last '.', upper-cased, as the extension: "my-archive-2026.tar.gz" is
// "~6Y3ECOY.GZ". With 36^7 (about 7.8e10) values, a directory of 400 000 names holds on
// average one pair with equal aliases, so an alias does not depend on the directory's
// other contents. The exceptions, where two names would be listed alike, each change the
// name that came into the directory later, so that no arrival ever changes the name of
// an entry that was there before it:
//  - of names that fold to one 8.3 name ("README.TXT", then "readme.txt" beside it), the
//    older keeps it and the newer gets its alias;
//  - where a valid 8.3 name equals another name's alias, or two aliases are equal, the
//    older keeps the name and the newer takes the first alias of NameHash(name, 1),
//    NameHash(name, 2), ... that no older name holds.
// Older is the smaller EntryAge; entries of equal age go by host name in byte order.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_text.h"
#include "entry_store.h"

namespace doscmd {

struct ShortName {
  std::string Name;      // 1 to 8 characters, never beginning with a blank or '.'
  std::string Ext;       // 0 to 3 characters
  bool Aliased = false;  // true when the listing must show the real name too
};

// The same in 14 bytes, as a directory's worth of names is held.
struct PackedShortName {
  common::BoundedText<8> Name;
  common::BoundedText<3> Ext;
  bool Aliased = false;
};

// The ShortName that packed holds.
ShortName Unpacked(const PackedShortName& packed);

// True when host_name, upper-cased, is a DOS 8.3 name: 1 to 8 name characters and
// optionally '.' and 1 to 3 extension characters, each an ASCII letter or digit or one
// of ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsDosName(std::string_view host_name);

// The 64-bit FNV-1a hash of the bytes of host_name (for counter > 0 followed by a 0 byte
// and the counter in decimal), put through the MurmurHash3 finalizer so that every bit
// of every byte reaches every alias character; the same on every run and host.
std::uint64_t NameHash(std::string_view host_name, std::uint64_t counter);

// NameHash(host_names[i], 0) of count names into hashes[i], several names at once: the
// bytes of one name's hash wait for each other, those of several do not.
void NameHashes(const std::string_view* host_names, std::size_t count,
                std::uint64_t* hashes);

// The 8 name characters of the alias made from hash (a NameHash) as a word read from
// memory: '~' and the hash's lowest 7 digits in base 36 (0-9, A-Z), the lowest first.
// A store keeps it for each name that is no 8.3 name.
std::uint64_t AliasNameOf(std::uint64_t hash);

// host_name upper-cased as an 8.3 name, not aliased; needs IsDosName(host_name).
ShortName OwnShortName(std::string_view host_name);

// The alias of host_name made from NameHash(host_name, counter): counter 0 is the
// alias the name normally has, higher ones are its alternatives. Never fails.
ShortName AliasOf(std::string_view host_name, std::uint64_t counter);

// The short names of all entries of one directory, one per host name in the same order;
// no two are equal. ages holds each name's EntryAge, or is empty for names of one age.
// Never fails.
std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names,
                                        const std::vector<EntryAge>& ages = {});

// What the 8.3 pass gives a store's rows beyond their first candidates (a row's own 8.3
// name, or its alias): the rows it marked renamed (by offset) and their short
// names, and a slot table (index + 1) that finds a row's. Empty where no two first
// candidates are equal, and where every renamed row is marked renamed to its next
// candidate (which ShortNameOf makes again from its name).
struct GivenShortNames {
  std::vector<RowOffset> Rows;
  std::vector<PackedShortName> Names;
  std::vector<std::uint32_t> Slots;
};

// The short names of a store's entries as AssignShortNames gives them, by their age in
// the store (which it then lets go). Where no two first candidates are equal, which it
// finds with two bitmaps of a byte a row together, a keyed hash placing the names, and
// then 8 bytes for each name whose bit it shares, every row keeps its first candidate.
// Otherwise the names go, oldest first, through their candidates (the own 8.3 name, then
// the aliases) to the first that no older name holds; that takes a slot table of twice
// the rows (4 bytes a slot), the first candidates (14 bytes a row) and an order of the
// rows (8 bytes a row). Where many first candidates meet (more than one row in eight), as
// where names fold together, the rows go by groups of one first candidate instead (32
// bytes a row): the oldest of a group keeps it and the others, marked renamed to their
// next candidate, take that; where one of those names is another's too, the rows that
// take it go by age as above, with the rows they move on. Never fails.
GivenShortNames AssignStoreShortNames(EntryStore& store);

// The listing's columns 1-12 of a row whose short name is its own 8.3 name (no alias,
// not renamed): the name upper-cased and blank-padded to 8, a blank, the extension
// upper-cased and padded to 3; what ShortNameOf gives it, laid out. The row's name is
// read as kNameReadLength bytes, as a store lets it.
inline constexpr std::size_t kNameColumns = 12;
void PutOwnNameColumns(const EntryRow& row, char* columns);

// The same for a row whose short name is its alias (it has an alias name and is not
// renamed) or its next candidate (it is renamed to that, an alias too): the alias's 8
// name characters, a blank, the extension blank-padded to 3.
void PutAliasColumns(const EntryRow& row, char* columns);

// Fetches what ShortNameOf looks at for the row at offset ahead of it, where the pass
// renamed rows (they lie anywhere in its tables): FetchShortNameSlot first, and some
// rows later, when the slot is at hand, FetchShortName.
void FetchShortNameSlot(RowOffset offset, const GivenShortNames& given);
void FetchShortName(RowOffset offset, const GivenShortNames& given);

// The short name of the row at offset, as the 8.3 pass gave it.
PackedShortName ShortNameOf(const EntryRow& row, RowOffset offset,
                            const GivenShortNames& given);

}  // namespace doscmd
