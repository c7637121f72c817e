#!/usr/bin/env python3
"""Times `quill edit` side by side with libvips, ImageMagick and GraphicsMagick
on the same 4000 x 3000 picture: resizing down to 1000 x 750 and up to
8000 x 6000 with each filter, rotating by 30 degrees, blurring and sharpening.
Every tool runs on one thread. Reports the best wall time and the best CPU
time (user + system) of a few runs, the CPU time left after subtracting the
tool's own plain read-and-write of the picture (so that file formats do not
decide the race), peak memory, and each peer's ratio to ours (above 1: we are
faster). On a busy machine the CPU times are the steadier measure.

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
    """Wall seconds, CPU seconds and peak resident kilobytes of one run."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as out:
        result = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", "-o", out.name] + command, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            raise RuntimeError("%s failed: %s" % (" ".join(command), result.stderr.strip()))
        wall, user, system, kilobytes = out.read().split()[-4:]
        return float(wall), float(user) + float(system), int(kilobytes)


def best(command, env, runs):
    walls, cpus, peak = [], [], 0
    for _ in range(runs):
        w, c, m = timed(command, env)
        walls.append(w)
        cpus.append(c)
        peak = max(peak, m)
    return min(walls), min(cpus), peak


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--quill", required=True, help="the quill program")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--format", default="tif", help="the file format quill reads and writes (tif, bmp, pcx)")
    parser.add_argument("--tools", default="vips,imagemagick,graphicsmagick", help="the peers to run, comma-separated")
    parser.add_argument("--only", default="", help="comma-separated texts: run only the operations whose name contains one")
    args = parser.parse_args()

    im = shutil.which("convert-im6.q16") or shutil.which("convert")
    env = dict(os.environ, VIPS_CONCURRENCY="1", OMP_NUM_THREADS="1", MAGICK_THREAD_LIMIT="1")
    folder = tempfile.mkdtemp(prefix="quill-geometry-")
    try:
        run(args, env, im, folder)
    finally:
        shutil.rmtree(folder)


def run(args, env, im, folder):
    make_input(folder, args.format)
    p = lambda name: os.path.join(folder, name)
    ours_in, ours_out = p("in." + args.format), p("out." + args.format)
    tif_in, tif_out = p("in.tif"), p("out.tif")
    quill = [args.quill, "edit", ours_in, "-o", ours_out, "--overwrite"]
    vips = lambda *a: ["vips"] + list(a)
    magick = lambda *a: [im, "-limit", "thread", "1", tif_in] + list(a) + [tif_out]
    gm = lambda *a: ["gm", "convert", "-limit", "threads", "1", tif_in] + list(a) + [tif_out]

    # Plain read-and-write of each tool, subtracted to give the operation's own time.
    baselines = {
        "quill": best(quill, env, args.runs)[1],
        "vips": best(vips("copy", tif_in, tif_out), env, args.runs)[1],
        "imagemagick": best(magick(), env, args.runs)[1],
        "graphicsmagick": best(gm(), env, args.runs)[1],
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
                  {"vips": vips("rotate", tif_in, tif_out, "30"), "imagemagick": magick("-rotate", "30", "+repage"),
                   "graphicsmagick": gm("-rotate", "30")}, rotated))
    for name, mat, kernel, scale in (("blur", "blur.mat", "0,1,0,1,4,1,0,1,0", "0.125"),
                                     ("sharpen", "sharpen.mat", "0,-1,0,-1,8,-1,0,-1,0", "0.25")):
        cases.append((name, quill + ["--filter", name],
                      {"vips": vips("conv", tif_in, tif_out, p(mat), "--precision", "integer"),
                       "imagemagick": magick("-define", "convolve:scale=" + scale, "-morphology", "Convolve",
                                             "3x3:" + kernel),
                       "graphicsmagick": gm("-convolve", kernel)}, WIDTH * HEIGHT * 3))

    print("baselines (read + write, CPU s): " + ", ".join("%s %.3f" % kv for kv in baselines.items()))
    print("%-26s %-14s %7s %7s %7s %8s %7s %7s %7s" % ("operation", "tool", "wall s", "cpu s", "net s", "peak MB",
                                                       "wall x", "cpu x", "net x"))
    for name, ours, peers, output_bytes in cases:
        if args.only and not any(text in name for text in args.only.split(",")):
            continue
        w, c, m = best(ours, env, args.runs)
        net = c - baselines["quill"]
        budget = (WIDTH * HEIGHT * 3 + output_bytes) / 1e6 + 40
        print("%-26s %-14s %7.3f %7.3f %7.3f %8.1f   (memory budget %.0f MB)" % (name, "quill", w, c, net, m / 1024,
                                                                                  budget))
        for tool, command in peers.items():
            if tool not in args.tools.split(","):
                continue
            pw, pc, pm = best(command, env, args.runs)
            pnet = pc - baselines[tool]
            print("%-26s %-14s %7.3f %7.3f %7.3f %8.1f %7.2f %7.2f %7.2f" % (
                "", tool, pw, pc, pnet, pm / 1024, pw / w, pc / c, pnet / net if net > 0 else float("nan")))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
