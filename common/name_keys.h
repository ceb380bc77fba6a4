// Character format names are told apart by the seven bytes after the "$" of
// the blank-padded name buffer; nothing after position 7 takes part.
#pragma once

#include <cstdint>
#include <cstring>

inline constexpr int kNameLen = 43;
inline constexpr int kKeyLen = 7;

// "$" and the key as the little-endian word of the name's first eight bytes.
constexpr uint64_t dollar_key(const char (&key)[kKeyLen + 1]) {
  uint64_t word = '$';
  for (int i = 0; i < kKeyLen; ++i)
    word |= uint64_t{static_cast<unsigned char>(key[i])} << (8 * (i + 1));
  return word;
}

// The name's first eight bytes, to compare with dollar_key words.
inline uint64_t name_head(const char* name) {
  uint64_t head;
  memcpy(&head, name, sizeof head);
  return head;
}

inline bool name_is(const char* name, const char (&key)[kKeyLen + 1]) {
  return name_head(name) == dollar_key(key);
}

// Names whose width may stay unset: it follows from the value.
inline bool is_value_width_name(const char* name) {
  return name_is(name, "F      ") || name_is(name, "CHAR   ") || name_is(name, "HEX    ") ||
         name_is(name, "OCTAL  ") || name_is(name, "BINARY ") || name_is(name, "BASE64X");
}
