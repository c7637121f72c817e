#!/usr/bin/env python3
"""Times `quill edit` side by side with libvips, ImageMagick and GraphicsMagick
on the same 4000 x 3000 picture: resizing down to 1000 x 750 and up to
8000 x 6000 with each filter, rotating by 30 degrees, blurring and sharpening.
Every tool runs on one thread. Reports the best wall time of a few runs, the
time left after subtracting the tool's own plain read-and-write of the picture
(so that file formats do not decide the race), peak memory, and our ratios.

    bench/geometry_peers.py --quill build/bench/cli/quill [--runs 3] [--format tif]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 4000, 3000


def make_input(folder, fmt):
    """A smooth picture with texture, as P6, then in each format the tools read."""
    ppm = os.path.join(folder, "in.ppm")
    rows = []
    for y in range(HEIGHT):
        g = y * 255 // (HEIGHT - 1)
        b = (y * 7) & 255
        row = bytearray(WIDTH * 3)
        row[0::3] = bytes(x * 255 // (WIDTH - 1) for x in range(WIDTH))
        row[1::3] = bytes([g]) * WIDTH
        row[2::3] = bytes(((x * 5 + b) ^ (x >> 3)) & 255 for x in range(WIDTH))
        rows.append(bytes(row))
    with open(ppm, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT))
        f.writelines(rows)
    subprocess.run(["vips", "copy", ppm, os.path.join(folder, "in.tif")], check=True)
    if fmt != "tif":
        subprocess.run(["gm", "convert", ppm, os.path.join(folder, "in." + fmt)], check=True)
    for name, text in (("blur.mat", "3 3 8 0\n0 1 0\n1 4 1\n0 1 0\n"), ("sharpen.mat", "3 3 4 0\n0 -1 0\n-1 8 -1\n0 -1 0\n")):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


def timed(command, env):
    """Wall seconds and peak resident kilobytes of one run."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as out:
        result = subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", out.name] + command, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(command), result.stderr.strip()))
        seconds, kilobytes = out.read().split()[-2:]
        return float(seconds), int(kilobytes)


def best(command, env, runs):
    times, peak = [], 0
    for _ in range(runs):
        t, m = timed(command, env)
        times.append(t)
        peak = max(peak, m)
    return min(times), peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quill", required=True, help="the quill program")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--format", default="tif", help="the file format quill reads and writes (tif, bmp, pcx)")
    args = parser.parse_args()

    im = shutil.which("convert-im6.q16") or shutil.which("convert")
    env = dict(os.environ, VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1", MAGICK_THREAD_LIMIT="1")
    folder = tempfile.mkdtemp(prefix="quill-geometry-")
    make_input(folder, args.format)
    p = lambda name: os.path.join(folder, name)
    ours_in, ours_out = p("in." + args.format), p("out." + args.format)
    tif_in, tif_out = p("in.tif"), p("out.tif")
    quill = [args.quill, "edit", ours_in, "-o", ours_out]
    vips = lambda *a: ["vips"] + list(a)
    magick = lambda *a: [im, "-limit", "thread", "1", tif_in] + list(a) + [tif_out]
    gm = lambda *a: ["gm", "convert", "-limit", "threads", "1", tif_in] + list(a) + [tif_out]

    # Plain read-and-write of each tool, subtracted to give the operation's own time.
    baselines = {
        "quill": best(quill, env, args.runs)[0],
        "vips": best(vips("copy", tif_in, tif_out), env, args.runs)[0],
        "imagemagick": best(magick(), env, args.runs)[0],
        "graphicsmagick": best(gm(), env, args.runs)[0],
    }

    cases = []
    for label, method, vk, imf in (("triangle", "linear", "linear", "Triangle"), ("bell", "bilinear", None, "Quadratic"),
                                   ("B-spline", "bicubic", "cubic", "Cubic"), ("Lanczos 3", "lanczos", "lanczos3", "Lanczos")):
        for size, scale in (("1000x750", "0.25"), ("8000x6000", "2")):
            peers = {}
            if vk:
                peers["vips"] = vips("resize", tif_in, tif_out, scale, "--kernel", vk)
            peers["imagemagick"] = magick("-filter", imf, "-resize", size + "!")
            peers["graphicsmagick"] = gm("-filter", imf, "-resize", size + "!")
            w, h = map(int, size.split("x"))
            cases.append(("resize %s %s" % (label, size), quill + ["--resize", size, "--method", method], peers, w * h * 3))
    rotated = 4964 * 4598 * 4  # the turned picture with its opacity bytes
    cases.append(("rotate 30", quill + ["--rotate", "30"],
                  {"vips": vips("rotate", tif_in, tif_out, "30"), "imagemagick": magick("-rotate", "30"),
                   "graphicsmagick": gm("-rotate", "30")}, rotated))
    for name, mat, kernel, scale in (("blur", "blur.mat", "0,1,0,1,4,1,0,1,0", "0.125"),
                                     ("sharpen", "sharpen.mat", "0,-1,0,-1,8,-1,0,-1,0", "0.25")):
        cases.append((name, quill + ["--filter", name],
                      {"vips": vips("conv", tif_in, tif_out, p(mat), "--precision", "integer"),
                       "imagemagick": magick("-define", "convolve:scale=" + scale, "-morphology", "Convolve",
                                             "3x3:" + kernel),
                       "graphicsmagick": gm("-convolve", kernel)}, WIDTH * HEIGHT * 3))

    print("baselines (read + write, s): " + ", ".join("%s %.3f" % kv for kv in baselines.items()))
    print("%-28s %-15s %8s %8s %8s %9s %9s" % ("operation", "tool", "wall s", "net s", "peak MB", "wall x", "net x"))
    for name, ours, peers, output_bytes in cases:
        t, m = best(ours, env, args.runs)
        net = t - baselines["quill"]
        budget = (WIDTH * HEIGHT * 3 + output_bytes) / 1e6 + 40
        print("%-28s %-15s %8.3f %8.3f %8.1f %9s %9s   (budget %.0f MB)" % (name, "quill", t, net, m / 1024, "", "", budget))
        for tool, command in peers.items():
            pt, pm = best(command, env, args.runs)
            pnet = pt - baselines[tool]
            print("%-28s %-15s %8.3f %8.3f %8.1f %9.2f %9.2f" % ("", tool, pt, pnet, pm / 1024, pt / t,
                                                                 pnet / net if net > 0 else float("nan")))
        sys.stdout.flush()
    shutil.rmtree(folder)


if __name__ == "__main__":
    main()
