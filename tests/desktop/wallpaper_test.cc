// The desktop's background: the session found from the environment, and
// what each method asks of the desktop's tools (through a scripted runner;
// the tools themselves are met in desktop_tools_test.py), the literals the
// paths travel in (read back by a JavaScript engine), and the real runner.

#include "desktop/wallpaper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "desktop/literals.h"
#include "desktop/process_runner.h"
#include "support/child_process.h"
#include "support/process_runner_double.h"
#include "support/temp_folder.h"

namespace zorella {
namespace {

using test_support::Answering;
using test_support::ScriptedProcessRunner;
using test_support::TempFolder;
using Argv = std::vector<std::string>;

EnvironmentLookup Environment(std::map<std::string, std::string> variables) {
  return [variables](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

struct DetectionCase {
  std::map<std::string, std::string> environment;
  Desktop desktop;
  std::string description;
};

TEST(DesktopDetection, FirstKnownEntryOfTheListThenTheSessionsSockets) {
  const std::vector<DetectionCase> cases = {
      {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}},
       Desktop::kGnome,
       "GNOME (XDG_CURRENT_DESKTOP=ubuntu:GNOME)"},
      {{{"XDG_CURRENT_DESKTOP", "Budgie:GNOME"}},
       Desktop::kBudgie,
       "Budgie (XDG_CURRENT_DESKTOP=Budgie:GNOME)"},
      {{{"XDG_CURRENT_DESKTOP", "Unity:Unity7:ubuntu"}},
       Desktop::kUnity,
       "Unity (XDG_CURRENT_DESKTOP=Unity:Unity7:ubuntu)"},
      {{{"XDG_CURRENT_DESKTOP", "X-Cinnamon"}},
       Desktop::kCinnamon,
       "Cinnamon (XDG_CURRENT_DESKTOP=X-Cinnamon)"},
      {{{"XDG_CURRENT_DESKTOP", "mate"}}, Desktop::kMate, "MATE (XDG_CURRENT_DESKTOP=mate)"},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"WAYLAND_DISPLAY", "wayland-0"}},
       Desktop::kPlasma,
       "KDE Plasma (XDG_CURRENT_DESKTOP=KDE)"},
      {{{"XDG_CURRENT_DESKTOP", "XFCE"}}, Desktop::kXfce, "XFCE (XDG_CURRENT_DESKTOP=XFCE)"},
      {{{"XDG_CURRENT_DESKTOP", "SWAY"}}, Desktop::kSway, "sway (XDG_CURRENT_DESKTOP=SWAY)"},
      {{{"XDG_CURRENT_DESKTOP", "Hyprland"}},
       Desktop::kHyprland,
       "Hyprland (XDG_CURRENT_DESKTOP=Hyprland)"},
      // Entries of no known desktop, and empty values, leave it to the sockets.
      {{{"XDG_CURRENT_DESKTOP", "LXQt:"}, {"SWAYSOCK", "/run/sway.sock"}, {"DISPLAY", ":0"}},
       Desktop::kSway,
       "sway (SWAYSOCK)"},
      {{{"XDG_CURRENT_DESKTOP", ""},
        {"HYPRLAND_INSTANCE_SIGNATURE", "abc"},
        {"WAYLAND_DISPLAY", "wayland-1"}},
       Desktop::kHyprland,
       "Hyprland (HYPRLAND_INSTANCE_SIGNATURE)"},
      {{{"SWAYSOCK", ""}, {"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}},
       Desktop::kWayland,
       "a Wayland session (WAYLAND_DISPLAY=wayland-1)"},
      {{{"DISPLAY", ":7"}}, Desktop::kX11, "an X11 session (DISPLAY=:7)"},
      {{{"XDG_CURRENT_DESKTOP", "i3"}}, Desktop::kNone, "no desktop session"},
      {{}, Desktop::kNone, "no desktop session"},
  };
  for (const DetectionCase& test : cases) {
    const DesktopSession session = DetectDesktop(Environment(test.environment));
    EXPECT_EQ(session.desktop, test.desktop) << test.description;
    EXPECT_EQ(session.description, test.description);
  }
}

TEST(WallpaperMethods, EachNameNamesItsMethod) {
  for (const WallpaperMethod method : AllWallpaperMethods()) {
    EXPECT_EQ(MethodNamed(MethodName(method)), method) << MethodName(method);
  }
  EXPECT_EQ(MethodNamed("GNOME"), std::nullopt);
  EXPECT_EQ(MethodNamed(""), std::nullopt);
  EXPECT_TRUE(MethodsFor(Desktop::kNone).empty());
}

// A picture file of `format` with the given sides: its header is all a
// method reads.
std::string PictureHeader(PictureFileFormat format, int width, int height) {
  std::string bytes;
  if (format == PictureFileFormat::kGif) {
    bytes = "GIF89a";
    bytes += {static_cast<char>(width & 255), static_cast<char>(width >> 8),
              static_cast<char>(height & 255), static_cast<char>(height >> 8)};
    bytes += std::string(20, '\0');
  } else {
    bytes = "\x89PNG\r\n\x1a\n";
    bytes += std::string("\0\0\0\x0dIHDR", 8);
    for (const int side : {width, height}) {
      for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((side >> shift) & 255);
    }
    bytes += std::string(10, '\0');
  }
  return bytes;
}

TEST(PictureFacts, FormatAndSidesFromTheHeader) {
  TempFolder folder;
  folder.MakeFile("a.gif", PictureHeader(PictureFileFormat::kGif, 1920, 1080));
  folder.MakeFile("b.png", PictureHeader(PictureFileFormat::kPng, 300, 300));
  folder.MakeFile("c.gif", "GIF8");
  folder.MakeFile("d.txt", "text, not a picture at all");
  const PictureFacts gif = ReadPictureFacts(folder.file("a.gif"));
  EXPECT_EQ(gif.format, PictureFileFormat::kGif);
  EXPECT_EQ(gif.width, 1920);
  EXPECT_EQ(gif.height, 1080);
  EXPECT_EQ(FillModeFor(gif), FillMode::kFill);
  const PictureFacts png = ReadPictureFacts(folder.file("b.png"));
  EXPECT_EQ(png.format, PictureFileFormat::kPng);
  EXPECT_EQ(png.width, 300);
  EXPECT_EQ(FillModeFor(png), FillMode::kTile);
  EXPECT_EQ(ReadPictureFacts(folder.file("c.gif")).format, PictureFileFormat::kUnknown);
  EXPECT_EQ(ReadPictureFacts(folder.file("d.txt")).format, PictureFileFormat::kUnknown);
  EXPECT_EQ(ReadPictureFacts(folder.file("missing")).format, PictureFileFormat::kUnknown);
}

// A scratch folder with one picture, set as the background through a
// scripted runner.
class SetWallpaperTest : public ::testing::Test {
 protected:
  std::string Picture(const std::string& name, PictureFileFormat format, int width, int height) {
    folder_.MakeFile(name, PictureHeader(format, width, height));
    return folder_.file(name);
  }
  WallpaperOutcome Set(const std::string& path, std::map<std::string, std::string> environment,
                       std::optional<WallpaperMethod> forced = std::nullopt) {
    return SetWallpaper(path, forced, Environment(std::move(environment)), runner_);
  }

  TempFolder folder_;
  ScriptedProcessRunner runner_;
};

TEST_F(SetWallpaperTest, GnomeSetsBothPictureKeysAsFileUrisAndTheFill) {
  const std::string path = Picture("a b.gif", PictureFileFormat::kGif, 1920, 1080);
  const std::string uri = "'" + FileUri(path) + "'";
  runner_.installed = {"gsettings"};
  runner_.answers["gsettings"] = [](const Argv& argv) {
    return ProcessResult{.started = true,
                         .exit_code = 0,
                         .out = argv[1] == "list-keys" ? "picture-options\npicture-uri\n"
                                                         "picture-uri-dark\nshow-desktop-icons\n"
                                                       : ""};
  };
  const WallpaperOutcome outcome = Set(path, {{"XDG_CURRENT_DESKTOP", "GNOME"}});
  EXPECT_TRUE(outcome.set) << outcome.problem;
  EXPECT_EQ(outcome.method, WallpaperMethod::kGnome);
  const std::string schema = "org.gnome.desktop.background";
  EXPECT_EQ(runner_.runs,
            (std::vector<Argv>{{"gsettings", "list-keys", schema},
                               {"gsettings", "set", schema, "picture-uri", uri},
                               {"gsettings", "set", schema, "picture-uri-dark", uri},
                               {"gsettings", "set", schema, "picture-options", "'zoom'"}}));
}

TEST_F(SetWallpaperTest, XfceSetsEveryMonitorAndWorkspaceCreatingWhatIsMissing) {
  const std::string path = Picture("p.gif", PictureFileFormat::kGif, 200, 200);
  runner_.installed = {"xfconf-query"};
  runner_.answers["xfconf-query"] = [](const Argv& argv) {
    ProcessResult result{.started = true, .exit_code = 0};
    if (argv[2] == "xfce4-desktop" && argv[3] == "-l") {
      result.out =
          "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
          "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
          "/backdrop/screen0/monitoreDP-1/workspace1/color-style\n"
          "/backdrop/screen0/monitoreDP-1/workspaceX/last-image\n"
          "/desktop-icons/style\n";
    } else if (argv[2] == "xfwm4") {
      result.out = "3\n";
    }
    return result;
  };
  const WallpaperOutcome outcome = Set(path, {{"XDG_CURRENT_DESKTOP", "XFCE"}});
  EXPECT_TRUE(outcome.set) << outcome.problem;
  std::vector<Argv> expected{{"xfconf-query", "-c", "xfce4-desktop", "-l"},
                             {"xfconf-query", "-c", "xfwm4", "-p", "/general/workspace_count"}};
  for (const std::string monitor : {"monitorHDMI-1", "monitoreDP-1"}) {
    for (const std::string workspace : {"workspace0", "workspace1", "workspace2"}) {
      const std::string backdrop = "/backdrop/screen0/" + monitor + "/" + workspace;
      expected.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", backdrop + "/image-style",
                          "-n", "-t", "int", "-s", "2"});
      expected.push_back({"xfconf-query", "-c", "xfce4-desktop", "-p", backdrop + "/last-image",
                          "-n", "-t", "string", "-s", path});
    }
  }
  EXPECT_EQ(runner_.runs, expected);
}

TEST_F(SetWallpaperTest, SwayReadsPlainNamesAndALinkForTheOthers) {
  runner_.installed = {"swaymsg", "swaybg"};
  const std::string plain = Picture("Фон 1,2.gif", PictureFileFormat::kGif, 300, 200);
  EXPECT_TRUE(Set(plain, {{"SWAYSOCK", "/run/s"}, {"WAYLAND_DISPLAY", "wayland-1"}}).set);
  EXPECT_EQ(runner_.runs, (std::vector<Argv>{{"swaymsg", "output * bg \"" + plain + "\" fill"}}));

  TempFolder runtime;
  const std::string link = runtime.file("zorella-background.gif");
  for (const std::string name : {"a\"b.gif", "$HOME.gif", "$(id).gif", "a;b.gif", "a\\b.gif",
                                 "a  b.gif", "`id`.gif", "a'b.gif", "a\nb.gif"}) {
    runner_.runs.clear();
    const std::string hostile = Picture(name, PictureFileFormat::kGif, 64, 64);
    const WallpaperOutcome outcome = Set(hostile, {{"SWAYSOCK", "/run/s"},
                                                   {"WAYLAND_DISPLAY", "wayland-1"},
                                                   {"XDG_RUNTIME_DIR", runtime.str()}});
    EXPECT_EQ(outcome.method, WallpaperMethod::kSway) << name;
    EXPECT_EQ(runner_.runs, (std::vector<Argv>{{"swaymsg", "output * bg \"" + link + "\" tile"}}));
    EXPECT_EQ(std::filesystem::read_symlink(link), hostile);
    EXPECT_EQ(runtime.Entries(), std::vector<std::string>{"zorella-background.gif"});
  }
  // Without a runtime folder such a name goes to swaybg as it stands.
  runner_.runs.clear();
  const std::string hostile = folder_.file("$(id).gif");
  EXPECT_EQ(Set(hostile, {{"SWAYSOCK", "/run/s"}, {"WAYLAND_DISPLAY", "wayland-1"}}).method,
            WallpaperMethod::kSwaybg);
  EXPECT_TRUE(runner_.runs.empty());
  EXPECT_EQ(runner_.starts,
            (std::vector<Argv>{{"swaybg", "-o", "*", "-i", hostile, "-m", "tile"}}));
}

TEST_F(SetWallpaperTest, SwaysOwnErrorIsTold) {
  runner_.installed = {"swaymsg"};
  runner_.answers["swaymsg"] = Answering(2,
                                         "[\n  {\n    \"success\": false,\n    \"error\": \"Unable "
                                         "to access background file\"\n  }\n]\n");
  const WallpaperOutcome outcome =
      Set(Picture("p.gif", PictureFileFormat::kGif, 64, 64), {{"SWAYSOCK", "/run/s"}});
  EXPECT_FALSE(outcome.set);
  EXPECT_EQ(outcome.problem,
            "sway (SWAYSOCK) found, but swaymsg failed: Unable to access background file; swaybg "
            "is not installed");
}

TEST_F(SetWallpaperTest, SettersThatCannotShowTheFormatAreNeverGivenTheFile) {
  runner_.installed = {"xwallpaper", "feh", "hyprctl"};
  const std::string gif = Picture("p.gif", PictureFileFormat::kGif, 64, 64);
  WallpaperOutcome outcome = Set(gif, {{"DISPLAY", ":3"}}, WallpaperMethod::kXwallpaper);
  EXPECT_FALSE(outcome.set);
  EXPECT_EQ(outcome.problem,
            "an X11 session (DISPLAY=:3) found, but xwallpaper cannot show GIF pictures");
  outcome = Set(gif, {{"HYPRLAND_INSTANCE_SIGNATURE", "x"}});
  EXPECT_EQ(outcome.problem,
            "Hyprland (HYPRLAND_INSTANCE_SIGNATURE) found, but hyprpaper cannot show GIF "
            "pictures; swaybg is not installed");
  EXPECT_TRUE(runner_.runs.empty());

  // On X11 feh takes the GIF: a square tiles.
  outcome = Set(gif, {{"DISPLAY", ":3"}});
  EXPECT_TRUE(outcome.set);
  EXPECT_EQ(outcome.method, WallpaperMethod::kFeh);
  EXPECT_EQ(runner_.runs, (std::vector<Argv>{{"feh", "--bg-tile", gif}}));

  // A PNG goes to xwallpaper and hyprpaper.
  runner_.runs.clear();
  const std::string png = Picture("p.png", PictureFileFormat::kPng, 1920, 1080);
  EXPECT_TRUE(Set(png, {{"DISPLAY", ":3"}}).set);
  runner_.answers["hyprctl"] = Answering(0, "ok\n");
  EXPECT_TRUE(Set(png, {{"HYPRLAND_INSTANCE_SIGNATURE", "x"}}).set);
  EXPECT_EQ(runner_.runs, (std::vector<Argv>{{"xwallpaper", "--zoom", png},
                                             {"hyprctl", "hyprpaper", "preload", png},
                                             {"hyprctl", "hyprpaper", "wallpaper", "," + png}}));
}

TEST_F(SetWallpaperTest, EveryMissingPieceIsNamedOnOneLine) {
  const std::string gif = Picture("p.gif", PictureFileFormat::kGif, 64, 64);
  struct Case {
    std::map<std::string, std::string> environment;
    std::optional<WallpaperMethod> forced;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {{},
       std::nullopt,
       "no desktop session found (XDG_CURRENT_DESKTOP, SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE, "
       "WAYLAND_DISPLAY and DISPLAY are all unset)"},
      {{}, WallpaperMethod::kFeh, "no desktop session found, and feh is not installed"},
      {{{"DISPLAY", ":1"}},
       std::nullopt,
       "an X11 session (DISPLAY=:1) found, but xwallpaper cannot show GIF pictures; feh is not "
       "installed"},
      {{{"XDG_CURRENT_DESKTOP", "GNOME"}},
       std::nullopt,
       "GNOME (XDG_CURRENT_DESKTOP=GNOME) found, but gsettings is not installed; gdbus is not "
       "installed"},
      {{{"XDG_CURRENT_DESKTOP", "KDE"}},
       std::nullopt,
       "KDE Plasma (XDG_CURRENT_DESKTOP=KDE) found, but neither dbus-send nor gdbus is "
       "installed; gdbus is not installed"},
      {{{"XDG_CURRENT_DESKTOP", "XFCE"}},
       std::nullopt,
       "XFCE (XDG_CURRENT_DESKTOP=XFCE) found, but xfconf-query is not installed"},
      {{{"WAYLAND_DISPLAY", "w"}},
       std::nullopt,
       "a Wayland session (WAYLAND_DISPLAY=w) found, but swaybg is not installed; gdbus is not "
       "installed"},
  };
  for (const Case& test : cases) {
    const WallpaperOutcome outcome = Set(gif, test.environment, test.forced);
    EXPECT_FALSE(outcome.set);
    EXPECT_EQ(outcome.problem, test.problem);
  }
  folder_.MakeFile("text.gif", "no picture");
  EXPECT_EQ(Set(folder_.file("text.gif"), {{"DISPLAY", ":1"}}).problem,
            "an X11 session (DISPLAY=:1) found, but \"" + folder_.file("text.gif") +
                "\" is not a GIF or PNG picture that can be read");
}

TEST_F(SetWallpaperTest, TheToolsLastWordsTellAFailure) {
  runner_.installed = {"gsettings"};
  runner_.answers["gsettings"] = [](const Argv& argv) {
    if (argv[1] == "list-keys") {
      // This Cinnamon's schema is one without the picture.
      const bool cinnamon = argv[2] == "org.cinnamon.desktop.background";
      return ProcessResult{
          .started = true, .exit_code = 0, .out = cinnamon ? "picture-options\n" : "picture-uri\n"};
    }
    return ProcessResult{
        .started = true, .exit_code = 1, .err = "warning: something\nThe key is not writable\n\n"};
  };
  EXPECT_EQ(Set(Picture("p.gif", PictureFileFormat::kGif, 64, 64), {}, WallpaperMethod::kCinnamon)
                .problem,
            "no desktop session found, and the gsettings schema org.cinnamon.desktop.background "
            "has no key picture-uri");
  EXPECT_EQ(
      Set(Picture("p.gif", PictureFileFormat::kGif, 64, 64), {}, WallpaperMethod::kGnome).problem,
      "no desktop session found, and gsettings failed: The key is not writable");
}

TEST_F(SetWallpaperTest, PlasmaScriptGoesThroughDbusSendOrGdbus) {
  const std::string path = Picture("p.gif", PictureFileFormat::kGif, 64, 64);
  runner_.installed = {"dbus-send", "gdbus"};
  EXPECT_TRUE(Set(path, {{"XDG_CURRENT_DESKTOP", "KDE"}}).set);
  ASSERT_EQ(runner_.runs.size(), 1u);
  const Argv sent = runner_.runs[0];
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[3], "--dest=org.kde.plasmashell");
  EXPECT_EQ(sent[5], "org.kde.PlasmaShell.evaluateScript");
  EXPECT_TRUE(sent[6].starts_with("string:var picture = \"" + FileUri(path) + "\";\n"));
  EXPECT_NE(sent[6].find("writeConfig(\"FillMode\", 3)"), std::string::npos);

  runner_.installed = {"gdbus"};
  runner_.runs.clear();
  EXPECT_TRUE(Set(path, {{"XDG_CURRENT_DESKTOP", "KDE"}}).set);
  ASSERT_EQ(runner_.runs.size(), 1u);
  EXPECT_EQ(runner_.runs[0].front(), "gdbus");
  EXPECT_EQ(runner_.runs[0].back(), *GVariantString(sent[6].substr(7)));
}

TEST(FileUri, EveryByteButTheUnreservedIsPercentEncoded) {
  EXPECT_EQ(FileUri("/a b/Фон's \"x\"%#?.gif"),
            "file:///a%20b/%D0%A4%D0%BE%D0%BD%27s%20%22x%22%25%23%3F.gif");
  EXPECT_EQ(FileUri("/A-z_0.9~/"), "file:///A-z_0.9~/");
  EXPECT_EQ(FileUri(std::string("/\xff\n", 3)), "file:///%FF%0A");
}

TEST(Literals, NotUtf8IsRefused) {
  EXPECT_EQ(GVariantString("\xff"), std::nullopt);
  EXPECT_EQ(JsString("\xc0\x80"), std::nullopt);
  EXPECT_EQ(GVariantString("a'b\\c\nd"), "'a\\'b\\\\c\\u000Ad'");
}

// The UTF-16 code units of UTF-8 text, as JavaScript holds a string.
std::vector<std::uint32_t> Utf16Units(const std::string& text) {
  std::vector<std::uint32_t> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    std::uint32_t code = more == 0 ? lead : lead & (0x3F >> more);
    for (int k = 1; k <= more; ++k) code = (code << 6) | (text[i + k] & 0x3F);
    i += more + 1;
    if (code > 0xFFFF) {
      units.push_back(0xD800 + ((code - 0x10000) >> 10));
      units.push_back(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      units.push_back(code);
    }
  }
  return units;
}

// Debian's JavaScript engine reads each literal back as the very text it
// was made from, whatever quotes, backslashes and line breaks it holds.
TEST(Literals, AJavaScriptEngineReadsBackTheText) {
  if (!test_support::OnPath("duk")) GTEST_SKIP() << "duk (Debian's duktape) is not installed";
  const std::vector<std::string> texts = {
      "/home/u/plain.gif",
      "/tmp/a\"b'c`d.gif",
      "/tmp/back\\slash\\\\\\.gif",
      "/tmp/line\nfeed\r\x01\x1f\x7f.gif",
      "/tmp/sep\u2028ar\u2029ator.gif",
      "/tmp/\"; print(\"injected\"); var x = \".gif",
      "/tmp/</script>\u0000?.gif",
      "/tmp/Фон ☃ 𝄞.gif",
  };
  TempFolder folder;
  std::string script = "var texts = [\n";
  for (const std::string& text : texts) script += *JsString(text) + ",\n";
  script +=
      "];\n"
      "for (var i = 0; i < texts.length; i++) {\n"
      "  var units = [];\n"
      "  for (var k = 0; k < texts[i].length; k++) units.push(texts[i].charCodeAt(k));\n"
      "  print(units.join(','));\n"
      "}\n";
  test_support::WriteText(folder.file("read_back.js"), script);
  test_support::ChildProcess duk;
  ASSERT_TRUE(duk.Start({"duk", folder.file("read_back.js")}, folder.file("out.txt"),
                        folder.file("err.txt")));
  ASSERT_EQ(duk.Wait(), 0) << test_support::Slurp(folder.file("err.txt"));
  std::string expected;
  for (const std::string& text : texts) {
    std::string line;
    for (const std::uint32_t unit : Utf16Units(text)) {
      line += (line.empty() ? "" : ",") + std::to_string(unit);
    }
    expected += line + "\n";
  }
  EXPECT_EQ(test_support::Slurp(folder.file("out.txt")), expected);
}

TEST(SpawnProcessRunner, RunsAnArgumentVectorAndTakesBothStreams) {
  SpawnProcessRunner runner;
  EXPECT_TRUE(runner.Installed("sh"));
  EXPECT_FALSE(runner.Installed("no-such-program-of-zorella"));
  const ProcessResult ran = runner.Run(
      {"sh", "-c", "printf '%s|' \"$@\"; echo warned >&2; exit 3", "sh", "a b", "$HOME", "'q'"});
  EXPECT_TRUE(ran.started);
  EXPECT_EQ(ran.exit_code, 3);
  EXPECT_EQ(ran.out, "a b|$HOME|'q'|");
  EXPECT_EQ(ran.err, "warned\n");
  EXPECT_FALSE(runner.Run({"no-such-program-of-zorella"}).started);
}

TEST(SpawnProcessRunner, StopsACommandThatDoesNotEnd) {
  SpawnProcessRunner runner(std::chrono::milliseconds(200));
  // The child holds the pipes open until it is killed.
  const ProcessResult ran = runner.Run({"sh", "-c", "exec tail -f /dev/null"});
  EXPECT_TRUE(ran.timed_out);
  EXPECT_EQ(ran.exit_code, -1);
}

}  // namespace
}  // namespace zorella
