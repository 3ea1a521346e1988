// The 8.3 names under which the listing shows host names.
//
// A host name that is a valid DOS 8.3 name once upper-cased is shown upper-cased. Every
// other name gets an alias made from the name alone: up to P letters and digits of the
// part before its last '.', upper-cased, then '~', then D characters (0-9, A-Z) of a
// 64-bit FNV-1a hash of the whole name; the extension is up to 3 letters and digits of
// the part after the last '.'. Level 0 has P=4, D=3 ("MYAR~K3F.GZ"), level 1 P=2, D=5,
// level 2 P=0, D=7. Names whose candidates are equal in one directory all move up one
// level together (a valid 8.3 name then gets its level 0 alias), until no two are equal;
// so a name keeps its short name unless another name in the directory collides with it.
// The position of the '~' fixes the level, so aliases of different levels never clash.
// Names still equal at level 2 keep it for the first in byte order; each other one takes
// the next free "~" + 7 characters of hash + 1, + 2, ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ShortName {
  std::string Name;      // 1 to 8 characters, never beginning with a blank or '.'
  std::string Ext;       // 0 to 3 characters
  bool Aliased = false;  // true when the listing must show the real name too
};

constexpr int kLevelOwnName = -1;
constexpr int kTopAliasLevel = 2;

// True when host_name, upper-cased, is a DOS 8.3 name: 1 to 8 name characters and
// optionally '.' and 1 to 3 extension characters, each an ASCII letter or digit or one
// of ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsDosName(std::string_view host_name);

// The 64-bit FNV-1a hash of the bytes of host_name; the same on every run and host.
std::uint64_t NameHash(std::string_view host_name);

// The short name of host_name at level (kLevelOwnName: the name itself upper-cased,
// which needs IsDosName; 0 to kTopAliasLevel: the alias forms described above).
ShortName ShortNameAt(std::string_view host_name, int level);

// The short names of all entries of one directory, one per host name in the same order;
// no two are equal. Never fails.
std::vector<ShortName> AssignShortNames(const std::vector<std::string>& host_names);
