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

// The entry that name resolves to for kind 'F' or 'I', or null. The empty
// name stands for F and the bare "$" for $F.
const Entry* find_entry(std::string_view name, int kind);

}  // namespace devhost::engine
