#!/usr/bin/env python3
"""Writes a screen-recording-like animated GIF: full, unoptimized frames of
a desktop where little changes from one frame to the next, as screen
recorders save them before any optimization.

    make_screen_recording.py OUT.gif [FRAMES] [WIDTH] [HEIGHT]

An editor window fills with typed text (one character a frame, the caret
blinking), the mouse pointer travels, a clock ticks, a dialog opens and
closes, and the text scrolls by one line twice. Anti-aliased text gives
the picture many grays; one palette made from the first frames serves every
frame, so the file has a global colour table. Frames are written one by one
with Pillow and joined by gifsicle (needs python3-pil, gifsicle and the
DejaVu fonts). The output is the same on every run with the same tools.
"""
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

WORDS = ("the quick brown fox jumps over a lazy dog while frames keep only what "
         "changes and the rest of the screen stays exactly as it was before ").split()


def typed_text(chars):
    """The first chars characters of an endless text, as lines of 48."""
    text = ""
    i = 0
    while len(text) < chars:
        text += WORDS[i % len(WORDS)] + " "
        i += 1
    text = text[:chars]
    return [text[k:k + 48] for k in range(0, len(text), 48)] or [""]


def draw_frame(n, frames, width, height, fonts):
    ui, mono = fonts
    im = Image.new("RGB", (width, height), (36, 52, 71))
    d = ImageDraw.Draw(im)
    # Task bar with a clock that changes every 10 frames.
    d.rectangle([0, height - 28, width, height], fill=(24, 24, 28))
    d.text((width - 70, height - 22), "12:%02d:%02d" % (n // 600, (n // 10) % 60), font=ui, fill=(230, 230, 230))
    for k in range(5):
        d.rectangle([8 + 36 * k, height - 24, 36 + 36 * k, height - 4], fill=(60 + 20 * k, 90, 140))
    # Editor window.
    wx, wy, ww, wh = 40, 30, width - 200, height - 90
    d.rectangle([wx, wy, wx + ww, wy + wh], fill=(250, 250, 248), outline=(90, 90, 90))
    d.rectangle([wx, wy, wx + ww, wy + 24], fill=(52, 101, 164))
    d.text((wx + 8, wy + 5), "notes.txt - Editor", font=ui, fill=(255, 255, 255))
    lines = typed_text(20 + 2 * n)
    scroll = (n >= frames // 2) + (n >= 5 * frames // 6)
    visible = lines[scroll:]
    for row, line in enumerate(visible[: (wh - 40) // 18]):
        d.text((wx + 10, wy + 34 + 18 * row), line, font=mono, fill=(20, 20, 20))
    if (n // 5) % 2 == 0:  # caret
        last = len(visible) - 1
        cx = wx + 10 + int(d.textlength(visible[-1], font=mono))
        d.rectangle([cx, wy + 34 + 18 * last, cx + 1, wy + 48 + 18 * last], fill=(0, 0, 0))
    # Side panel with a list.
    px = wx + ww + 12
    d.rectangle([px, wy, width - 12, wy + wh], fill=(230, 232, 236), outline=(120, 120, 120))
    for k in range(12):
        d.text((px + 8, wy + 10 + 22 * k), "item %d" % (k + 1), font=ui, fill=(40, 40, 60))
    # A dialog for a while.
    if frames // 3 <= n < frames // 3 + frames // 6:
        dx, dy = width // 2 - 150, height // 2 - 70
        d.rectangle([dx + 4, dy + 4, dx + 304, dy + 144], fill=(20, 20, 20))
        d.rectangle([dx, dy, dx + 300, dy + 140], fill=(242, 242, 242), outline=(60, 60, 60))
        d.text((dx + 16, dy + 20), "Save the changes to notes.txt?", font=ui, fill=(0, 0, 0))
        d.rectangle([dx + 180, dy + 100, dx + 280, dy + 126], fill=(52, 101, 164))
        d.text((dx + 208, dy + 105), "Save", font=ui, fill=(255, 255, 255))
    # The mouse pointer.
    mx = 60 + (n * 7) % (width - 120)
    my = 80 + (n * 3) % (height - 160)
    d.polygon([(mx, my), (mx, my + 18), (mx + 5, my + 13), (mx + 12, my + 13)], fill=(255, 255, 255),
              outline=(0, 0, 0))
    return im


def main():
    out = sys.argv[1]
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 120
    width = int(sys.argv[3]) if len(sys.argv) > 3 else 800
    height = int(sys.argv[4]) if len(sys.argv) > 4 else 600
    fonts = (ImageFont.truetype(FONT, 13), ImageFont.truetype(MONO, 14))
    pictures = [draw_frame(n, frames, width, height, fonts) for n in range(frames)]
    # One palette for all frames, from a strip of a few of them.
    sample = Image.new("RGB", (width, height * 4))
    for k, n in enumerate([0, frames // 3 + 1, frames // 2, frames - 1]):
        sample.paste(pictures[n], (0, height * k))
    palette = sample.quantize(colors=256, method=Image.Quantize.MEDIANCUT)
    with tempfile.TemporaryDirectory() as tmp:
        names = []
        for n, picture in enumerate(pictures):
            name = os.path.join(tmp, "f%04d.gif" % n)
            picture.quantize(palette=palette, dither=Image.Dither.NONE).save(name, optimize=False, interlace=False)
            names.append(name)
        with open(out, "wb") as f:
            subprocess.run(["gifsicle", "--no-warnings", "--delay", "10", "--loopcount=forever"] + names, stdout=f,
                           check=True)


if __name__ == "__main__":
    main()
