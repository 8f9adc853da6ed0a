// parse_json_strict on a service reply. What it accepts must survive a
// round trip: written out by Qt and parsed strictly again, it is the same
// value (the writer never repeats a member name, and nesting stays within
// the depth cap).
#include "src/service/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Qt writes infinities as null, so a value holding one cannot come back equal.
bool all_finite(const QJsonValue &value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray()) {
            if (!all_finite(v))
                return false;
        }
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!all_finite(it.value()))
                return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto parsed = orvik::native::parse_json_strict(
        QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (!parsed) {
        if (parsed.error().isEmpty())
            std::abort();
        return 0;
    }
    if (!all_finite(*parsed))
        return 0;
    // A scalar travels inside a one-element array: a document holds only those and objects.
    const QJsonArray wrapped{*parsed};
    const QByteArray written = QJsonDocument(wrapped).toJson(QJsonDocument::Compact);
    const auto again = orvik::native::parse_json_strict(written);
    if (!again || !again->isArray() || again->toArray().size() != 1 || again->toArray().at(0) != *parsed)
        std::abort();
    return 0;
}
