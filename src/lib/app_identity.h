#pragma once
// Fixed identity of the process and the configuration of its main window.

#include <QSize>

namespace orvik::native {

inline constexpr char kProductName[] = "Orvik";
inline constexpr char kVersion[] = "0.5.1-beta";
inline constexpr char kBundleIdentifier[] = "com.orvik.desktop";

inline constexpr char kMainWindowLabel[] = "main";
inline constexpr char kMainWindowTitle[] = "Orvik — Voice Typing";
inline constexpr QSize kMainWindowSize{380, 560};
inline constexpr QSize kMainWindowMinimumSize{340, 480};

}  // namespace orvik::native
