#pragma once
// The system clipboard as a facility the native commands can use from any
// thread. Failures carry the facility's own description.

#include <QString>

#include <expected>

namespace orvik::platform {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual std::expected<void, QString> write_text(const QString &text) = 0;
    virtual std::expected<QString, QString> read_text() = 0;
};

}  // namespace orvik::platform
