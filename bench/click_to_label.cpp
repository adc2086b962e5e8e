// Click to label redrawn, as the X server sees it: finds the top-level
// window of a given title, presses and releases the mouse button over a
// point of it (XTest), and times from the release to the first damage
// (XDamage) of the window's band where the label is. Prints the median and
// the 90th percentile of the rounds in microseconds:
//   click_to_label_us p50 P p90 Q rounds N
// Usage: click_to_label TITLE BUTTON_X BUTTON_Y LABEL_Y LABEL_H [ROUNDS]
// (window coordinates). Needs DISPLAY; exits 1 with one line on failure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

Window findByTitle(Display* display, Window from, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, from, &name) != 0 && name != nullptr) {
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    if (same) return from;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, from, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) found = findByTitle(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

/// Waits up to `millis` for damage events; gives true when one of them
/// touched rows [top, top + height) of the window.
bool awaitDamage(Display* display, int damageEvent, int top, int height, int millis) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != damageEvent + XDamageNotify) continue;
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      if (damage.area.y < top + height && damage.area.y + damage.area.height > top) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    ::poll(&ready, 1, static_cast<int>(left));
  }
}

/// Takes damage events until none has come for `quietMillis`.
void drain(Display* display, int quietMillis) {
  for (;;) {
    XSync(display, False);
    bool any = false;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      any = true;
    }
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    if (!any && ::poll(&ready, 1, quietMillis) == 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: click_to_label TITLE BUTTON_X BUTTON_Y LABEL_Y LABEL_H [ROUNDS]\n");
    return 1;
  }
  const char* title = argv[1];
  const int buttonX = std::atoi(argv[2]), buttonY = std::atoi(argv[3]);
  const int labelY = std::atoi(argv[4]), labelH = std::atoi(argv[5]);
  const int rounds = argc > 6 ? std::atoi(argv[6]) : 30;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "click_to_label: cannot open the display\n");
    return 1;
  }
  int damageEvent = 0, damageError = 0, xtest = 0, major = 0, minor = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError) ||
      !XTestQueryExtension(display, &xtest, &xtest, &major, &minor)) {
    std::fprintf(stderr, "click_to_label: the X server lacks DAMAGE or XTEST\n");
    return 1;
  }
  Window window = 0;
  for (int i = 0; i < 200 && window == 0; ++i) {
    window = findByTitle(display, DefaultRootWindow(display), title);
    if (window == 0) ::poll(nullptr, 0, 50);
  }
  if (window == 0) {
    std::fprintf(stderr, "click_to_label: no window titled \"%s\"\n", title);
    return 1;
  }
  XDamageCreate(display, window, XDamageReportRawRectangles);
  int rootX = 0, rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), buttonX, buttonY, &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
  drain(display, 300);

  std::vector<double> micros;
  for (int round = 0; round < rounds; ++round) {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    drain(display, 50);  // the pressed button painted
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    const auto released = Clock::now();
    if (!awaitDamage(display, damageEvent, labelY, labelH, 2000)) {
      std::fprintf(stderr, "click_to_label: the label was not redrawn within 2 s of click %d\n", round + 1);
      return 1;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - released).count());
    drain(display, 50);
  }
  std::sort(micros.begin(), micros.end());
  std::printf("click_to_label_us p50 %.0f p90 %.0f rounds %d\n", micros[micros.size() / 2],
              micros[micros.size() * 9 / 10], rounds);
  XCloseDisplay(display);
  return 0;
}
