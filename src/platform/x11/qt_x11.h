#pragma once
// Qt's own X11 connection, for the X11 back ends. Null when this process
// does not run on X11 (headless, Wayland): callers then report that the
// facility is unavailable.

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace orvik::platform::x11 {

Display *qt_display();
xcb_connection_t *qt_connection();

}  // namespace orvik::platform::x11
