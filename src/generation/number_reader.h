#pragma once

#include <optional>
#include <string_view>

namespace zorella {

// Reads the number that `text` starts with, the way the window's number
// fields are read:
//   - blanks (space, tab, line feed) before and inside the number are
//     ignored ("1 2 . 5" reads 12.5);
//   - an optional sign '+' or '-', then decimal digits, an optional '.'
//     with more digits, and an optional exponent 'E' or 'e' with an optional
//     sign and digits; reading stops at the first other character
//     ("2.9x" reads 2.9, "1e" reads 1);
//   - a text starting with "&H" or "&O" (either case) is a hexadecimal or
//     octal whole number ("&H1F" reads 31, "&O17" reads 15);
//   - a text that does not start with a number reads as 0.
// Values too large for a double read as +infinity or -infinity, values too
// small as 0 (of the same sign); the result is never NaN.
//
// Never reads outside `text`; any bytes, including NULs and invalid UTF-8,
// are accepted. Independent of the process locale. Thread-safe.
double ReadNumber(std::string_view text);

// The same reading, telling a text that starts with no number (empty, letters,
// a lone sign or point, "&" without "H" or "O" and a digit of its base) apart
// from one that reads as 0: none for the former.
std::optional<double> ReadLeadingNumber(std::string_view text);

}  // namespace zorella
