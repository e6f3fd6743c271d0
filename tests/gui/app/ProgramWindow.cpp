/*
 * Finds a window of another process over its own X connection and sends it a close request. Open
 * makes the connection that the other calls use, so it has to succeed before them. WaitForWindow
 * polls the root window's direct children until one passes the process, visibility and title
 * checks; its result is what RequestClose takes.
 */
#include "ProgramWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace
{
Display* D(void* d)
{
    return static_cast<Display*>(d);
}

bool PidOf(Display* d, Window w, pid_t& pid)
{
    // True looks up an existing atom only: None means that no client has named it yet, so no
    // window can carry the property.
    Atom prop = XInternAtom(d, "_NET_WM_PID", True);
    if (prop == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool ok = XGetWindowProperty(d, w, prop, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                 &after, &data) == Success &&
              data && count == 1;
    // Xlib returns 32-bit property items as longs, 8 bytes each on 64-bit Linux, hence the cast
    // through unsigned long.
    if (ok) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return ok;
}

std::string TitleOf(Display* d, Window w)
{
    char* name = nullptr;
    std::string out;
    if (XFetchName(d, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
}
} // namespace

ProgramWindow::~ProgramWindow()
{
    if (display) XCloseDisplay(D(display));
}

bool ProgramWindow::Open()
{
    display = XOpenDisplay(nullptr);
    return display != nullptr;
}

unsigned long ProgramWindow::WaitForWindow(pid_t pid, const std::string& title, int timeoutMs,
                                           unsigned long except)
{
    Display* d = D(display);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        Window root, parent, *children = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n))
        {
            for (unsigned i = 0; i < n && !found; ++i)
            {
                XWindowAttributes a;
                pid_t owner = 0;
                // rfind from position 0 matches only at the start, so this is a prefix test, and
                // an empty title fits every window.
                if (children[i] != except && XGetWindowAttributes(d, children[i], &a) &&
                    a.map_state == IsViewable && PidOf(d, children[i], owner) && owner == pid &&
                    TitleOf(d, children[i]).rfind(title, 0) == 0)
                    found = children[i];
            }
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool ProgramWindow::RequestClose(unsigned long window)
{
    Display* d = D(display);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    bool ok = XSendEvent(d, window, False, NoEventMask, &e) != 0;
    // Without the flush the event could stay in Xlib's buffer. A true result means sent, not
    // closed.
    XFlush(d);
    return ok;
}
