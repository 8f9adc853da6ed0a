#pragma once
// Which input a recording uses when the user chose a microphone: the chosen
// one while it is connected, the system default while it is not, and the
// chosen one again once it is back. Each change is reported once, so the
// user hears of a missing microphone once per absence, not at every
// recording.

#include <QString>
#include <QStringList>

namespace orvik::ui {

class MicrophoneFallback {
public:
    enum class Change { None, FellBack, Returned };

    struct Step {
        QString deviceId;  // the input to use; empty: the system default
        Change change = Change::None;

        bool operator==(const Step &) const = default;
    };

    // `chosenId` is the chosen input's id ("" for the system default),
    // `presentIds` the inputs connected now. A different choice than last
    // time starts afresh.
    Step follow(const QString &chosenId, const QStringList &presentIds);

    // The chosen input was missing when last followed.
    bool fallenBack() const { return fallenBack_; }

private:
    QString chosenId_;
    bool fallenBack_ = false;
};

}  // namespace orvik::ui
