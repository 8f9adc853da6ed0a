#pragma once
// The microphone the user chose and the inputs the sound server offers:
// what the Microphone choice lists, and which input a recording opens. While
// anyone watches (the settings room, a live recording) it follows the inputs
// as they come and go; a recording whose chosen input is unplugged moves to
// the system default, with one announcement per absence, and moves back
// when the input returns.

#include "ui/core/audio/microphone_fallback.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QMediaDevices;

namespace orvik::ui {

struct AudioInputInfo {
    QString id;           // the sound server's name for the input
    QString description;  // its human name

    bool operator==(const AudioInputInfo &) const = default;
};

// The inputs as Qt Multimedia lists them now (monitors of outputs are not
// among them).
QList<AudioInputInfo> systemAudioInputs();

class MicrophoneSelector final : public QObject {
    Q_OBJECT
public:
    using InputList = std::function<QList<AudioInputInfo>()>;
    // How often the inputs are compared while watched: Qt 6.4's PulseAudio
    // back end keeps its list current but never announces a change.
    static constexpr int kPollMs = 1000;

    // Follows the system's inputs.
    explicit MicrophoneSelector(QObject *parent = nullptr);
    // Follows the inputs `inputs` gives (a fixed set, for tests).
    MicrophoneSelector(InputList inputs, QObject *parent);
    ~MicrophoneSelector() override;

    // An empty id chooses the system default. The description names the
    // input while it is unplugged.
    void setChoice(const QString &id, const QString &description);
    const QString &chosenId() const { return chosenId_; }
    const QString &chosenDescription() const { return chosenDescription_; }

    // The inputs connected now, read afresh.
    QList<AudioInputInfo> inputs();

    // The id of the input to open now ("" for the system default). A
    // recording moves the fallback on, and may announce it; a probe (the
    // warm-up, a retry of the microphone) only asks.
    QString inputToOpen(bool recording);

    // A live recording follows the choice from `follow` to `unfollow`:
    // inputToUseChanged tells it where to read.
    void follow();
    void unfollow();

    // Reads the inputs again and announces what changed.
    void refresh();

Q_SIGNALS:
    // The list of inputs changed.
    void inputsChanged();
    // The chosen input is missing and a recording uses the system default.
    void fellBack(const QString &chosenDescription);
    // The chosen input is back and recordings use it again.
    void returned(const QString &chosenDescription);
    // For a live recording: the input to read now ("" for the default).
    void inputToUseChanged(const QString &deviceId);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void watch();
    void pollTick();
    QStringList presentIds() const;
    void applyStep(const MicrophoneFallback::Step &step);

    InputList list_;
    bool system_ = false;
    std::unique_ptr<QMediaDevices> devices_;
    QTimer poll_;
    QList<AudioInputInfo> inputs_;
    bool read_ = false;
    QString chosenId_;
    QString chosenDescription_;
    MicrophoneFallback fallback_;
    QString inUse_;  // what the live recordings were last told to read
    int followers_ = 0;
};

}  // namespace orvik::ui
