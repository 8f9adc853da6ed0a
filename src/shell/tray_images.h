#pragma once
// The two built-in tray images shown while recording: 32 x 32 RGBA, an idle
// mark on a dark rounded square and the same mark tinted blue.

#include <QImage>

namespace orvik::native {

enum class TrayImage { Idle, Recording };

// A null image if the built-in resource is missing (a broken build).
QImage tray_image(TrayImage which);

}  // namespace orvik::native
