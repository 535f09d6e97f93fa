#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorella {

// The texts that carry a file's path into another program's language. Each
// gives a literal that means exactly the text it was made from, whatever its
// characters, or nothing where the language cannot hold that text.

// "file://" and the absolute `path` with every byte but the unreserved
// characters (letters, digits, "-._~") and "/" percent-encoded (%XX,
// capitals), as GLib's g_filename_from_uri reads it back byte for byte.
// REQUIRES: path starts with '/'.
std::string FileUri(std::string_view path);

// True when `text` is well-formed UTF-8.
bool IsUtf8Text(std::string_view text);

// A GVariant text-format string literal ('...') holding `text`: quotes and
// backslashes escaped, control characters as \uXXXX. Nothing when `text` is
// not UTF-8 (a GVariant string must be).
std::optional<std::string> GVariantString(std::string_view text);

// A JavaScript string literal ("...") holding `text`, in ASCII only: quotes
// and backslashes escaped, every other character below U+0020 or above
// U+007E (line and paragraph separators included) as \uXXXX, those above
// U+FFFF as their two surrogates. Nothing when `text` is not UTF-8.
std::optional<std::string> JsString(std::string_view text);

}  // namespace zorella
