"""The PNG still pictures of zorella-gen, read by Pillow and checked by pngcheck.

Usage: pillow_png.py ZORELLA_GEN PNGCHECK

For each case zorella-gen writes the GIF and the PNG of one pattern code into
a scratch folder; pngcheck must find the PNG sound, and Pillow must read from
both the same size, the same 128 colours and the same index of every pixel.
The PNG carries the GIF's comment and the printed pattern code as text
chunks, and a second run with that code into the folder writes the same
bytes under the next free name, Phone_2.PNG.
"""

import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

CASES = [
    # name, size, extra options, pattern code
    ("square_plain", "200", [], "2,0,3,41,1,0,2"),
    ("screen_carpet", "1920x1080", ["--carpet"], "3,0,1,33,2,1,2"),
    ("portrait_dark", "90x400", ["--brightness", "-60", "--contrast", "30"], "1,2,3,58,2,0,0"),
    ("mobile_bright", "10", ["--mobile", "--brightness", "100", "--contrast", "200"],
     "0,3,1,0,0,2,2"),
]


def plte_entries(path):
    """The number of entries of the PNG's colour table chunk."""
    data = path.read_bytes()
    at = 8
    while at + 8 <= len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        if data[at + 4:at + 8] == b"PLTE":
            return length // 3
        at += 12 + length
    return 0


def run(command):
    return subprocess.run(command, capture_output=True, check=False)


def check(tool, pngcheck, folder, case):
    name, size, extra, code = case
    problems = []
    place = folder / name
    place.mkdir()
    common = [tool, "--size", size, "--pattern", code, "--quiet", *extra]
    gif = run(common + ["--output", str(place / "same.gif")])
    png = run(common + ["--format", "png", "--output", str(place)])
    if gif.returncode != 0 or png.returncode != 0:
        return [f"{name}: zorella-gen failed: {gif.stderr!r} {png.stderr!r}"]
    png_path = place / "Phone_1.PNG"
    if png.stdout.decode() != f"{png_path}\n{code}\n":
        problems.append(f"{name}: printed {png.stdout!r}")
    checked = run([pngcheck, "-q", str(png_path)])
    if checked.returncode != 0:
        problems.append(f"{name}: pngcheck: {checked.stdout.decode()}{checked.stderr.decode()}")
    with Image.open(place / "same.gif") as gif_image, Image.open(png_path) as png_image:
        if png_image.format != "PNG" or png_image.mode != "P":
            problems.append(f"{name}: {png_image.format} {png_image.mode}, not a PNG palette image")
        if png_image.size != gif_image.size:
            problems.append(f"{name}: size {png_image.size}, the GIF's {gif_image.size}")
        png_colours = png_image.getpalette()
        gif_colours = gif_image.getpalette()[:3 * 128]
        if png_colours[:3 * 128] != gif_colours or plte_entries(png_path) != 128:
            problems.append(f"{name}: {plte_entries(png_path)} colours, not the GIF's 128")
        if list(png_image.getdata()) != list(gif_image.getdata()):
            problems.append(f"{name}: the pixels differ from the GIF's")
        comment = gif_image.info.get("comment", b"").decode("latin-1")
        if png_image.text.get("Comment") != comment or not comment:
            problems.append(f"{name}: comment {png_image.text.get('Comment')!r}, GIF {comment!r}")
        if png_image.text.get("Pattern") != code:
            problems.append(f"{name}: pattern text {png_image.text.get('Pattern')!r}")
    again = run(common + ["--format", "png", "--output", str(place)])
    if again.returncode != 0 or (place / "Phone_2.PNG").read_bytes() != png_path.read_bytes():
        problems.append(f"{name}: the same code did not give the same bytes as Phone_2.PNG")
    return problems


def main():
    tool, pngcheck = sys.argv[1], sys.argv[2]
    problems = []
    with tempfile.TemporaryDirectory(prefix="zorella_png_") as scratch:
        for case in CASES:
            problems += check(tool, pngcheck, Path(scratch), case)
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{len(CASES)} PNG pictures against their GIFs with Pillow {Image.__version__}, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
