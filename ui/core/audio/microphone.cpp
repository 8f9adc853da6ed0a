/*
 * Opens an input device as a mono 48 kHz stream and emits its audio as float blocks. The device
 * comes from an explicit id, then the selector's choice, then an environment variable, then the
 * system default. openMicrophone builds a MicrophoneStream, attaches a VoiceProcessor if asked,
 * and starts a Qt audio source. For a recording that follows the selector, it routes
 * inputToUseChanged into switchTo. startSource replaces the running source inside the same stream
 * object, after reading out what the old source still held. readAvailable converts each read to
 * floats, passes it through the processor and emits samples, and stopTracks drains the last read
 * and the processor's flush before stopping.
 */
#include "ui/core/audio/microphone.h"

#include "ui/core/audio/microphone_selector.h"
#include "ui/core/audio/voice_processor.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QLoggingCategory>
#include <QMediaDevices>

namespace orvik::ui {
namespace {

Q_LOGGING_CATEGORY(lcMicrophone, "orvik.ui.microphone")

constexpr QLatin1StringView kNoSuchInput("Requested device not found");

// A linear search that compares each UTF-8 decoded id; it returns a null device when nothing
// matches, and callers treat that as not found.
QAudioDevice inputById(const QString &id)
{
    for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
        if (QString::fromUtf8(device.id()) == id)
            return device;
    }
    return {};
}

// The input a stream opens, and whether it follows the user's choice.
QAudioDevice chooseDevice(const MicrophoneConstraints &constraints)
{
    // An explicit id wins and has no fallback: when that input is absent, the null device makes
    // openMicrophone fail with kNoSuchInput.
    if (!constraints.deviceId.isEmpty())
        return inputById(constraints.deviceId);
    if (constraints.selector) {
        // Chosen but gone since the list was read: the default serves.
        const QString id = constraints.selector->inputToOpen(constraints.recording);
        // An empty id from the selector stands for the system default, so no lookup is made.
        const QAudioDevice chosen = id.isEmpty() ? QAudioDevice() : inputById(id);
        return chosen.isNull() ? QMediaDevices::defaultAudioInput() : chosen;
    }
    // This is reached only without an id or a selector; a name that matches no input gives a null
    // device, and so an open failure rather than the default.
    const QString fromEnvironment = qEnvironmentVariable("ORVIK_AUDIO_INPUT");
    return fromEnvironment.isEmpty() ? QMediaDevices::defaultAudioInput() : inputById(fromEnvironment);
}

// Maps the source's error code to text for the user; NoError and any value outside the switch fall
// through to the generic message.
QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError: return QStringLiteral("the microphone could not be opened");
    case QAudio::IOError: return QStringLiteral("the microphone stopped delivering audio");
    case QAudio::UnderrunError: return QStringLiteral("the microphone fell behind");
    case QAudio::FatalError: return QStringLiteral("the audio system is not available");
    case QAudio::NoError: break;
    }
    return QStringLiteral("unknown microphone error");
}

}  // namespace

std::expected<std::unique_ptr<AudioStream>, QString> openMicrophone(const MicrophoneConstraints &constraints)
{
    const QAudioDevice device = chooseDevice(constraints);
    if (device.isNull())
        return std::unexpected(QString(kNoSuchInput));

    // Built with new because the constructor is private, and friendship does not let
    // std::make_unique call it.
    std::unique_ptr<MicrophoneStream> stream(new MicrophoneStream);
    if (constraints.voiceProcessing) {
        // The processor is built for kSampleRate before the source starts, so the first block
        // already goes through it; a creation failure aborts the open with the processor's
        // message.
        auto processor = VoiceProcessor::create(MicrophoneStream::kSampleRate);
        if (!processor)
            return std::unexpected(processor.error());
        stream->processor_ = std::move(*processor);
    }
    if (auto started = stream->startSource(device); !started)
        return std::unexpected(started.error());
    // live_ is set only once the source runs; until then readAvailable and the stateChanged
    // handler ignore everything.
    stream->live_ = true;
    // Only a recording that follows the selector, with no fixed id, subscribes; follow() makes the
    // selector keep watching, and raw as the connection context drops the link when the stream is
    // destroyed.
    if (constraints.selector && constraints.deviceId.isEmpty() && constraints.recording) {
        MicrophoneStream *raw = stream.get();
        stream->selector_ = constraints.selector;
        constraints.selector->follow();
        QObject::connect(constraints.selector, &MicrophoneSelector::inputToUseChanged, raw,
                         [raw](const QString &id) { raw->switchTo(id); });
    }
    return std::unique_ptr<AudioStream>(std::move(stream));
}

// Classification is by exact text: only the not-found message gives NotFoundError, while
// processor, format and start failures all give NotReadableError.
QString microphoneErrorName(const QString &error)
{
    return error == kNoSuchInput ? QStringLiteral("NotFoundError") : QStringLiteral("NotReadableError");
}

MicrophoneStream::~MicrophoneStream()
{
    // Drains pending audio and unfollows the selector even when the owner never called stopTracks.
    stopTracks();
}

std::expected<void, QString> MicrophoneStream::startSource(const QAudioDevice &device)
{
    // Float samples are tried first and Int16 is the fallback; integer records which one, so
    // readAvailable converts correctly.
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    bool integer = false;
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        integer = true;
        if (!device.isFormatSupported(format))
            return std::unexpected(QStringLiteral("the microphone does not offer 48 kHz mono audio"));
    }
    auto source = std::make_unique<QAudioSource>(device, format);
    const int bytesPerSample = integer ? 2 : 4;
    // Small buffers: the first word must not wait for a large period.
    source->setBufferSize(kSampleRate / 50 * bytesPerSample * 4);
    QIODevice *io = source->start();
    // A new source that fails leaves the current one untouched, so a failed switch keeps reading
    // the old input.
    if (!io || source->error() != QAudio::NoError)
        return std::unexpected(describe(source->error()));

    // What the previous input delivered up to now belongs to the recording.
    readAvailable();
    // Cutting both connections first means the old source's readyRead and its stop no longer reach
    // this stream's handlers.
    if (source_) {
        device_->disconnect(this);
        source_->disconnect(this);
        source_->stop();
        // Not deleted here: the switch may run inside its own signal.
        source_.release()->deleteLater();
    }
    source_ = std::move(source);
    device_ = io;
    deviceId_ = device.id();
    integerSamples_ = integer;
    bytesPerSample_ = bytesPerSample;
    // readyRead drives reading; besides it, only the explicit drains at a switch and at stop read
    // data.
    connect(device_, &QIODevice::readyRead, this, &MicrophoneStream::readAvailable);
    connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // Only a stop with an error while live ends the stream; an orderly stop, or one after
        // stopTracks cleared live_, is ignored.
        if (state != QAudio::StoppedState || !live_ || source_->error() == QAudio::NoError)
            return;
        // An input that went away may be one the choice moves from: look
        // again before giving up on the recording.
        const QAudioSource *failed = source_.get();
        if (selector_)
            selector_->refresh();
        if (source_.get() == failed && live_) {
            live_ = false;
            Q_EMIT ended();
        }
    });
    return {};
}

void MicrophoneStream::switchTo(const QString &deviceId)
{
    // A stopped stream never reopens.
    if (!live_)
        return;
    // An empty id, or one no longer present, means the system default.
    QAudioDevice device = deviceId.isEmpty() ? QMediaDevices::defaultAudioInput() : inputById(deviceId);
    if (device.isNull())
        device = QMediaDevices::defaultAudioInput();
    // Already reading that device means no restart and no signal; for example, the chosen input
    // vanished and the default is the device being read.
    if (device.isNull() || device.id() == deviceId_)
        return;
    if (auto started = startSource(device); !started) {
        // The input read so far goes on while it delivers.
        qCWarning(lcMicrophone) << "could not move the recording to" << device.description() << started.error();
        return;
    }
    // Carries the id now read, which startSource has just stored.
    Q_EMIT inputSwitched(deviceId_);
}

void MicrophoneStream::readAvailable()
{
    // Nothing is read before the stream goes live or after stopTracks cleared device_.
    if (!live_ || !device_)
        return;
    const QByteArray bytes = device_->readAll();
    // For example, 3840 bytes of Float audio make 960 samples.
    const qsizetype count = bytes.size() / bytesPerSample_;
    if (count == 0)
        return;
    std::vector<float> raw(static_cast<std::size_t>(count));
    if (integerSamples_) {
        const auto *in = reinterpret_cast<const qint16 *>(bytes.constData());
        for (qsizetype i = 0; i < count; ++i)
            raw[static_cast<std::size_t>(i)] = in[i] / 32768.0f;
    } else {
        std::memcpy(raw.data(), bytes.constData(), static_cast<std::size_t>(count) * sizeof(float));
    }
    // The processor may hold samples back and return nothing, hence the emptiness check.
    const std::vector<float> clean = processor_ ? processor_->process(raw) : std::move(raw);
    if (!clean.empty())
        Q_EMIT samples(QVector<float>(clean.begin(), clean.end()));
}

void MicrophoneStream::stopTracks()
{
    if (!live_)
        return;
    readAvailable();  // what was spoken up to the stop belongs to the recording
    // live_ is cleared only after the final read, because readAvailable returns early otherwise;
    // from here the source's stop no longer ends the stream.
    live_ = false;
    if (selector_) {
        // Disconnecting first means no switch can arrive mid-stop; unfollow lets the selector's
        // poll stop once nobody else watches.
        selector_->disconnect(this);
        selector_->unfollow();
        selector_.clear();
    }
    if (processor_) {
        // Flushed after the final read, so the processor's held samples come out last and in
        // order.
        const std::vector<float> rest = processor_->flush();
        if (!rest.empty())
            Q_EMIT samples(QVector<float>(rest.begin(), rest.end()));
    }
    if (source_)
        source_->stop();
    // device_ is nulled so any later read returns at once; source_ stays owned until the stream is
    // destroyed.
    device_ = nullptr;
}

}  // namespace orvik::ui
