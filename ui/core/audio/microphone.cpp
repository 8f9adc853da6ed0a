#include "ui/core/audio/microphone.h"

#include "ui/core/audio/voice_processor.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

namespace orvik::ui {
namespace {

constexpr QLatin1StringView kNoSuchInput("Requested device not found");

QAudioDevice chooseDevice(const QString &wanted)
{
    const QString id = wanted.isEmpty() ? qEnvironmentVariable("ORVIK_AUDIO_INPUT") : wanted;
    if (!id.isEmpty()) {
        for (const QAudioDevice &device : QMediaDevices::audioInputs()) {
            if (QString::fromUtf8(device.id()) == id)
                return device;
        }
        return {};
    }
    return QMediaDevices::defaultAudioInput();
}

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
    const QAudioDevice device = chooseDevice(constraints.deviceId);
    if (device.isNull())
        return std::unexpected(QString(kNoSuchInput));

    QAudioFormat format;
    format.setSampleRate(MicrophoneStream::kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    bool integer = false;
    if (!device.isFormatSupported(format)) {
        format.setSampleFormat(QAudioFormat::Int16);
        integer = true;
        if (!device.isFormatSupported(format))
            return std::unexpected(QStringLiteral("the microphone does not offer 48 kHz mono audio"));
    }

    std::unique_ptr<MicrophoneStream> stream(new MicrophoneStream);
    stream->integerSamples_ = integer;
    stream->bytesPerSample_ = integer ? 2 : 4;
    if (constraints.voiceProcessing) {
        auto processor = VoiceProcessor::create(MicrophoneStream::kSampleRate);
        if (!processor)
            return std::unexpected(processor.error());
        stream->processor_ = std::move(*processor);
    }
    stream->source_ = std::make_unique<QAudioSource>(device, format);
    // Small buffers: the first word must not wait for a large period.
    stream->source_->setBufferSize(MicrophoneStream::kSampleRate / 50 * stream->bytesPerSample_ * 4);
    stream->device_ = stream->source_->start();
    if (!stream->device_ || stream->source_->error() != QAudio::NoError)
        return std::unexpected(describe(stream->source_->error()));
    stream->live_ = true;
    auto *raw = stream.get();
    QObject::connect(stream->device_, &QIODevice::readyRead, raw, [raw] { raw->readAvailable(); });
    QObject::connect(stream->source_.get(), &QAudioSource::stateChanged, raw, [raw](QAudio::State state) {
        if (state == QAudio::StoppedState && raw->live_ && raw->source_->error() != QAudio::NoError) {
            raw->live_ = false;
            Q_EMIT raw->ended();
        }
    });
    return std::unique_ptr<AudioStream>(std::move(stream));
}

QString microphoneErrorName(const QString &error)
{
    return error == kNoSuchInput ? QStringLiteral("NotFoundError") : QStringLiteral("NotReadableError");
}

MicrophoneStream::~MicrophoneStream()
{
    stopTracks();
}

void MicrophoneStream::readAvailable()
{
    if (!live_ || !device_)
        return;
    const QByteArray bytes = device_->readAll();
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
    const std::vector<float> clean = processor_ ? processor_->process(raw) : std::move(raw);
    if (!clean.empty())
        Q_EMIT samples(QVector<float>(clean.begin(), clean.end()));
}

void MicrophoneStream::stopTracks()
{
    if (!live_)
        return;
    readAvailable();  // what was spoken up to the stop belongs to the recording
    live_ = false;
    if (processor_) {
        const std::vector<float> rest = processor_->flush();
        if (!rest.empty())
            Q_EMIT samples(QVector<float>(rest.begin(), rest.end()));
    }
    if (source_)
        source_->stop();
    device_ = nullptr;
}

}  // namespace orvik::ui
