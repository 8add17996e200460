// From outside the game: how long from a key sent to the X server to the
// changed pixels on the screen, as an X client sees the root window. With a
// compositing manager running, the root holds what the compositor painted,
// so the figure includes its share. bench/screen_latency.sh runs it.
//
//   key_to_screen WINDOW_ID TRIALS
//
// Each trial reads the gun's band of the playfield on the screen, sends the
// right or the left arrow through XTEST (by turns, so the gun stays where it
// is), and reads the band again and again until it differs. Prints one
// latency in microseconds per line, or "timeout".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

long long nowMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000LL + t.tv_nsec / 1000;
}

// The band's pixels as the screen shows them.
std::vector<char> grab(Display* d, Window root, int x, int y, int w, int h) {
    XImage* image = XGetImage(d, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<char> out(image->data, image->data + std::size_t(image->bytes_per_line) * unsigned(h));
    XDestroyImage(image);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW_ID TRIALS\n", argv[0]);
        return 64;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int trials = std::atoi(argv[2]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "key_to_screen: no display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "key_to_screen: the X server has no XTEST\n");
        return 1;
    }
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, window, &a)) return 1;
    int ox = 0, oy = 0;
    Window child = 0;
    XTranslateCoordinates(d, window, root, 0, 0, &ox, &oy, &child);
    // The picture fills the window at a whole multiple of 640 x 480; the
    // gun's band is rows 312..331 of the picture and the playfield's 21
    // columns.
    const int scale = a.width / 640 > 0 ? a.width / 640 : 1;
    const int x = ox + (a.width - 640 * scale) / 2, y = oy + (a.height - 480 * scale) / 2 + 312 * scale;
    const int w = 21 * 8 * scale, h = 20 * scale;

    const KeyCode keys[] = {XKeysymToKeycode(d, XK_Right), XKeysymToKeycode(d, XK_Left)};
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(150'000, 260'000);
    for (int t = 0; t < trials; ++t) {
        const std::vector<char> before = grab(d, root, x, y, w, h);
        const KeyCode key = keys[t % 2];
        const long long sent = nowMicros();
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XTestFakeKeyEvent(d, key, False, CurrentTime);
        XFlush(d);
        long long seen = -1;
        while (nowMicros() - sent < 200'000) {
            if (grab(d, root, x, y, w, h) != before) {
                seen = nowMicros();
                break;
            }
        }
        if (seen < 0)
            std::printf("timeout\n");
        else
            std::printf("%lld\n", seen - sent);
        std::fflush(stdout);
        timespec rest{0, long(pause(random)) * 1000};
        nanosleep(&rest, nullptr);
    }
    XCloseDisplay(d);
    return 0;
}
