#pragma once

#include <string_view>

namespace zorella {

// The program's name and its maker's contact values. Defined once: the
// comment block of every picture, the About screen's contact labels and the
// preview page all take them from here. The developer is a neutral
// placeholder, not a real person; the addresses are on the reserved
// example.org domain.
inline constexpr std::string_view kProgramName = "Zorella-1";
inline constexpr std::string_view kDeveloperName = "Ivan Ivanovich Ivanov";
inline constexpr std::string_view kDeveloperTown = "Zorinsk";
inline constexpr std::string_view kYear = "2026";
inline constexpr std::string_view kWebAddress = "http://www.example.org/zorella/";
inline constexpr std::string_view kMailAddress = "zorella@example.org";

}  // namespace zorella
