#include "desktop/wallpaper.h"

#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <variant>

#include "desktop/literals.h"
#include "shared/text_split.h"

namespace zorella {
namespace {

// Nothing when a step worked; otherwise what is missing or what failed.
using Reason = std::optional<std::string>;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The last line of a tool's words that says something (where tools put
// the failure, after any warnings), on one line.
std::string LastLine(std::string_view text) {
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string candidate(text.substr(start, end - start));
    for (char& c : candidate) {
      if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    const std::size_t first = candidate.find_first_not_of(' ');
    if (first != std::string::npos) {
      line = candidate.substr(first, candidate.find_last_not_of(' ') - first + 1);
    }
    start = end + 1;
  }
  return line;
}

// What the request of one method holds.
struct Request {
  std::string path;  // absolute
  std::string uri;   // FileUri(path)
  PictureFacts facts;
  FillMode mode;
  const EnvironmentLookup& environment;
  ProcessRunner& runner;
};

std::string_view FormatName(PictureFileFormat format) {
  return format == PictureFileFormat::kPng ? "PNG" : "GIF";
}

Reason NotInstalled(const std::string& tool) { return tool + " is not installed"; }

// Runs one command; a failure is told in the tool's own first words.
Reason RunStep(ProcessRunner& runner, const std::vector<std::string>& argv,
               ProcessResult* result = nullptr) {
  ProcessResult local;
  ProcessResult& ran = result != nullptr ? *result : local;
  ran = runner.Run(argv);
  const std::string& tool = argv.front();
  if (!ran.started) return tool + " could not be started";
  if (ran.timed_out) return tool + " did not answer";
  if (ran.exit_code != 0) {
    std::string words = LastLine(ran.err);
    if (words.empty()) words = LastLine(ran.out);
    if (words.empty()) words = "exit status " + std::to_string(ran.exit_code);
    return tool + " failed: " + words;
  }
  return std::nullopt;
}

// The keys of a gsettings schema, or the reason there are none.
std::variant<std::vector<std::string>, std::string> SchemaKeys(ProcessRunner& runner,
                                                               const std::string& schema) {
  ProcessResult listed;
  if (RunStep(runner, {"gsettings", "list-keys", schema}, &listed)) {
    return "the gsettings schema " + schema + " is not installed";
  }
  std::vector<std::string> keys;
  for (const std::string_view key : Lines(listed.out)) keys.emplace_back(key);
  return keys;
}

// A background in gsettings: the picture keys, each set when the schema
// has it (the first must be there), and the fill in `picture-options`.
Reason SetThroughGsettings(const Request& request, const std::string& schema,
                           const std::vector<std::string>& picture_keys, const std::string& value) {
  if (!request.runner.Installed("gsettings")) return NotInstalled("gsettings");
  auto listed = SchemaKeys(request.runner, schema);
  if (const std::string* reason = std::get_if<std::string>(&listed)) return *reason;
  const auto& keys = std::get<std::vector<std::string>>(listed);
  const auto has = [&](const std::string& key) {
    for (const std::string& present : keys) {
      if (present == key) return true;
    }
    return false;
  };
  if (!has(picture_keys.front())) {
    return "the gsettings schema " + schema + " has no key " + picture_keys.front();
  }
  for (const std::string& key : picture_keys) {
    if (!has(key)) continue;
    if (Reason failed = RunStep(request.runner, {"gsettings", "set", schema, key, value})) {
      return failed;
    }
  }
  const std::string options = request.mode == FillMode::kTile ? "'wallpaper'" : "'zoom'";
  return RunStep(request.runner, {"gsettings", "set", schema, "picture-options", options});
}

// The script the Plasma shell runs: every desktop shows the picture with
// the image wallpaper. The picture comes in as a string literal only.
std::string PlasmaScript(const Request& request) {
  const int fill = request.mode == FillMode::kTile ? 3 : 2;  // Tile, PreserveAspectCrop
  return "var picture = " + *JsString(request.uri) +
         ";\n"
         "var all = desktops();\n"
         "for (var i = 0; i < all.length; i++) {\n"
         "  var desktop = all[i];\n"
         "  desktop.wallpaperPlugin = \"org.kde.image\";\n"
         "  desktop.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
         "  desktop.writeConfig(\"Image\", picture);\n"
         "  desktop.writeConfig(\"FillMode\", " +
         std::to_string(fill) +
         ");\n"
         "}\n";
}

Reason SetPlasma(const Request& request) {
  const std::string script = PlasmaScript(request);
  if (request.runner.Installed("dbus-send")) {
    return RunStep(request.runner,
                   {"dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell",
                    "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + script});
  }
  if (request.runner.Installed("gdbus")) {
    return RunStep(request.runner, {"gdbus", "call", "--session", "--dest", "org.kde.plasmashell",
                                    "--object-path", "/PlasmaShell", "--method",
                                    "org.kde.PlasmaShell.evaluateScript", *GVariantString(script)});
  }
  return "neither dbus-send nor gdbus is installed";
}

// One backdrop of xfdesktop: "/backdrop/screen0/monitorHDMI-1/workspace2".
struct Backdrop {
  std::string monitor;    // "/backdrop/screen0/monitorHDMI-1"
  std::string workspace;  // "workspace2"
};

// Splits "/backdrop/screenN/monitorM/workspaceK/..." into its monitor and
// workspace; nothing for any other property.
std::optional<Backdrop> BackdropOf(std::string_view property) {
  constexpr std::string_view kRoot = "/backdrop/screen";
  if (!property.starts_with(kRoot)) return std::nullopt;
  const std::size_t screen_end = property.find('/', kRoot.size());
  if (screen_end == std::string_view::npos) return std::nullopt;
  const std::size_t monitor_end = property.find('/', screen_end + 1);
  if (monitor_end == std::string_view::npos ||
      !property.substr(screen_end + 1).starts_with("monitor")) {
    return std::nullopt;
  }
  const std::size_t workspace_end = property.find('/', monitor_end + 1);
  const std::string_view workspace =
      property.substr(monitor_end + 1, workspace_end - monitor_end - 1);
  if (workspace_end == std::string_view::npos || !workspace.starts_with("workspace") ||
      workspace.size() == 9 ||
      workspace.substr(9).find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return Backdrop{std::string(property.substr(0, monitor_end)), std::string(workspace)};
}

// Every monitor's and workspace's backdrop of xfdesktop: the monitors and
// workspaces that the channel knows, and the workspaces that xfwm4 counts.
Reason SetXfce(const Request& request) {
  if (!request.runner.Installed("xfconf-query")) return NotInstalled("xfconf-query");
  if (!IsUtf8Text(request.path)) return "xfconf takes file names in UTF-8 only";
  ProcessResult listed;
  if (Reason failed =
          RunStep(request.runner, {"xfconf-query", "-c", "xfce4-desktop", "-l"}, &listed)) {
    return failed;
  }
  std::vector<std::string> monitors;
  std::vector<std::string> workspaces;
  const auto add = [](std::vector<std::string>& list, const std::string& item) {
    for (const std::string& present : list) {
      if (present == item) return;
    }
    list.push_back(item);
  };
  for (const std::string_view line : Lines(listed.out)) {
    if (const auto backdrop = BackdropOf(line)) {
      add(monitors, backdrop->monitor);
      add(workspaces, backdrop->workspace);
    }
  }
  if (monitors.empty()) return "xfce4-desktop lists no monitor under /backdrop";
  ProcessResult counted;
  if (!RunStep(request.runner, {"xfconf-query", "-c", "xfwm4", "-p", "/general/workspace_count"},
               &counted)) {
    const int count = std::atoi(counted.out.c_str());
    for (int k = 0; k < count && k < 1000; ++k) add(workspaces, "workspace" + std::to_string(k));
  }
  const std::string style = request.mode == FillMode::kTile ? "2" : "5";  // Tiled, Zoomed
  for (const std::string& monitor : monitors) {
    for (const std::string& workspace : workspaces) {
      const std::string backdrop = monitor + "/" + workspace;
      if (Reason failed = RunStep(request.runner,
                                  {"xfconf-query", "-c", "xfce4-desktop", "-p",
                                   backdrop + "/image-style", "-n", "-t", "int", "-s", style})) {
        return failed;
      }
      if (Reason failed = RunStep(request.runner, {"xfconf-query", "-c", "xfce4-desktop", "-p",
                                                   backdrop + "/last-image", "-n", "-t", "string",
                                                   "-s", request.path})) {
        return failed;
      }
    }
  }
  return std::nullopt;
}

// sway reads its command's words again (quotes, "$" variables, ";"
// between commands) and expands the file name like a shell word (with
// command substitution); only names of these characters, with blanks
// single, mean the same file after both readings.
bool SwayTakes(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = byte >= 0x80 || std::isalnum(byte) || c == '/' || c == '.' || c == '_' ||
                       c == '-' || c == '+' || c == '@' || c == '%' || c == '=' || c == ':' ||
                       c == ',' || (c == ' ' && (i + 1 == path.size() || path[i + 1] != ' '));
    if (!plain) return false;
  }
  return true;
}

// A name that sway reads as it stands for the picture at `path`: `path`
// itself, or a link to it in the user's runtime folder (the session's
// own, gone at logout), replaced at once. Nothing when neither works.
std::optional<std::string> SwayName(const Request& request) {
  if (SwayTakes(request.path)) return request.path;
  const std::optional<std::string> runtime = request.environment("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty() || runtime->front() != '/') return std::nullopt;
  const std::string link = *runtime + "/zorella-background" +
                           (request.facts.format == PictureFileFormat::kPng ? ".png" : ".gif");
  const std::string fresh = *runtime + "/.zorella-background-" + std::to_string(::getpid());
  if (!SwayTakes(link)) return std::nullopt;
  ::unlink(fresh.c_str());
  if (::symlink(request.path.c_str(), fresh.c_str()) != 0) return std::nullopt;
  if (::rename(fresh.c_str(), link.c_str()) != 0) {
    ::unlink(fresh.c_str());
    return std::nullopt;
  }
  return link;
}

Reason SetSway(const Request& request) {
  if (!request.runner.Installed("swaymsg")) return NotInstalled("swaymsg");
  const std::optional<std::string> name = SwayName(request);
  if (!name) {
    return "sway would not read the file name as it stands (it holds a quote, a double blank "
           "or a character of the shell), and XDG_RUNTIME_DIR has no room for a link to it";
  }
  const std::string mode = request.mode == FillMode::kTile ? "tile" : "fill";
  ProcessResult ran;
  Reason failed =
      RunStep(request.runner, {"swaymsg", "output * bg \"" + *name + "\" " + mode}, &ran);
  // swaymsg answers in JSON on standard output: {"success": false, "error": "..."}.
  constexpr std::string_view kError = "\"error\": \"";
  if (const std::size_t at = ran.out.find(kError); failed && at != std::string::npos) {
    const std::size_t from = at + kError.size();
    return "swaymsg failed: " + LastLine(ran.out.substr(from, ran.out.find('"', from) - from));
  }
  return failed;
}

Reason SetSwaybg(const Request& request) {
  if (!request.runner.Installed("swaybg")) return NotInstalled("swaybg");
  if (!request.environment("WAYLAND_DISPLAY")) return "WAYLAND_DISPLAY is not set for swaybg";
  const std::string mode = request.mode == FillMode::kTile ? "tile" : "fill";
  if (!request.runner.Start({"swaybg", "-o", "*", "-i", request.path, "-m", mode})) {
    return "swaybg could not be started";
  }
  return std::nullopt;
}

// hyprctl sends its words to hyprpaper as one line, and hyprpaper answers
// "ok" when it took the request.
Reason SetHyprpaper(const Request& request) {
  if (!request.runner.Installed("hyprctl")) return NotInstalled("hyprctl");
  if (request.path.find_first_of("\n\r") != std::string::npos) {
    return "hyprpaper takes no line break in a file name";
  }
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"hyprctl", "hyprpaper", "preload", request.path},
        std::vector<std::string>{"hyprctl", "hyprpaper", "wallpaper", "," + request.path}}) {
    ProcessResult ran;
    if (Reason failed = RunStep(request.runner, argv, &ran)) return failed;
    if (LastLine(ran.out) != "ok") return "hyprpaper refused the picture: " + LastLine(ran.out);
  }
  return std::nullopt;
}

Reason SetXwallpaper(const Request& request) {
  if (!request.runner.Installed("xwallpaper")) return NotInstalled("xwallpaper");
  return RunStep(
      request.runner,
      {"xwallpaper", request.mode == FillMode::kTile ? "--tile" : "--zoom", request.path});
}

Reason SetFeh(const Request& request) {
  if (!request.runner.Installed("feh")) return NotInstalled("feh");
  return RunStep(
      request.runner,
      {"feh", request.mode == FillMode::kTile ? "--bg-tile" : "--bg-fill", request.path});
}

Reason SetPortal(const Request& request) {
  if (!request.runner.Installed("gdbus")) return NotInstalled("gdbus");
  return RunStep(
      request.runner,
      {"gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop", "--object-path",
       "/org/freedesktop/portal/desktop", "--method",
       "org.freedesktop.portal.Wallpaper.SetWallpaperURI", "''", *GVariantString(request.uri),
       "{'show-preview': <false>, 'set-on': <'background'>}"});
}

// The formats each method's drawer reads: GIF through gdk-pixbuf, Qt or
// imlib2 everywhere but in hyprpaper and xwallpaper.
bool Shows(WallpaperMethod method, PictureFileFormat format) {
  if (format == PictureFileFormat::kPng) return true;
  return method != WallpaperMethod::kHyprpaper && method != WallpaperMethod::kXwallpaper;
}

Reason SetWith(WallpaperMethod method, const Request& request) {
  if (!Shows(method, request.facts.format)) {
    return std::string(MethodName(method)) + " cannot show " +
           std::string(FormatName(request.facts.format)) + " pictures";
  }
  switch (method) {
    case WallpaperMethod::kGnome:
      return SetThroughGsettings(request, "org.gnome.desktop.background",
                                 {"picture-uri", "picture-uri-dark"}, *GVariantString(request.uri));
    case WallpaperMethod::kCinnamon:
      return SetThroughGsettings(request, "org.cinnamon.desktop.background", {"picture-uri"},
                                 *GVariantString(request.uri));
    case WallpaperMethod::kMate: {
      const std::optional<std::string> path = GVariantString(request.path);
      if (!path) return "MATE takes file names in UTF-8 only";
      return SetThroughGsettings(request, "org.mate.background", {"picture-filename"}, *path);
    }
    case WallpaperMethod::kPlasma:
      return SetPlasma(request);
    case WallpaperMethod::kXfce:
      return SetXfce(request);
    case WallpaperMethod::kSway:
      return SetSway(request);
    case WallpaperMethod::kSwaybg:
      return SetSwaybg(request);
    case WallpaperMethod::kHyprpaper:
      return SetHyprpaper(request);
    case WallpaperMethod::kXwallpaper:
      return SetXwallpaper(request);
    case WallpaperMethod::kFeh:
      return SetFeh(request);
    case WallpaperMethod::kPortal:
      return SetPortal(request);
  }
  return "unknown method";
}

struct Named {
  WallpaperMethod method;
  std::string_view name;
};

constexpr std::array<Named, 11> kNames{{
    {WallpaperMethod::kGnome, "gnome"},
    {WallpaperMethod::kCinnamon, "cinnamon"},
    {WallpaperMethod::kMate, "mate"},
    {WallpaperMethod::kPlasma, "plasma"},
    {WallpaperMethod::kXfce, "xfce"},
    {WallpaperMethod::kSway, "sway"},
    {WallpaperMethod::kSwaybg, "swaybg"},
    {WallpaperMethod::kHyprpaper, "hyprpaper"},
    {WallpaperMethod::kXwallpaper, "xwallpaper"},
    {WallpaperMethod::kFeh, "feh"},
    {WallpaperMethod::kPortal, "portal"},
}};

std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

EnvironmentLookup ProcessEnvironmentLookup() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

DesktopSession DetectDesktop(const EnvironmentLookup& environment) {
  const auto set = [&](const std::string& name) -> std::optional<std::string> {
    std::optional<std::string> value = environment(name);
    if (value && value->empty()) value.reset();
    return value;
  };
  if (const auto listed = set("XDG_CURRENT_DESKTOP")) {
    struct Known {
      std::string_view entry;
      Desktop desktop;
      std::string_view name;
    };
    static constexpr Known kKnown[] = {
        {"gnome", Desktop::kGnome, "GNOME"},
        {"gnome-classic", Desktop::kGnome, "GNOME"},
        {"gnome-flashback", Desktop::kGnome, "GNOME"},
        {"budgie", Desktop::kBudgie, "Budgie"},
        {"unity", Desktop::kUnity, "Unity"},
        {"x-cinnamon", Desktop::kCinnamon, "Cinnamon"},
        {"cinnamon", Desktop::kCinnamon, "Cinnamon"},
        {"mate", Desktop::kMate, "MATE"},
        {"kde", Desktop::kPlasma, "KDE Plasma"},
        {"xfce", Desktop::kXfce, "XFCE"},
        {"sway", Desktop::kSway, "sway"},
        {"hyprland", Desktop::kHyprland, "Hyprland"},
    };
    for (const std::string_view part : Split(*listed, ':')) {
      const std::string entry = Lower(part);
      for (const Known& known : kKnown) {
        if (entry == known.entry) {
          return {known.desktop,
                  std::string(known.name) + " (XDG_CURRENT_DESKTOP=" + *listed + ")"};
        }
      }
    }
  }
  if (set("SWAYSOCK")) return {Desktop::kSway, "sway (SWAYSOCK)"};
  if (set("HYPRLAND_INSTANCE_SIGNATURE")) {
    return {Desktop::kHyprland, "Hyprland (HYPRLAND_INSTANCE_SIGNATURE)"};
  }
  if (const auto display = set("WAYLAND_DISPLAY")) {
    return {Desktop::kWayland, "a Wayland session (WAYLAND_DISPLAY=" + *display + ")"};
  }
  if (const auto display = set("DISPLAY")) {
    return {Desktop::kX11, "an X11 session (DISPLAY=" + *display + ")"};
  }
  return {Desktop::kNone, "no desktop session"};
}

const std::vector<WallpaperMethod>& AllWallpaperMethods() {
  static const std::vector<WallpaperMethod> all = [] {
    std::vector<WallpaperMethod> methods;
    for (const Named& named : kNames) methods.push_back(named.method);
    return methods;
  }();
  return all;
}

std::string_view MethodName(WallpaperMethod method) {
  for (const Named& named : kNames) {
    if (named.method == method) return named.name;
  }
  return "?";
}

std::optional<WallpaperMethod> MethodNamed(std::string_view name) {
  for (const Named& named : kNames) {
    if (named.name == name) return named.method;
  }
  return std::nullopt;
}

std::vector<WallpaperMethod> MethodsFor(Desktop desktop) {
  using M = WallpaperMethod;
  switch (desktop) {
    case Desktop::kGnome:
    case Desktop::kBudgie:
    case Desktop::kUnity:
      return {M::kGnome, M::kPortal};
    case Desktop::kCinnamon:
      return {M::kCinnamon};
    case Desktop::kMate:
      return {M::kMate};
    case Desktop::kPlasma:
      return {M::kPlasma, M::kPortal};
    case Desktop::kXfce:
      return {M::kXfce};
    case Desktop::kSway:
      return {M::kSway, M::kSwaybg};
    case Desktop::kHyprland:
      return {M::kHyprpaper, M::kSwaybg};
    case Desktop::kWayland:
      return {M::kSwaybg, M::kPortal};
    case Desktop::kX11:
      return {M::kXwallpaper, M::kFeh};
    case Desktop::kNone:
      break;
  }
  return {};
}

PictureFacts ReadPictureFacts(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char head[24] = {};
  file.read(reinterpret_cast<char*>(head), sizeof head);
  const std::streamsize got = file.gcount();
  PictureFacts facts;
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got >= 10 && head[0] == 'G' && head[1] == 'I' && head[2] == 'F' && head[3] == '8') {
    facts.format = PictureFileFormat::kGif;
    facts.width = head[6] | (head[7] << 8);  // the logical screen, little-endian
    facts.height = head[8] | (head[9] << 8);
  } else if (got >= 24 && std::equal(kPng, kPng + 8, head)) {
    facts.format = PictureFileFormat::kPng;
    facts.width = static_cast<int>(BigEndian32(head + 16));  // IHDR, big-endian
    facts.height = static_cast<int>(BigEndian32(head + 20));
  }
  return facts;
}

FillMode FillModeFor(const PictureFacts& facts) {
  return facts.width == facts.height ? FillMode::kTile : FillMode::kFill;
}

WallpaperOutcome SetWallpaper(const std::string& path, std::optional<WallpaperMethod> forced,
                              const EnvironmentLookup& environment, ProcessRunner& runner) {
  WallpaperOutcome outcome;
  outcome.session = DetectDesktop(environment);
  const std::string found = outcome.session.description + " found";
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
  if (error) {
    outcome.problem = found + ", but the picture's folder cannot be named: " + error.message();
    return outcome;
  }
  const PictureFacts facts = ReadPictureFacts(absolute);
  if (facts.format == PictureFileFormat::kUnknown) {
    outcome.problem = found + ", but \"" + path + "\" is not a GIF or PNG picture that can be read";
    return outcome;
  }
  const Request request{.path = absolute,
                        .uri = FileUri(absolute),
                        .facts = facts,
                        .mode = FillModeFor(facts),
                        .environment = environment,
                        .runner = runner};
  const std::vector<WallpaperMethod> methods =
      forced ? std::vector<WallpaperMethod>{*forced} : MethodsFor(outcome.session.desktop);
  std::string reasons;
  for (const WallpaperMethod method : methods) {
    const Reason failed = SetWith(method, request);
    if (!failed) {
      outcome.set = true;
      outcome.method = method;
      return outcome;
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += *failed;
  }
  if (methods.empty()) {
    outcome.problem = found +
                      " (XDG_CURRENT_DESKTOP, SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE, "
                      "WAYLAND_DISPLAY and DISPLAY are all unset)";
  } else {
    const bool none = outcome.session.desktop == Desktop::kNone;
    outcome.problem = found + (none ? ", and " : ", but ") + reasons;
  }
  return outcome;
}

}  // namespace zorella
