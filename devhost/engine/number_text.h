// Numbers written as fixed-point or scientific text within a width. Each
// routine writes into buf (at least kNumberTextMax bytes) and returns the
// length, or -1 when the number does not fit. Rounding is to nearest on the
// exact binary value, and a value exactly halfway rounds away from zero
// (2.5 to 3, 0.125 to 0.13; 2.675 lies below 2.675 and goes to 2.67). A
// result whose digits are all zero carries no minus sign.
#pragma once

namespace devhost::engine {

inline constexpr int kNumberTextMax = 128;

// |v| with exactly d decimals (0 to 31), at most w (up to 32) characters.
int fixed_text(double v, int d, int w, char* buf);

// fixed_text's text of v with d decimals (0 to 31) right-aligned in the w
// bytes at out, behind blanks, when v is finite and rounds through an
// integer below 2^52 (d at most 22) and the text fits; false, and nothing
// written, otherwise.
bool fixed_field(double v, int d, int w, char* out);

// v as D.ddd...E+XX in at most w characters, with as many decimals as fit,
// or want of them when want is above 0 and they fit. With reserve_sign a
// positive number leaves one character free, so that positive and negative
// numbers show the same digits.
int sci_text(double v, int w, int want, bool reserve_sign, char* buf);

}  // namespace devhost::engine
