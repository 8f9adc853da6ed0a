#pragma once
// Secrets the backend hands out (session tokens, confirmation and link codes)
// and the one-way form in which it keeps them.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvik::backend {

// 256 random bits from the system's secure source, as 64 hex digits.
std::string random_token();

// Random letters and digits without look-alikes (no 0/O, 1/I/L), for codes a
// person types.
std::string random_code(std::size_t length);

// A random identifier for stored records ("dev_3f2a…").
std::string random_id(std::string_view prefix);

// SHA-256 as lower-case hex: what the database stores instead of a secret.
std::string token_hash(std::string_view token);

// Equality that takes the same time wherever the first difference is.
bool constant_time_equal(std::string_view a, std::string_view b);

}  // namespace orvik::backend
