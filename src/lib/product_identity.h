#pragma once
// The product's name, version and application id, free of any library so
// that the smallest programs (orvik-cli's front) can print and use them.

namespace orvik::native {

inline constexpr char kProductName[] = "Orvik";
inline constexpr char kVersion[] = "0.5.1-beta";
inline constexpr char kBundleIdentifier[] = "com.orvik.desktop";

}  // namespace orvik::native
