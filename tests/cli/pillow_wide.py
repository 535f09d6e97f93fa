"""Pillow reads wide and tall pictures of zorella-gen as their definition says.

Usage: pillow_wide.py ZORELLA_GEN

Each case is written by zorella-gen into a scratch folder, in the default
form and with --compact, and read back with Pillow; every frame must hold,
index for index, the pattern computed here pixel by pixel: the row wave and
the carpet factors over the height H, the column wave over the width W.
"""

import math
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import GifImagePlugin, Image

# Frames that share the global colour table stay palette images, so their
# indexes can be compared.
GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY

CASES = [
    # name, width, height, count, carpet, pattern code
    ("wide_1000x10_carpet_animated", 1000, 10, 3, True, "0,1,2,30,1,2,1"),
    ("tall_10x1000_plain_still", 10, 1000, 1, False, "1,2,3,58,2,0,0"),
    ("wide_400x90_plain_animated", 400, 90, 2, False, "3,0,1,33,2,1,2"),
    ("tall_90x400_carpet_still", 90, 400, 1, True, "2,2,2,10,2,2,0"),
]


def frame_delay(count):
    if count < 3:
        return 50
    if count > 30:
        return 5
    return 150 // count


def reference_frame(code, width, height, count, frame, carpet):
    _, _, _, base, wave, carpet_x, carpet_y = code
    if count > 1:
        wave = 0
    amplitude = base + 5 if count == 1 else abs(64 - frame)
    w = float(width)
    h = float(height)
    pixels = []
    for i in range(1, height + 1):
        first = second = 1.0
        if carpet:
            first = math.sin(i / h * 6.28 * (carpet_x + 1) + 1.57)
            second = math.sin(i / h * 6.28 * (carpet_y + 1) + 1.57)
        u = math.sin(i / h * 6.28 * (wave + 1) + 1.57)
        a = math.floor(amplitude * u * first + 64)
        for j in range(1, width + 1):
            v = math.sin(j / w * 6.28 * (wave + 1) + 1.57)
            b = math.floor(amplitude * v * second + 64)
            pixels.append(a & b)
    return pixels


def check(tool, folder, case, compact):
    name, width, height, count, carpet, code_text = case
    if compact:
        name += "_compact"
    path = folder / (name + ".gif")
    command = [tool, "--size", f"{width}x{height}", "--count", str(count),
               "--pattern", code_text, "--output", str(path), "--quiet"]
    if carpet:
        command.append("--carpet")
    if compact:
        command.append("--compact")
    result = subprocess.run(command, capture_output=True, text=True, check=False)
    if result.returncode != 0:
        return [f"{name}: zorella-gen failed ({result.returncode}): {result.stderr}"]
    code = [int(n) for n in code_text.split(",")]
    problems = []
    with Image.open(path) as image:
        if image.size != (width, height):
            problems.append(f"{name}: size {image.size}, not {(width, height)}")
        if image.n_frames != count:
            problems.append(f"{name}: {image.n_frames} frames, not {count}")
        if image.info.get("loop") != 0:
            problems.append(f"{name}: loop {image.info.get('loop')}, not 0 (for ever)")
        for frame in range(1, min(count, image.n_frames) + 1):
            image.seek(frame - 1)
            if image.mode != "P":
                problems.append(f"{name}: frame {frame} is {image.mode}, not a palette image")
                continue
            if image.info.get("duration") != 10 * frame_delay(count):
                problems.append(f"{name}: frame {frame} lasts {image.info.get('duration')} ms")
            expected = reference_frame(code, width, height, count, frame, carpet)
            seen = list(image.getdata())
            if seen != expected:
                wrong = next(k for k, (x, y) in enumerate(zip(seen, expected)) if x != y)
                problems.append(f"{name}: frame {frame} differs first at row "
                                f"{wrong // width + 1}, column {wrong % width + 1}: "
                                f"{seen[wrong]}, not {expected[wrong]}")
    return problems


def main():
    tool = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory(prefix="zorella_pillow_") as scratch:
        for case in CASES:
            for compact in (False, True):
                problems += check(tool, Path(scratch), case, compact)
    for problem in problems:
        print(problem, file=sys.stderr)
    print(f"{2 * len(CASES)} pictures read with Pillow {Image.__version__}, "
          f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
