#include "generation/number_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace zorella {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Walks a text, skipping blanks wherever they are.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) { SkipBlanks(); }

  bool AtEnd() const { return position_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  void Advance() {
    ++position_;
    SkipBlanks();
  }
  std::size_t position() const { return position_; }
  void Restore(std::size_t position) { position_ = position; }

 private:
  void SkipBlanks() {
    while (position_ < text_.size() && IsBlank(text_[position_])) ++position_;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// None when no digit of `base` comes first.
std::optional<double> ReadWhole(Cursor& cursor, int base) {
  if (DigitValue(cursor.Peek()) >= base) return std::nullopt;
  double value = 0;
  while (DigitValue(cursor.Peek()) < base) {
    value = value * base + DigitValue(cursor.Peek());
    cursor.Advance();
  }
  return value;
}

}  // namespace

double ReadNumber(std::string_view text) { return ReadLeadingNumber(text).value_or(0); }

std::optional<double> ReadLeadingNumber(std::string_view text) {
  Cursor cursor(text);
  if (cursor.Peek() == '&') {
    cursor.Advance();
    const char kind = cursor.Peek();
    if (kind == 'H' || kind == 'h') {
      cursor.Advance();
      return ReadWhole(cursor, 16);
    }
    if (kind == 'O' || kind == 'o') {
      cursor.Advance();
      return ReadWhole(cursor, 8);
    }
    return std::nullopt;
  }

  // The number without its blanks, in the form std::from_chars reads.
  std::string number;
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }
  // Decimal exponent of the first significant digit, to tell an overflow
  // from an underflow: the value lies in [10^magnitude, 10^(magnitude+1)).
  std::int64_t magnitude = 0;
  bool significant = false;
  std::int64_t integer_digits = 0;
  bool any_digit = false;
  number += '0';
  while (IsDigit(cursor.Peek())) {
    const char digit = cursor.Peek();
    if (digit != '0' && !significant) significant = true;
    if (significant) {
      number += digit;
      ++integer_digits;
    }
    any_digit = true;
    cursor.Advance();
  }
  magnitude = integer_digits - 1;
  if (cursor.Peek() == '.') {
    cursor.Advance();
    if (IsDigit(cursor.Peek())) number += '.';
    std::int64_t zeros = 0;
    while (IsDigit(cursor.Peek())) {
      const char digit = cursor.Peek();
      if (!significant) {
        if (digit == '0') {
          ++zeros;
        } else {
          significant = true;
          magnitude = -zeros - 1;
        }
      }
      number += digit;
      any_digit = true;
      cursor.Advance();
    }
  }
  if (!any_digit) return std::nullopt;
  if (!significant) return negative ? -0.0 : 0.0;

  // Exponent: only taken when digits follow the 'E' and its sign.
  std::int64_t exponent = 0;
  if (cursor.Peek() == 'E' || cursor.Peek() == 'e') {
    const std::size_t mark = cursor.position();
    cursor.Advance();
    bool exponent_negative = false;
    if (cursor.Peek() == '+' || cursor.Peek() == '-') {
      exponent_negative = cursor.Peek() == '-';
      cursor.Advance();
    }
    if (IsDigit(cursor.Peek())) {
      constexpr std::int64_t kCap = std::int64_t{1} << 40;  // far beyond any double
      while (IsDigit(cursor.Peek())) {
        if (exponent < kCap) exponent = exponent * 10 + (cursor.Peek() - '0');
        cursor.Advance();
      }
      if (exponent_negative) exponent = -exponent;
    } else {
      cursor.Restore(mark);
    }
  }

  const std::int64_t scale = magnitude + exponent;
  double value = 0;
  if (scale > 400) {
    value = std::numeric_limits<double>::infinity();
  } else if (scale < -400) {
    value = 0;
  } else {
    number += 'e';
    number += std::to_string(exponent);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error == std::errc::result_out_of_range) {
      value = scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
      value = 0;
    }
  }
  return negative ? -value : value;
}

}  // namespace zorella
