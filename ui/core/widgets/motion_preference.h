#pragma once
// Whether the user asked the desktop for reduced motion. The answer comes
// from the desktop's own setting, read without blocking; until it arrives
// full motion is assumed.

#include <QByteArray>
#include <QObject>

#include <optional>

class QProcess;

namespace orvik::ui {

class MotionPreference : public QObject {
    Q_OBJECT
public:
    explicit MotionPreference(QObject *parent = nullptr);

    bool reducedMotion() const { return reduced_; }

    // Reads the desktop setting again; reducedMotionChanged follows when the
    // answer differs from the known one.
    void refresh();

    // Reads the answer of the desktop's settings tool ("true"/"false" for
    // whether animations are enabled); nothing for anything else.
    static std::optional<bool> reducedFromAnimationsSetting(const QByteArray &output);

Q_SIGNALS:
    void reducedMotionChanged(bool reduced);

private:
    void apply(bool reduced);

    QProcess *query_ = nullptr;
    bool reduced_ = false;
};

}  // namespace orvik::ui
