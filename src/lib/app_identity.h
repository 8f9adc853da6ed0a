#pragma once
// Fixed identity of the process and the configuration of its main window.

#include "src/lib/product_identity.h"

#include <QSize>

namespace orvik::native {

inline constexpr char kMainWindowLabel[] = "main";
inline constexpr char kMainWindowTitle[] = "Orvik — Voice Typing";
inline constexpr QSize kMainWindowSize{380, 560};
inline constexpr QSize kMainWindowMinimumSize{340, 480};

}  // namespace orvik::native
