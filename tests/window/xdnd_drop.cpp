// Drops a file on an X window the way a file manager does, by the XDND
// protocol (version 5): enter with the type text/uri-list, a position over
// the window's middle, the drop, the file's URI handed over when the target
// asks for the selection, and the target's word that it has finished.
//
//   xdnd_drop WINDOW-ID FILE
//
// Exits 0 once the target has finished with the drop (whether it took the
// file is its own business), 1 when it does not answer within 20 seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

Atom atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

void sendClient(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = d;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &e);
    XFlush(d);
}

// The file's URI: file:// and the absolute path, every byte outside the
// unreserved ones and '/' written as %XX.
std::string fileUri(const std::string& path) {
    const std::string absolute = std::filesystem::absolute(path).string();
    std::string uri = "file://";
    for (const unsigned char c : absolute) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "\r\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xdnd_drop WINDOW-ID FILE\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "xdnd_drop: no display\n");
        return 1;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const std::string uri = fileUri(argv[2]);
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = atom(d, "XdndSelection"), uriList = atom(d, "text/uri-list");
    XSetSelectionOwner(d, selection, source, CurrentTime);

    XWindowAttributes attributes{};
    XGetWindowAttributes(d, target, &attributes);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, target, DefaultRootWindow(d), attributes.width / 2, attributes.height / 2, &x, &y, &child);

    sendClient(d, target, atom(d, "XdndEnter"), long(source), 5L << 24, long(uriList), 0, 0);
    sendClient(d, target, atom(d, "XdndPosition"), long(source), 0, (long(x) << 16) | y, CurrentTime,
               long(atom(d, "XdndActionCopy")));
    bool dropped = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (!XPending(d)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && e.xclient.message_type == atom(d, "XdndStatus") && !dropped) {
            // The target has seen where the file is: drop it there.
            sendClient(d, target, atom(d, "XdndDrop"), long(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == SelectionRequest) {
            // The target asks for the file's name.
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            reply.xselection.property = None;
            if (r.target == uriList) {
                XChangeProperty(d, r.requestor, r.property, uriList, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
                reply.xselection.property = r.property;
            }
            XSendEvent(d, r.requestor, False, NoEventMask, &reply);
            XFlush(d);
        } else if (e.type == ClientMessage && e.xclient.message_type == atom(d, "XdndFinished")) {
            XCloseDisplay(d);
            return 0;
        }
    }
    std::fprintf(stderr, "xdnd_drop: window 0x%lx did not finish with the drop within 20 s (%s)\n", target,
                 dropped ? "dropped" : "it never said where the file would go");
    XCloseDisplay(d);
    return 1;
}
