// close_window WINDOW_ID: asks an X window to close the way a window manager
// does when the user clicks its close box, with a WM_DELETE_WINDOW message.
// The end-to-end test runs without a window manager and xdotool can only
// destroy or kill a window, which would skip the program's close handler.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

struct XFreer {
  void operator()(Atom* atoms) const { XFree(atoms); }
};

bool AcceptsDeleteMessage(Display* display, Window window, Atom deleteWindow) {
  Atom* raw = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &raw, &count) == 0) return false;
  const std::unique_ptr<Atom, XFreer> protocols(raw);
  for (int i = 0; i < count; ++i) {
    if (protocols.get()[i] == deleteWindow) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window WINDOW_ID\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long id = std::strtoul(argv[1], &end, 0);
  if (end == argv[1] || *end != '\0' || id == 0) {
    std::fprintf(stderr, "close_window: \"%s\" is not a window id\n", argv[1]);
    return 2;
  }
  const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "close_window: cannot open the display\n");
    return 1;
  }
  const Window window = id;
  const Atom protocols = XInternAtom(display.get(), "WM_PROTOCOLS", False);
  const Atom deleteWindow = XInternAtom(display.get(), "WM_DELETE_WINDOW", False);
  if (!AcceptsDeleteMessage(display.get(), window, deleteWindow)) {
    std::fprintf(stderr, "close_window: window 0x%lx does not take WM_DELETE_WINDOW\n", id);
    return 1;
  }

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = protocols;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(deleteWindow);
  event.xclient.data.l[1] = CurrentTime;
  if (XSendEvent(display.get(), window, False, NoEventMask, &event) == 0) {
    std::fprintf(stderr, "close_window: cannot send the message\n");
    return 1;
  }
  XSync(display.get(), False);
  return 0;
}
