#pragma once
// The one-time agreement that dictated or selected text may be sent to the
// rewrite service. App suggestions and the selected-text rewrite can only
// be switched on once it is given; nothing here withdraws it.

#include "ui/core/base/storage.h"

#include <QDateTime>
#include <QString>

namespace orvik::ui {

struct RewriteOptIn {
    bool enabled = false;
    QString acceptedAt;  // ISO 8601, empty when never accepted

    bool operator==(const RewriteOptIn &) const = default;
};

// Enabled only when stored as a JSON object whose "enabled" is true.
RewriteOptIn readRewriteOptIn(const Storage &storage);
// Records the agreement, with its time.
void acceptRewriteOptIn(Storage &storage, const QDateTime &now = QDateTime::currentDateTimeUtc());
// Records a refusal: off, and no time of acceptance.
void declineRewriteOptIn(Storage &storage);

}  // namespace orvik::ui
