"""zorella-gen --set-wallpaper against each desktop's own tools.

Usage: desktop_tools_test.py ZORELLA_GEN CASE

Each CASE starts what it needs in a scratch session of its own (a scratch
home and configuration folder, a private D-Bus session bus, a virtual X
server, a headless sway) and ends it again:

  gsettings  GNOME, Cinnamon and MATE: gsettings on the keyfile backend with
             the desktops' own schemas; the keys must name the very file,
             for names with blanks, Cyrillic, quotes, backslashes, line feeds
  xfce       xfconfd on a private bus: every monitor's and workspace's
             last-image, created where missing
  sway       headless sway as an unprivileged user: grim's screenshot must
             show the picture's pixels, tiled and filled; names that sway
             would read as more than a name go to swaybg, unchanged
  x11        Xvfb: feh (GIF) and xwallpaper (PNG) set the root window,
             whose pixels must be the picture's; xwallpaper is never given a
             GIF
  plasma     a stand-in for the Plasma shell (no Plasma runs here) on a
             private bus records the script it is sent; Debian's JavaScript
             engine runs it and it must name the file unchanged
  refusals   no desktop, a missing tool: the message, the exit status, the
             picture kept and its path printed

A case whose tool cannot run here exits with 77 (skipped), saying why.
"""

import io
import json
import os
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SKIPPED = 77
NOT_BACKGROUND = 4
# Folder names that a file name may hold and that each reading of it
# (URIs, GVariant text, JavaScript, sway's commands) must leave alone.
HOSTILE = [
    "a b",
    "Фон ёж",
    "it's \"quoted\"",
    "back\\slash",
    "line\nfeed",
    "sep\u2028ar",
    "$(touch injected) `id` $HOME;x",
]

GEN = ""


class Skip(Exception):
    pass


def need(*tools):
    for tool in tools:
        if shutil.which(tool) is None:
            raise Skip(f"{tool} is not installed (scripts/install-deps.sh test)")


def gen(env, *arguments, cwd=None):
    """Runs zorella-gen; returns (status, standard output, standard error)."""
    ran = subprocess.run([GEN, "--quiet", *arguments], env=env, cwd=cwd,
                         capture_output=True, timeout=120)
    return ran.returncode, ran.stdout.decode(), ran.stderr.decode()


def made(env, folder, *arguments):
    """Makes a picture into `folder` with --set-wallpaper; returns its path."""
    status, out, err = gen(env, "--output", str(folder), "--set-wallpaper", "--print0",
                           *arguments)
    assert status == 0, f"status {status}: {err}"
    path = out.split("\0")[0]
    assert Path(path).is_file(), path
    return str(Path(path).resolve())


def base_environment(home):
    return {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home),
            "XDG_CONFIG_HOME": str(home / "config"), "LANG": "C.UTF-8"}


def gif_rgb(path):
    from PIL import Image
    return Image.open(path).convert("RGB")


def wait_until(check, what, seconds=90):
    """Calls `check` until it returns true; fails after `seconds`."""
    deadline = time.monotonic() + seconds
    while True:
        if check():
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")


def read_line_from(fifo, seconds=60):
    """Blocks until a writer puts one line into `fifo` (at most `seconds`)."""
    fd = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
    try:
        text = b""
        deadline = time.monotonic() + seconds
        while b"\n" not in text:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"nothing came through {fifo}")
            ready, _, _ = select.select([fd], [], [], left)
            if ready:
                chunk = os.read(fd, 4096)
                if chunk:
                    text += chunk
        return text.decode().split("\n")[0]
    finally:
        os.close(fd)


def tiles(screen, picture, width, height):
    """True when `screen` shows `picture` repeated from the top left corner."""
    pw, ph = picture.size
    for y in range(0, height, 7):
        for x in range(0, width, 5):
            if screen.getpixel((x, y))[:3] != picture.getpixel((x % pw, y % ph)):
                return False
    return True


def same(screen, picture):
    return screen.convert("RGB").tobytes() == picture.tobytes()


# --- GNOME, Cinnamon, MATE ------------------------------------------------

def gsettings_value(env, schema, key):
    from gi.repository import GLib
    ran = subprocess.run(["gsettings", "get", schema, key], env=env, capture_output=True,
                         check=True)
    return GLib.Variant.parse(None, ran.stdout.decode().strip(), None, None).unpack()


def case_gsettings(work):
    need("gsettings")
    from gi.repository import GLib
    env = base_environment(work) | {"GSETTINGS_BACKEND": "keyfile"}
    desktops = [("GNOME", "org.gnome.desktop.background", ["picture-uri", "picture-uri-dark"]),
                ("X-Cinnamon", "org.cinnamon.desktop.background", ["picture-uri"]),
                ("MATE", "org.mate.background", ["picture-filename"])]
    for desktop, schema, keys in desktops:
        listed = subprocess.run(["gsettings", "list-keys", schema], env=env, capture_output=True)
        if listed.returncode != 0:
            raise Skip(f"the schema {schema} is not installed (scripts/install-deps.sh test)")
        session = env | {"XDG_CURRENT_DESKTOP": desktop}
        for name in HOSTILE:
            folder = work / desktop / name
            folder.mkdir(parents=True)
            for size, options in (("64", "wallpaper"), ("320x200", "zoom")):
                path = made(session, folder, "--size", size)
                for key in keys:
                    value = gsettings_value(env, schema, key)
                    if key == "picture-filename":
                        assert value == path, (key, value, path)
                    else:
                        assert value.startswith("file:///"), value
                        named, _ = GLib.filename_from_uri(value)
                        assert named == path, (key, value, named, path)
                assert gsettings_value(env, schema, "picture-options") == options
        print(f"{desktop}: {', '.join(keys)} name each file, {len(HOSTILE)} names")


# --- XFCE -------------------------------------------------------------------

def xfconf(env, *arguments):
    ran = subprocess.run(["xfconf-query", *arguments], env=env, capture_output=True, timeout=60)
    assert ran.returncode == 0, ran.stderr.decode()
    return ran.stdout.decode()


def case_xfce(work):
    need("dbus-run-session", "xfconf-query")
    if os.environ.get("ZORELLA_PRIVATE_BUS") != "1":
        # Again, inside a session bus of its own; xfconfd starts on it when asked.
        ran = subprocess.run(["dbus-run-session", "--", sys.executable, __file__, GEN, "xfce"],
                             env=os.environ | {"ZORELLA_PRIVATE_BUS": "1"}, timeout=300)
        sys.exit(ran.returncode)
    env = base_environment(work) | {"DBUS_SESSION_BUS_ADDRESS":
                                    os.environ["DBUS_SESSION_BUS_ADDRESS"]}
    # Two monitors as xfdesktop leaves them: one with workspace 0, the other
    # with workspace 1 only and no picture yet; xfwm4 counts three workspaces.
    xfconf(env, "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorVirtual-1/workspace0/last-image",
           "-n", "-t", "string", "-s", "/usr/share/backgrounds/old.png")
    xfconf(env, "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-2/workspace1/color-style",
           "-n", "-t", "int", "-s", "0")
    xfconf(env, "-c", "xfwm4", "-p", "/general/workspace_count", "-n", "-t", "int", "-s", "3")
    session = env | {"XDG_CURRENT_DESKTOP": "XFCE"}
    for name in HOSTILE:
        folder = work / "pictures" / name
        folder.mkdir(parents=True)
        for size, style in (("64", "2"), ("320x200", "5")):
            path = made(session, folder, "--size", size)
            for monitor in ("monitorVirtual-1", "monitorHDMI-2"):
                for workspace in ("workspace0", "workspace1", "workspace2"):
                    backdrop = f"/backdrop/screen0/{monitor}/{workspace}"
                    value = xfconf(env, "-c", "xfce4-desktop", "-p", backdrop + "/last-image")
                    assert value == path + "\n", (backdrop, value, path)
                    assert xfconf(env, "-c", "xfce4-desktop", "-p",
                                  backdrop + "/image-style") == style + "\n"
    print(f"xfce: 2 monitors x 3 workspaces set, {len(HOSTILE)} names")


# --- sway ---------------------------------------------------------------------

def as_unprivileged():
    """The command prefix that runs a program as an unprivileged user."""
    if os.getuid() != 0:
        return []
    need("setpriv")
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def open_to_all(path):
    for folder in [path, *path.parents]:
        if folder == Path("/"):
            break
        mode = folder.stat().st_mode
        folder.chmod(mode | stat.S_IXOTH | stat.S_IROTH)


def case_sway(work):
    need("sway", "swaymsg", "swaybg", "grim")
    from PIL import Image
    user = as_unprivileged()
    open_to_all(work)
    runtime = work / "runtime"
    runtime.mkdir(mode=0o700)
    fifo = work / "ready"
    os.mkfifo(fifo)
    fifo.chmod(0o666)
    if user:
        shutil.chown(runtime, "nobody", "nogroup")
    width, height = 320, 240
    (work / "config").write_text(
        "xwayland disable\n"
        f"output HEADLESS-1 mode {width}x{height}\n"
        f"exec sh -c 'echo \"$SWAYSOCK $WAYLAND_DISPLAY\" > {fifo}'\n")
    server_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(work),
                  "XDG_RUNTIME_DIR": str(runtime), "WLR_BACKENDS": "headless",
                  "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
    log = open(work / "sway.log", "wb")
    sway = subprocess.Popen([*user, "sway", "-c", str(work / "config")], env=server_env,
                            stdout=log, stderr=log)
    try:
        try:
            socket, display = read_line_from(fifo).split(" ")
        except AssertionError:
            sway.kill()
            raise Skip("headless sway did not start here: " +
                       (work / "sway.log").read_text()[-500:])
        session = base_environment(work) | {"SWAYSOCK": socket, "WAYLAND_DISPLAY": display,
                                           "XDG_RUNTIME_DIR": str(runtime)}
        def screen():
            shot = subprocess.run([*user, "grim", "-"], env=server_env | {"WAYLAND_DISPLAY": display},
                                  capture_output=True, check=True, timeout=60)
            return Image.open(io.BytesIO(shot.stdout)).convert("RGB")

        pictures = work / "pictures"
        pictures.mkdir()
        open_to_all(pictures)
        for size, fits in (("64", lambda s, p: tiles(s, p, width, height)),
                           (f"{width}x{height}", same)):
            path = made(session, pictures, "--size", size)
            os.chmod(path, 0o644)
            picture = gif_rgb(path)
            wait_until(lambda: fits(screen(), picture), f"sway to show {path}")
        # Names that sway's command reading would change go to swaybg as they are.
        for name in HOSTILE:
            folder = pictures / name
            folder.mkdir()
            open_to_all(folder)
            path = made(session, folder, "--size", "64")
            os.chmod(path, 0o644)
            picture = gif_rgb(path)
            wait_until(lambda: tiles(screen(), picture, width, height), f"the screen to show {path}")
        assert not (work / "injected").exists() and not Path("injected").exists()
        print(f"sway: tiled, filled and {len(HOSTILE)} names on the screen")
    finally:
        sway.terminate()
        sway.wait(timeout=60)


# --- X11 ----------------------------------------------------------------------

def start_x(work):
    """Xvfb on a display number it picks itself; returns (process, display)."""
    need("Xvfb")
    reader, writer = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-screen", "0", "320x240x24", "-noreset",
                               "-nolisten", "tcp"], pass_fds=[writer],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writer)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(reader, 16)
        if not chunk:
            raise Skip("Xvfb did not start")
        number += chunk
    os.close(reader)
    return server, ":" + number.decode().strip()


def case_x11(work):
    need("feh")
    from PIL import ImageGrab
    server, display = start_x(work)
    try:
        session = base_environment(work) | {"DISPLAY": display}
        pictures = work / "pictures"
        for name in HOSTILE:
            folder = pictures / name
            folder.mkdir(parents=True)
            for size, fits in (("64", lambda s, p: tiles(s, p, 320, 240)), ("320x240", same)):
                path = made(session, folder, "--size", size)
                picture = gif_rgb(path)
                root = ImageGrab.grab(xdisplay=display).convert("RGB")
                assert fits(root, picture), path
        # A PNG goes to xwallpaper, the first way on X11.
        if shutil.which("xwallpaper") is None:
            raise Skip("xwallpaper is not installed (scripts/install-deps.sh test)")
        for size, fits in (("64", lambda s, p: tiles(s, p, 320, 240)), ("320x240", same)):
            path = made(session, pictures / HOSTILE[-1], "--size", size, "--format", "png")
            root = ImageGrab.grab(xdisplay=display).convert("RGB")
            assert fits(root, gif_rgb(path)), path
        # xwallpaper cannot read our GIF: it is never given one.
        status, out, err = gen(session, "--output", str(pictures), "--size", "64",
                               "--set-wallpaper=xwallpaper")
        kept = out.split("\n")[0]
        assert status == NOT_BACKGROUND and Path(kept).is_file(), (status, err)
        assert err == (f"zorella-gen: the picture is not the background: an X11 session "
                       f"(DISPLAY={display}) found, but xwallpaper cannot show GIF pictures\n"), err
        print(f"x11: feh tiled and filled the root window, {len(HOSTILE)} names; "
              "xwallpaper showed PNG pictures and was not given a GIF")
    finally:
        server.terminate()
        server.wait(timeout=60)


# --- Plasma -------------------------------------------------------------------

STAND_IN = r'''
# A stand-in for the Plasma shell's D-Bus interface (no Plasma runs here):
# records every script it is asked to evaluate into argv[1].
import sys
import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

class Shell(dbus.service.Object):
    @dbus.service.method("org.kde.PlasmaShell", in_signature="s", out_signature="s")
    def evaluateScript(self, script):
        with open(sys.argv[1], "a", encoding="utf-8") as log:
            log.write(script + "\0")
        return ""

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.kde.plasmashell", bus)
Shell(bus, "/PlasmaShell")
print("ready", flush=True)
GLib.MainLoop().run()
'''

# Two desktops that record what the script does to them.
DESKTOPS = r'''
var records = [];
function Desktop() {
  var self = {config: {}};
  self.writeConfig = function (key, value) {
    self.config[self.currentConfigGroup.join("/") + "/" + key] = value;
  };
  records.push(self);
  return self;
}
function desktops() { return [Desktop(), Desktop()]; }
'''


def case_plasma(work):
    need("dbus-run-session", "dbus-send", "duk")
    try:
        import dbus  # noqa: F401
    except ImportError:
        raise Skip("python3-dbus is not installed (scripts/install-deps.sh test)")
    if os.environ.get("ZORELLA_PRIVATE_BUS") != "1":
        ran = subprocess.run(["dbus-run-session", "--", sys.executable, __file__, GEN, "plasma"],
                             env=os.environ | {"ZORELLA_PRIVATE_BUS": "1"}, timeout=300)
        sys.exit(ran.returncode)
    from gi.repository import GLib
    (work / "stand_in.py").write_text(STAND_IN)
    scripts = work / "scripts"
    shell = subprocess.Popen([sys.executable, str(work / "stand_in.py"), str(scripts)],
                             stdout=subprocess.PIPE)
    try:
        assert shell.stdout.readline() == b"ready\n"
        session = base_environment(work) | {
            "XDG_CURRENT_DESKTOP": "KDE",
            "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]}
        for name in HOSTILE:
            folder = work / "pictures" / name
            folder.mkdir(parents=True)
            for size, fill in (("64", 3), ("320x200", 2)):
                path = made(session, folder, "--size", size)
                script = scripts.read_text(encoding="utf-8").split("\0")[-2]
                (work / "run.js").write_text(
                    DESKTOPS + script + "\nprint(JSON.stringify(records));\n", encoding="utf-8")
                ran = subprocess.run(["duk", str(work / "run.js")], capture_output=True, check=True)
                records = json.loads(ran.stdout.decode())
                assert len(records) == 2
                for record in records:
                    assert record["wallpaperPlugin"] == "org.kde.image", record
                    group = "Wallpaper/org.kde.image/General/"
                    named, _ = GLib.filename_from_uri(record["config"][group + "Image"])
                    assert named == path, (named, path)
                    assert record["config"][group + "FillMode"] == fill
        print(f"plasma: the stand-in's scripts set both desktops, {len(HOSTILE)} names")
    finally:
        shell.terminate()
        shell.wait(timeout=60)


# --- Refusals -----------------------------------------------------------------

def case_refusals(work):
    empty = work / "no-tools"
    empty.mkdir()
    cases = [
        ({}, [],
         "no desktop session found (XDG_CURRENT_DESKTOP, SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE, "
         "WAYLAND_DISPLAY and DISPLAY are all unset)"),
        ({"DISPLAY": ":0"}, [],
         "an X11 session (DISPLAY=:0) found, but xwallpaper cannot show GIF pictures; "
         "feh is not installed"),
        ({"XDG_CURRENT_DESKTOP": "GNOME"}, [],
         "GNOME (XDG_CURRENT_DESKTOP=GNOME) found, but gsettings is not installed; "
         "gdbus is not installed"),
        ({"XDG_CURRENT_DESKTOP": "sway"}, ["--set-wallpaper=swaybg"],
         "sway (XDG_CURRENT_DESKTOP=sway) found, but swaybg is not installed"),
    ]
    for number, (variables, forced, line) in enumerate(cases):
        folder = work / f"case{number}"
        folder.mkdir()
        env = {"PATH": str(empty), "HOME": str(work)} | variables
        status, out, err = gen(env, "--output", str(folder), "--size", "64",
                               *(forced or ["--set-wallpaper"]))
        assert status == NOT_BACKGROUND, (status, err)
        assert err == "zorella-gen: the picture is not the background: " + line + "\n", err
        path, code, _ = out.split("\n")
        assert path == str(folder / "Phone_1.GIF") and Path(path).stat().st_size > 0, out
        assert len(code.split(",")) == 7
    print(f"refusals: {len(cases)} messages, status 4, pictures kept")


CASES = {"gsettings": case_gsettings, "xfce": case_xfce, "sway": case_sway, "x11": case_x11,
         "plasma": case_plasma, "refusals": case_refusals}


def main():
    global GEN
    GEN = str(Path(sys.argv[1]).resolve())
    case = CASES[sys.argv[2]]
    with tempfile.TemporaryDirectory(prefix="zorella-desktop-") as scratch:
        try:
            case(Path(scratch))
        except Skip as reason:
            print(f"skipped: {reason}")
            return SKIPPED
    return 0


if __name__ == "__main__":
    sys.exit(main())
