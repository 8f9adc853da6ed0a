#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace orvik::native {

// The service's privacy receipt in the client's form, or nothing when any of
// its five members is missing or of another type.
std::optional<QJsonObject> normalize_privacy_receipt(const QJsonValue &value);

}  // namespace orvik::native
