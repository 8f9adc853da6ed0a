/*
 * Holds the user's choice and the latest input list, and derives the input a recording should
 * read. refresh rereads the list through list_, emits inputsChanged on any difference and, while
 * followers exist, runs the choice through MicrophoneFallback and applyStep. applyStep in turn
 * emits inputToUseChanged, fellBack or returned. Watching begins when a recording follows or
 * someone connects to inputsChanged. It uses a QMediaDevices notifier for the system list, plus a
 * poll every kPollMs that stops itself once nobody is left.
 */
#include "ui/core/audio/microphone_selector.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QMetaMethod>

namespace orvik::ui {

QList<AudioInputInfo> systemAudioInputs()
{
    QList<AudioInputInfo> inputs;
    for (const QAudioDevice &device : QMediaDevices::audioInputs())
        inputs.append({QString::fromUtf8(device.id()), device.description()});
    return inputs;
}

// Delegates to the list constructor and marks the list as the system's, so watch() also listens
// for Qt's change notices.
MicrophoneSelector::MicrophoneSelector(QObject *parent) : MicrophoneSelector([] { return systemAudioInputs(); }, parent)
{
    system_ = true;
}

MicrophoneSelector::MicrophoneSelector(InputList inputs, QObject *parent) : QObject(parent), list_(std::move(inputs))
{
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &MicrophoneSelector::pollTick);
}

MicrophoneSelector::~MicrophoneSelector() = default;

void MicrophoneSelector::setChoice(const QString &id, const QString &description)
{
    // The same choice again produces no step, so there is no repeated announcement; a cleared id
    // also clears the description.
    if (id == chosenId_ && description == chosenDescription_)
        return;
    chosenId_ = id;
    chosenDescription_ = id.isEmpty() ? QString() : description;
    // With a live recording, a new choice moves it at once.
    if (followers_ > 0)
        applyStep(fallback_.follow(chosenId_, presentIds()));
}

QList<AudioInputInfo> MicrophoneSelector::inputs()
{
    refresh();
    return inputs_;
}

QString MicrophoneSelector::inputToOpen(bool recording)
{
    refresh();
    if (!recording)
        return presentIds().contains(chosenId_) ? chosenId_ : QString();
    const MicrophoneFallback::Step step = fallback_.follow(chosenId_, presentIds());
    applyStep(step);
    return step.deviceId;
}

void MicrophoneSelector::follow()
{
    // The first follower sets inUse_ to the input the recording just opened, so applyStep signals
    // only a real change.
    if (followers_++ == 0)
        inUse_ = presentIds().contains(chosenId_) ? chosenId_ : QString();
    watch();
}

void MicrophoneSelector::unfollow()
{
    // An extra unfollow is ignored rather than driving the count negative.
    if (followers_ > 0)
        --followers_;
}

void MicrophoneSelector::refresh()
{
    QList<AudioInputInfo> now = list_();
    // read_ makes the first read announce even an empty list, which would otherwise equal the
    // initial inputs_.
    if (read_ && now == inputs_)
        return;
    read_ = true;
    inputs_ = std::move(now);
    Q_EMIT inputsChanged();
    if (followers_ > 0)
        applyStep(fallback_.follow(chosenId_, presentIds()));
}

void MicrophoneSelector::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&MicrophoneSelector::inputsChanged))
        watch();
    QObject::connectNotify(signal);
}

void MicrophoneSelector::watch()
{
    // Where the platform announces changes, they arrive at once; the poll
    // covers the platforms that do not.
    if (system_ && !devices_) {
        devices_ = std::make_unique<QMediaDevices>();
        // Queued, so refresh runs later from the event loop rather than inside the notifier's
        // emission.
        connect(devices_.get(), &QMediaDevices::audioInputsChanged, this, &MicrophoneSelector::refresh,
                Qt::QueuedConnection);
    }
    if (!poll_.isActive())
        poll_.start();
}

void MicrophoneSelector::pollTick()
{
    // Nobody left to tell: stop until someone watches again.
    if (followers_ == 0 && !isSignalConnected(QMetaMethod::fromSignal(&MicrophoneSelector::inputsChanged))) {
        poll_.stop();
        return;
    }
    refresh();
}

QStringList MicrophoneSelector::presentIds() const
{
    QStringList ids;
    ids.reserve(inputs_.size());
    for (const AudioInputInfo &input : inputs_)
        ids.append(input.id);
    return ids;
}

void MicrophoneSelector::applyStep(const MicrophoneFallback::Step &step)
{
    // Recordings move first, so that whoever hears the news finds them moved.
    if (followers_ > 0 && step.deviceId != inUse_) {
        inUse_ = step.deviceId;
        Q_EMIT inputToUseChanged(inUse_);
    }
    // Announcements go out even without followers; for example, a recording's inputToOpen reports
    // FellBack when it opens on the default.
    if (step.change == MicrophoneFallback::Change::FellBack)
        Q_EMIT fellBack(chosenDescription_);
    else if (step.change == MicrophoneFallback::Change::Returned)
        Q_EMIT returned(chosenDescription_);
}

}  // namespace orvik::ui
