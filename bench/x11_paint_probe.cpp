// Times what a person sees on an X display, for comparing image viewers
// side by side (bench/desktop_vs_viewers.sh).
//
//   x11_paint_probe start X Y RRGGBB COMMAND [ARGS...]
//       starts the command and prints the milliseconds until the screen
//       point (X, Y) shows the colour (start-up to first paint) and its pid
//   x11_paint_probe wait X Y RRGGBB
//       waits until the point shows the colour (a window gone, say)
//   x11_paint_probe expose X Y RRGGBB [N]
//       covers the whole screen with a magenta window, uncovers it, and
//       prints the milliseconds until (X, Y) shows the colour again: the
//       time a full repaint takes (the median of N, default 15)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

unsigned long pixelAt(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0ul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// Polls until the point shows the colour; milliseconds since `from`, or -1
// after the timeout.
double waitFor(Display* display, int x, int y, unsigned long rgb, Clock::time_point from, double timeoutMs = 30000)
{
    while (true) {
        if (pixelAt(display, x, y) == rgb)
            return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
        if (std::chrono::duration<double, std::milli>(Clock::now() - from).count() > timeoutMs)
            return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

int usage()
{
    std::fputs("usage: x11_paint_probe start X Y RRGGBB COMMAND [ARGS...]\n"
               "       x11_paint_probe wait X Y RRGGBB\n"
               "       x11_paint_probe expose X Y RRGGBB [N]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
        return usage();
    const std::string mode = argv[1];
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const unsigned long rgb = std::strtoul(argv[4], nullptr, 16);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("x11_paint_probe: no display\n", stderr);
        return 1;
    }
    if (mode == "start" && argc >= 6) {
        const auto started = Clock::now();
        const pid_t child = fork();
        if (child == 0) {
            execvp(argv[5], argv + 5);
            _exit(127);
        }
        const double ms = waitFor(display, x, y, rgb, started);
        std::printf("%.1f %d\n", ms, int(child));
        return ms < 0 ? 1 : 0;
    }
    if (mode == "wait")
        return waitFor(display, x, y, rgb, Clock::now()) < 0 ? 1 : 0;
    if (mode == "expose") {
        const int rounds = argc > 5 ? std::atoi(argv[5]) : 15;
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xFF00FF;
        const Window cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, DisplayWidth(display, screen),
                                           DisplayHeight(display, screen), 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        std::vector<double> times;
        for (int i = 0; i < rounds; ++i) {
            XMapRaised(display, cover);
            XSync(display, False);
            if (waitFor(display, x, y, 0xFF00FF, Clock::now(), 5000) < 0)
                return 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            XUnmapWindow(display, cover);
            XSync(display, False);
            const double ms = waitFor(display, x, y, rgb, Clock::now());
            if (ms < 0)
                return 1;
            times.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::sort(times.begin(), times.end());
        std::printf("%.1f\n", times[times.size() / 2]);
        return 0;
    }
    return usage();
}
