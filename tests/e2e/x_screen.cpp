// The X server read in-process: a screenshot in milliseconds, where a tool started for each
// one takes seconds on a loaded machine and lets short-lived states pass unseen.
#include "tests/e2e/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace e2e {
namespace {

// Xlib's own handler ends the program on any error, such as a window that has just closed.
int IgnoreError(Display*, XErrorEvent*) {
  // Xlib ignores the value returned. The failed call then reports through its own result, which is
  // why the functions below check theirs.
  return 0;
}

// One connection for one question, closed after it.
class Connection {
 public:
  // The handler belongs to the whole process, not to one connection, and is set before the display
  // is opened. A display that cannot be opened leaves display_ null, which the users of Get() test
  // for.
  explicit Connection(const std::string& name) {
    XSetErrorHandler(IgnoreError);
    display_ = XOpenDisplay(name.c_str());
  }
  ~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  // A copy would close the same display a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* Get() const { return display_; }

 private:
  Display* display_ = nullptr;
};

// The number of zero bits below the mask's lowest set bit: 0xFF0000 gives 16, 0x00FF00 gives 8. A
// mask of 0 gives 0 where the loop would otherwise never end.
int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

}  // namespace

// The window is named by its decimal id. Text that is no number becomes id 0, for which the
// attribute query fails. place is written only on success.
bool PlaceOfWindow(const std::string& display, const std::string& window, WindowPlace& place) {
  const Connection connection(display);
  Display* x = connection.Get();
  if (x == nullptr || window.empty()) return false;
  const Window id = std::strtoul(window.c_str(), nullptr, 10);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x, id, &attributes) == 0) return false;
  Window child;
  int left = 0, top = 0;
  // The position in the attributes is relative to the parent, which under a window manager may be
  // a frame, so the window's own corner 0, 0 is translated to the root window instead.
  if (XTranslateCoordinates(x, id, DefaultRootWindow(x), 0, 0, &left, &top, &child) == 0) {
    return false;
  }
  place = {left, top, attributes.width, attributes.height};
  return true;
}

bool ScreenPixels(const std::string& display, WindowPlace& place, std::vector<uint32_t>& pixels) {
  const Connection connection(display);
  Display* x = connection.Get();
  if (x == nullptr) return false;
  const int screenWidth = DisplayWidth(x, DefaultScreen(x));
  const int screenHeight = DisplayHeight(x, DefaultScreen(x));
  // XGetImage fails for a rectangle that reaches off the screen, so it is cut first. With left -10
  // and width 100 the read goes from 0 to 90 and place comes back 90 wide.
  const int left = std::max(place.left, 0), top = std::max(place.top, 0);
  const int right = std::min(place.left + place.width, screenWidth);
  const int bottom = std::min(place.top + place.height, screenHeight);
  if (right <= left || bottom <= top) return false;
  // Read from the root window, so the pixels are those on the screen at that place, including any
  // other window lying on top.
  XImage* image = XGetImage(x, DefaultRootWindow(x), left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  place = {left, top, right - left, bottom - top};
  const int red = ShiftOf(image->red_mask), green = ShiftOf(image->green_mask),
            blue = ShiftOf(image->blue_mask);
  pixels.resize(static_cast<size_t>(place.width) * place.height);
  for (int row = 0; row < place.height; ++row) {
    for (int column = 0; column < place.width; ++column) {
      const unsigned long value = XGetPixel(image, column, row);
      // Each channel is moved down by its own shift and then to its fixed position. With the masks
      // 0xFF0000, 0x00FF00 and 0x0000FF a value 0x123456 comes out as it went in.
      pixels[static_cast<size_t>(row) * place.width + column] =
          static_cast<uint32_t>((value & image->red_mask) >> red) << 16 |
          static_cast<uint32_t>((value & image->green_mask) >> green) << 8 |
          static_cast<uint32_t>((value & image->blue_mask) >> blue);
    }
  }
  // The image is the client's own memory and closing the display does not free it.
  XDestroyImage(image);
  return true;
}

void KeysNeverRepeat(const std::string& display) {
  const Connection connection(display);
  if (connection.Get() == nullptr) return;
  // This is a setting of the server, not of the connection, so it stays in force after the
  // connection closes. The XSync waits until the server has taken it, before any key is sent.
  XAutoRepeatOff(connection.Get());
  XSync(connection.Get(), False);
}

bool DesktopPointer(const std::string& display, int& x, int& y) {
  const Connection connection(display);
  Display* server = connection.Get();
  if (server == nullptr) return false;
  Window root, child;
  int windowX = 0, windowY = 0;
  unsigned int buttons = 0;
  // The result is false when the pointer is on another screen than this root window. x and y
  // receive the position relative to the root; the other outputs are required by the call but not
  // used.
  return XQueryPointer(server, DefaultRootWindow(server), &root, &child, &x, &y, &windowX, &windowY,
                       &buttons) != 0;
}

}  // namespace e2e
