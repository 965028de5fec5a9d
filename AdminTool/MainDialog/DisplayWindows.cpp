/*
 * Works on the X server directly, with connections of its own, to find another program's window by
 * title, picture the screen and ask the window to close. CloseWindowWhenShown searches the window
 * tree repeatedly until the title turns up or time runs out, then calls SaveScreen before it sends
 * the close request, so the picture still shows the window.
 */
#include "AdminTool/MainDialog/DisplayWindows.h"

// Qt first: the X headers define names (Status, None) that Qt's use.
#include <QImage>
#include <thread>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

namespace display_test {

namespace {

// Searches depth first from the given window and returns 0 when nothing matches. Titles passed on
// the way are collected even without a match, which lets a caller report what was there instead.
Window FindWindow(Display* display, Window window, const std::string& title, std::set<std::string>& seen) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        const std::string text = name;
        XFree(name);
        seen.insert(text);
        if (text == title) return window;
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = FindWindow(display, children[i], title, seen);
    if (children != nullptr) XFree(children);
    return found;
}

// Sends the message a window manager sends for its close button, so the program can react as it
// would to a user; the window is not destroyed from here.
void CloseWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    // Xlib only queues the event; the flush sends it.
    XFlush(display);
}

}  // namespace

bool CloseWindowWhenShown(const std::string& title, std::chrono::seconds limit, std::set<std::string>& seen) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    Window found = 0;
    // A scan every 100 ms or so: a limit of 5 seconds allows about 50. With a limit of zero no
    // scan is made.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (found == 0 && std::chrono::steady_clock::now() < end) {
        found = FindWindow(display, DefaultRootWindow(display), title, seen);
        if (found == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (found != 0) {
        // Let the window finish drawing before it is pictured and closed.
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    XCloseDisplay(display);
    if (found == 0) return false;
    SaveScreen("window-grabs/program-under-display.png");
    // Window numbers belong to the server, not to a connection, so the one found earlier is still
    // good here.
    display = XOpenDisplay(nullptr);
    if (display != nullptr) CloseWindow(display, found);
    if (display != nullptr) XCloseDisplay(display);
    return true;
}

bool SaveScreen(const std::string& path) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    bool saved = false;
    if (image != nullptr) {
        QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y) {
            for (int x = 0; x < attributes.width; ++x) {
                // The picture format wants the top byte set: pixel 0x00112233 becomes 0xFF112233.
                picture.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000U);
            }
        }
        saved = picture.save(QString::fromStdString(path));
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return saved;
}

}  // namespace display_test
