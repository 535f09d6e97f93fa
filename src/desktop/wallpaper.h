#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/process_runner.h"

namespace zorella {

// The value of an environment variable, or nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment (getenv).
EnvironmentLookup ProcessEnvironmentLookup();

// The kinds of desktop session that set their background each in their own way.
enum class Desktop {
  kNone,  // no session found at all
  kGnome,
  kBudgie,
  kUnity,
  kCinnamon,
  kMate,
  kPlasma,
  kXfce,
  kSway,
  kHyprland,
  kWayland,  // another Wayland compositor (wlroots' layer shell assumed)
  kX11,      // another X11 window manager
};

// The session found and what told us, for messages: "XFCE
// (XDG_CURRENT_DESKTOP=XFCE)", "an X11 session (DISPLAY=:0)", "no desktop
// session".
struct DesktopSession {
  Desktop desktop = Desktop::kNone;
  std::string description;
};

// The first entry of XDG_CURRENT_DESKTOP (a colon-separated list, any
// letter case) that names a desktop of Desktop; else, in this order, the
// session's own sockets: SWAYSOCK (sway), HYPRLAND_INSTANCE_SIGNATURE
// (Hyprland), WAYLAND_DISPLAY (another Wayland compositor), DISPLAY
// (another X11 window manager). Empty values count as unset.
DesktopSession DetectDesktop(const EnvironmentLookup& environment);

// One way of setting the background, each named for --set-wallpaper=METHOD.
enum class WallpaperMethod {
  kGnome,       // gsettings org.gnome.desktop.background (GNOME, Budgie, Unity)
  kCinnamon,    // gsettings org.cinnamon.desktop.background
  kMate,        // gsettings org.mate.background
  kPlasma,      // the Plasma shell's evaluateScript over D-Bus
  kXfce,        // xfconf-query, channel xfce4-desktop
  kSway,        // swaymsg output * bg (a name sway misreads through a link)
  kSwaybg,      // swaybg, left running
  kHyprpaper,   // hyprctl hyprpaper
  kXwallpaper,  // xwallpaper on the X root window
  kFeh,         // feh --bg-*
  kPortal,      // the freedesktop Wallpaper portal through gdbus
};

// Every method, in the order of the names below.
const std::vector<WallpaperMethod>& AllWallpaperMethods();
// "gnome", "cinnamon", "mate", "plasma", "xfce", "sway", "swaybg",
// "hyprpaper", "xwallpaper", "feh", "portal".
std::string_view MethodName(WallpaperMethod method);
std::optional<WallpaperMethod> MethodNamed(std::string_view name);

// The methods tried for a desktop, best first (none for Desktop::kNone).
std::vector<WallpaperMethod> MethodsFor(Desktop desktop);

// The file formats a picture may be in, told by its first bytes.
enum class PictureFileFormat { kUnknown, kGif, kPng };

// A picture's format and size, from its header.
struct PictureFacts {
  PictureFileFormat format = PictureFileFormat::kUnknown;
  int width = 0;
  int height = 0;
};

// Reads the header of the file at `path`; kUnknown when it cannot be read
// or is neither a GIF nor a PNG.
PictureFacts ReadPictureFacts(const std::string& path);

// How the picture covers the screen: a square picture (ours tile without a
// seam) is repeated; any other (one made for the screen's sides) is scaled
// to cover the whole screen, cropped where the sides differ.
enum class FillMode { kTile, kFill };
FillMode FillModeFor(const PictureFacts& facts);

// What setting the background came to.
struct WallpaperOutcome {
  bool set = false;
  std::optional<WallpaperMethod> method;  // the one that set it
  DesktopSession session;
  // When not set: one line saying which session was found and, for each
  // method tried, what is missing or what failed, such as "an X11 session
  // (DISPLAY=:0) found, but xwallpaper cannot show GIF pictures, and feh is
  // not installed".
  std::string problem;
};

// Makes the picture at `path` the background of the running desktop
// session: with `forced`, that method only; otherwise the methods of the
// session DetectDesktop finds, in order, up to the first that works. Every
// command runs through `runner` with an argument vector; a method that
// cannot show the picture's format is not given the file. The path is made
// absolute first (the desktop does not share our working folder). Changes
// nothing but the desktop's background settings.
WallpaperOutcome SetWallpaper(const std::string& path, std::optional<WallpaperMethod> forced,
                              const EnvironmentLookup& environment, ProcessRunner& runner);

}  // namespace zorella
