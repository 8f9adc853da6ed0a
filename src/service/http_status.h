#pragma once

#include <QString>

namespace orvik::native {

// "401 Unauthorized"; a code without a standard phrase gives
// "599 <unknown status code>".
QString status_line(int status);

}  // namespace orvik::native
