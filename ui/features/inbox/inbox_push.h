#pragma once
// A dictation pushed to the desktop from elsewhere (the phone, the
// messaging bot), as one "inbox" message of the inbox stream carries it.

#include <QString>

#include <optional>

namespace orvik::ui {

struct InboxPush {
    QString text;
    QString sourceDevice;  // may be empty
    QString language;
    QString receivedAt;  // ISO 8601, as the service wrote it

    bool operator==(const InboxPush &) const = default;
};

// The push in a message's data: a JSON object whose "type" is
// "inbox.push", with a non-blank "text" and "metadata" holding
// "source_device", "lang" and "received_at" as strings. Anything else
// gives nothing; unknown fields are ignored.
std::optional<InboxPush> readInboxPush(const QString &data);

}  // namespace orvik::ui
