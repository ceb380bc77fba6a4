// The catalog of formats and informats: names, attributes and the routine
// that carries out each one's conversions.
#pragma once

#include <span>
#include <string_view>

#include "host/records.h"

namespace devhost::engine {

// Which conversion service an entry answers.
enum class Service : unsigned char { kPutChar, kPutNum, kReadChar, kReadNum };

using Convert = int (*)(XFREQ& req, const XFINFO& info);

struct Entry {
  std::string_view name;
  char kind;  // 'F' for a format, 'I' for an informat
  Service service;
  XFINFO info;
  Convert convert;
};

std::span<const Entry> catalog();

// The name an entry is listed under: the empty name stands for F and the
// bare "$" for $F.
constexpr std::string_view listed_name(std::string_view name) {
  if (name.empty()) return "F";
  if (name == "$") return "$F";
  return name;
}

// Whether entry is the one that a listed name resolves to for kind 'F' or
// 'I'. No two entries of one kind share a name.
constexpr bool answers(const Entry& entry, std::string_view listed, int kind) {
  return entry.kind == kind && entry.name == listed;
}

// The entry that name resolves to for kind 'F' or 'I', or null.
const Entry* find_entry(std::string_view name, int kind);

}  // namespace devhost::engine
