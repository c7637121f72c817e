#!/usr/bin/env python3
"""The desktop program as a user sees it, on a virtual X server.

Starts the real quillonaire program on the sample animation (and a file that
cannot be read, so the message window shows), presses keys as a user would,
takes pictures of its windows and checks that the screen shows exactly what
`quill render` renders: at the fit zoom, at 400 %, and on a screen of pixel
ratio 2. The pictures stay in the screenshot folder for anyone to look at.

Run under xvfb-run; needs xdotool, ImageMagick's import, numpy and Pillow.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image


def run(*args, **kw):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kw).stdout


def wait_for_window(name, timeout=60.0):
    """The id of the visible window whose title matches `name` (a regex)."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[-1]
        time.sleep(0.2)
    raise AssertionError(f"no window named {name!r} appeared")


def wait_gone(name, timeout=30.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                              capture_output=True, text=True).stdout.split():
            return
        time.sleep(0.2)
    raise AssertionError(f"window {name!r} stayed")


def press(window, *keys):
    """Keys typed into the window (focused first: there is no window manager)."""
    run("xdotool", "windowfocus", "--sync", window)
    run("xdotool", "key", "--delay", "100", *keys)


def settle():
    time.sleep(1.5)


def shoot(window, path):
    """The window's pixels as the X server holds them."""
    run("import", "-window", window, path)
    return np.asarray(Image.open(path).convert("RGB"))


def find(haystack, needle):
    """Top-left corners where `needle` lies in `haystack` pixel for pixel."""
    h, w = needle.shape[:2]
    first = needle[0, 0]
    ys, xs = np.nonzero(np.all(haystack[: haystack.shape[0] - h + 1, : haystack.shape[1] - w + 1] == first,
                               axis=2))
    return [(x, y) for y, x in zip(ys, xs) if np.array_equal(haystack[y:y + h, x:x + w], needle)]


def disc(pixels, colour=(143, 188, 143)):
    """Where the sample's green disc is, cut to its bounding box."""
    mask = np.all(pixels == colour, axis=2)
    ys, xs = np.nonzero(mask)
    if len(xs) == 0:
        return mask[:0, :0]
    return mask[ys.min():ys.max() + 1, xs.min():xs.max() + 1]


def render(quill, picture, zoom, folder):
    out = os.path.join(folder, f"render-{zoom.replace('/', '_')}.bmp")
    run(quill, "render", picture, "-o", out, "--zoom", zoom, "--overwrite")
    return np.asarray(Image.open(out).convert("RGB"))


def settings_without_welcome(home):
    """A settings store that has seen one start already: no welcome question."""
    folder = os.path.join(home, "config", "Fernhook Software")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Quillonaire.conf"), "w") as f:
        f.write("[%General]\nUsage=1\n")


def start(program, files, home, extra_env=None):
    env = dict(os.environ)
    env.update({"XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "run")})
    env.pop("QT_QPA_PLATFORM", None)
    # The X libraries keep caches until the process ends; only real errors count here.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    env.update(extra_env or {})
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return subprocess.Popen([program] + files, env=env)


def quit_program(process, window):
    press(window, "ctrl+q")
    try:
        code = process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        raise AssertionError("the program did not end after Ctrl+Q")
    assert code == 0, f"the program ended with {code}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--quill", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    shots = args.out
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    animation = os.path.join(args.samples, "animation.gif")
    failures = []

    def check(ok, what):
        print(("ok      " if ok else "FAILED  ") + what)
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as home:
        settings_without_welcome(home)
        missing = os.path.join(home, "no-such-file.gif")
        program = start(args.program, [animation, missing], home)
        try:
            about = wait_for_window("^About Quillonaire$")
            settle()
            shoot(about, os.path.join(shots, "about.png"))
            press(about, "Return")
            wait_gone("^About Quillonaire$")

            main_window = wait_for_window("Quillonaire$")
            settle()
            messages = wait_for_window("^Message Window$")
            shoot(messages, os.path.join(shots, "message-window.png"))
            shoot("root", os.path.join(shots, "with-message-window.png"))
            press(messages, "Escape")
            wait_gone("^Message Window$")

            fit = shoot(main_window, os.path.join(shots, "main-fit.png"))
            picture = render(args.quill, animation, "1", home)
            check(len(find(fit, picture)) == 1, "the window shows the picture at the fit zoom, pixel for pixel")

            press(main_window, "ctrl+plus", "ctrl+plus", "ctrl+plus")
            settle()
            zoomed = shoot(main_window, os.path.join(shots, "main-400.png"))
            x4 = render(args.quill, animation, "4", home)
            corner = x4[:96, :96]  # the window shows the top left corner
            check(len(find(zoomed, corner)) == 1, "at 400 % the window shows the picture's corner magnified")

            # Each dialog of the Preferences menu, reached by its mnemonics.
            for keys, title, picture in (("g", "^GIF Export Options$", "gif-export-options.png"),
                                         ("j", "^JPEG$", "jpeg-export-options.png"),
                                         ("p", "^PNG$", "png-export-options.png"),
                                         ("n", "^General Settings$", "general-settings.png")):
                press(main_window, "alt+f", "e", keys)
                dialog = wait_for_window(title)
                settle()
                shoot(dialog, os.path.join(shots, picture))
                press(dialog, "Escape")
                wait_gone(title)
            quit_program(program, main_window)
        finally:
            if program.poll() is None:
                program.kill()

    # A screen of pixel ratio 2: the picture is drawn at device pixels, so
    # each image pixel is a sharp 2 x 2 block, never a blurred one.
    with tempfile.TemporaryDirectory() as home:
        settings_without_welcome(home)
        program = start(args.program, [animation], home, {"QT_SCALE_FACTOR": "2"})
        try:
            about = wait_for_window("^About Quillonaire$")
            settle()
            shoot(about, os.path.join(shots, "about-2x.png"))
            press(about, "Return")
            wait_gone("^About Quillonaire$")
            main_window = wait_for_window("Quillonaire$")
            settle()
            sharp = shoot(main_window, os.path.join(shots, "main-fit-2x.png"))
            # The disc's outline, pixel for pixel as rendered at zoom 2 (the
            # checkerboard around it has squares of twice the size there).
            x2 = render(args.quill, animation, "2", home)
            check(np.array_equal(disc(sharp), disc(x2)), "at pixel ratio 2 the picture is sharp 2 x 2 blocks")
            quit_program(program, main_window)
        finally:
            if program.poll() is None:
                program.kill()

    print(f"screenshots: {shots}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
