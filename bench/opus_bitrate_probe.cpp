// Word accuracy of the local recogniser on whole recordings encoded by the
// recorder's own WebM/Opus encoder at several bit rates, next to the same
// speech sent as the 16 kHz WAV of the streamed path, and the size per minute
// of each. It answers which bit rate loses no words against WAV.
// Figures per variant: word accuracy against the reference text, its
// difference from WAV's in points, the share of WAV's own transcript it
// reproduces, and kilobytes per minute of audio.
//   opus_bitrate_probe [--bitrates 16,24,32] [--jobs N] [--out FILE.json] MANIFEST
// MANIFEST: one recording a line, "group<TAB>audio file<TAB>reference text".

#include "backend/audio_decoder.h"
#include "backend/pocketsphinx_recognizer.h"
#include "ui/core/audio/file_audio_stream.h"
#include "ui/core/audio/media_codecs.h"
#include "ui/core/audio/microphone.h"
#include "ui/core/audio/pcm_conversion.h"
#include "ui/core/audio/webm_opus_encoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

using namespace orvik;

namespace {

// One manifest line: the group it is tallied under, the audio file path, and the reference text
// already split by normalisedWords, which readManifest never lets be empty.
struct Recording {
    QString group;
    QString path;
    QStringList reference;
};

// One way of sending a recording: WAV, or Opus at a bit rate. The recogniser
// answers small changes of its input with different words in both
// directions, so a control sends WAV of the same speech one 48 kHz sample
// later: a change that loses nothing, whose effect on the figures is the
// noise any bit rate's figures carry.
struct Variant {
    QString name;
    int bitRate = 0;  // 0 for WAV
    // Used only when bitRate is 0: encode then puts one zero sample in front of the speech before
    // resampling.
    bool delayed = false;
};

// The encoded upload is kept beside its transcript so the tallies can sum its size; results starts
// full of default entries that the workers overwrite.
struct Recognised {
    QByteArray bytes;
    QStringList words;
};

// Word errors of `hypothesis` against `reference`: substitutions, deletions
// and insertions of the cheapest alignment (word-level edit distance).
int wordErrors(const QStringList &reference, const QStringList &hypothesis)
{
    // Two rolling rows of the edit-distance table, so memory grows with the hypothesis only; row 0
    // says turning no reference words into j hypothesis words costs j insertions.
    std::vector<int> previous(hypothesis.size() + 1), current(hypothesis.size() + 1);
    for (qsizetype j = 0; j <= hypothesis.size(); ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= reference.size(); ++i) {
        // Column 0 of row i: i deletions against an empty hypothesis.
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= hypothesis.size(); ++j) {
            // Diagonal step, free when the words match; the other two terms are a deletion (from
            // above) and an insertion (from the left).
            const int substitution = previous[j - 1] + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1);
            current[j] = std::min({substitution, previous[j] + 1, current[j - 1] + 1});
        }
        // After the swap, previous holds the finished row i. Example: reference "a b c" and
        // hypothesis "a c" end at 1, one deletion; an empty reference gives the hypothesis length.
        std::swap(previous, current);
    }
    return previous[hypothesis.size()];
}

// Lower case, letters, digits and apostrophes only: how the recogniser's
// dictionary spells words.
QStringList normalisedWords(const QString &text)
{
    // Compiled once for all calls; it runs after toLower, so accented and non-Latin letters become
    // spaces too.
    static const QRegularExpression other(QStringLiteral("[^a-z0-9' ]+"));
    QString lower = text.toLower();
    lower.replace(QLatin1Char('-'), QLatin1Char(' '));
    lower.replace(other, QStringLiteral(" "));
    // SkipEmptyParts drops the gaps the replacements leave, so "Hello, world!" gives "hello",
    // "world".
    return lower.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

std::expected<std::vector<Recording>, QString> readManifest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::unexpected(QStringLiteral("cannot read %1").arg(path));
    std::vector<Recording> recordings;
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        // Blank lines are skipped but still counted, so error messages point at the right line of
        // the file.
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A reference that normalises to nothing is rejected, which keeps referenceWords above
        // zero for Tally::accuracy.
        if (fields.size() != 3 || normalisedWords(fields[2]).isEmpty())
            return std::unexpected(
                QStringLiteral("%1:%2: expected group, audio file and reference text").arg(path).arg(lineNumber));
        recordings.push_back({fields[0], fields[1], normalisedWords(fields[2])});
    }
    if (recordings.empty())
        return std::unexpected(QStringLiteral("%1 lists no recordings").arg(path));
    return recordings;
}

std::expected<QByteArray, QString> encode(std::span<const float> samples, const Variant &variant)
{
    if (variant.bitRate == 0) {
        std::vector<float> delayed;
        // The control: a one-sample shift at the microphone rate, made before resampling, so the
        // same speech reaches the recogniser as slightly different 16 kHz samples.
        if (variant.delayed) {
            delayed.reserve(samples.size() + 1);
            delayed.push_back(0.0f);
            delayed.insert(delayed.end(), samples.begin(), samples.end());
            // samples now views the local vector, which lives until the end of this WAV branch
            // where it is read.
            samples = delayed;
        }
        // Resampled to 16 kHz and turned into 16-bit WAV, the form the streamed path sends.
        auto resampled = ui::resampleTo16k(samples, ui::MicrophoneStream::kSampleRate);
        if (!resampled)
            return std::unexpected(resampled.error());
        return ui::encodeWav(ui::floatTo16Bit(*resampled), ui::kTargetSampleRate);
    }
    auto encoder = ui::WebmOpusEncoder::create(ui::MicrophoneStream::kSampleRate, variant.bitRate);
    if (!encoder)
        return std::unexpected(encoder.error());
    // 10 ms blocks, as the microphone delivers them.
    constexpr std::size_t kBlock = ui::MicrophoneStream::kSampleRate / 100;
    for (std::size_t at = 0; at < samples.size(); at += kBlock) {
        // The last block may be short: 1000 samples give blocks of 480, 480 and 40. Any push error
        // ends the encoding.
        if (auto pushed = (*encoder)->push(samples.subspan(at, std::min(kBlock, samples.size() - at))); !pushed)
            return std::unexpected(pushed.error());
    }
    // finish yields the whole WebM container, or the encoder's error.
    return (*encoder)->finish();
}

// WAV and Opus uploads both go through the backend's own decoder, so the encoding is the only
// difference the recogniser sees.
std::expected<Recognised, QString> recognise(backend::Recognizer &recognizer, const QByteArray &bytes)
{
    const std::span<const std::uint8_t> upload(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size()));
    const auto audio = backend::decode_audio(upload, 3600);
    if (!audio)
        return std::unexpected(QString::fromStdString(audio.error().message));
    const auto text = recognizer.recognize(audio->samples);
    if (!text)
        return std::unexpected(QString::fromStdString(text.error()));
    return Recognised{bytes, normalisedWords(QString::fromStdString(*text))};
}

// Totals over a set of recordings for one variant.
struct Tally {
    qint64 referenceWords = 0;
    qint64 errors = 0;
    qint64 wavWords = 0;          // words of the WAV transcripts
    qint64 errorsAgainstWav = 0;  // taking the WAV transcript as the reference
    qint64 bytes = 0;
    double seconds = 0;

    // Can fall below zero when insertions outnumber reference words; 7 errors against 100 words
    // give 93.0.
    double accuracy() const { return 100.0 * (1.0 - double(errors) / double(referenceWords)); }
    double agreementWithWav() const
    {
        // An empty WAV transcript counts as 100% agreement whatever the variant produced.
        return wavWords == 0 ? 100.0 : 100.0 * (1.0 - double(errorsAgainstWav) / double(wavWords));
    }
    // Kilobytes per second times 60: 240,000 bytes over 60 s give 240 KB/minute.
    double kilobytesPerMinute() const { return double(bytes) / 1000.0 / seconds * 60.0; }
};

// Returns exit status 1 so callers can write return fail(...).
int fail(const QString &message)
{
    std::fprintf(stderr, "opus_bitrate_probe: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // Default bit rates in kb/s; --bitrates replaces the whole list rather than adding to it.
    QList<int> bitRates{16, 24, 32, 40, 48, 64};
    int jobs = 2;
    QString outPath;
    QString manifestPath;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // A flag with no value after it falls through to the usage message, since it starts with
        // '-'.
        if (arg == QStringLiteral("--bitrates") && !args.isEmpty()) {
            bitRates.clear();
            for (const QString &rate : args.takeFirst().split(QLatin1Char(','))) {
                bool ok = false;
                const int kbps = rate.toInt(&ok);
                // Checked in bits per second against the encoder's own limits; text that is not a
                // number fails too.
                if (!ok || kbps * 1000 < ui::WebmOpusEncoder::kMinBitRate ||
                    kbps * 1000 > ui::WebmOpusEncoder::kMaxBitRate)
                    return fail(QStringLiteral("not a usable bit rate in kb/s: %1").arg(rate));
                bitRates << kbps;
            }
        } else if (arg == QStringLiteral("--jobs") && !args.isEmpty()) {
            // toInt gives 0 for text that is not a number, so a bad value means one worker.
            jobs = std::max(1, args.takeFirst().toInt());
        } else if (arg == QStringLiteral("--out") && !args.isEmpty()) {
            outPath = args.takeFirst();
        } else if (manifestPath.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            manifestPath = arg;
        } else {
            return fail(QStringLiteral("usage: opus_bitrate_probe [--bitrates 16,24,...] [--jobs N] "
                                       "[--out FILE.json] MANIFEST"));
        }
    }
    if (manifestPath.isEmpty())
        return fail(QStringLiteral("no manifest given"));
    const auto recordings = readManifest(manifestPath);
    if (!recordings)
        return fail(recordings.error());

    // Order matters: index 0 is the WAV baseline that "vs WAV" and "same as WAV" compare against,
    // index 1 the control.
    std::vector<Variant> variants{{QStringLiteral("WAV 16 kHz"), 0, false}, {QStringLiteral("WAV +1 sample"), 0, true}};
    // Sorted so the Opus rows print in rising bit rate whatever order --bitrates gave; duplicates
    // stay.
    std::sort(bitRates.begin(), bitRates.end());
    for (const int kbps : bitRates)
        variants.push_back({QStringLiteral("Opus %1 kb/s").arg(kbps), kbps * 1000, false});

    // Given the worker count, as that many threads call recognize at once.
    auto recognizer = backend::make_pocketsphinx_recognizer(ORVIK_POCKETSPHINX_MODEL_DIR, std::size_t(jobs));
    if (!recognizer)
        return fail(QString::fromStdString(recognizer.error()));
    // Loaded before any worker decodes a file or creates an encoder.
    if (auto codecs = ui::loadMediaCodecs(); !codecs)
        return fail(codecs.error());

    // results[recording][variant]
    std::vector<std::vector<Recognised>> results(recordings->size(), std::vector<Recognised>(variants.size()));
    std::vector<double> seconds(recordings->size());
    // Each worker claims indices with next++, so every recording goes to exactly one thread and
    // its results and seconds slots are written without a lock.
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    QString failure;
    auto work = [&] {
        for (std::size_t r = next++; r < recordings->size(); r = next++) {
            const Recording &recording = (*recordings)[r];
            // Only the first failure is kept; a failing worker stops taking recordings while the
            // others run on to the end of the list.
            auto reportFailure = [&](const QString &what) {
                std::lock_guard lock(failureMutex);
                if (failure.isEmpty())
                    failure = recording.path + QStringLiteral(": ") + what;
            };
            const auto samples = ui::decodeAudioFile(recording.path, ui::MicrophoneStream::kSampleRate);
            if (!samples) {
                reportFailure(samples.error());
                return;
            }
            // Audio length from the sample count at the microphone rate, summed later for KB per
            // minute.
            seconds[r] = double(samples->size()) / ui::MicrophoneStream::kSampleRate;
            for (std::size_t v = 0; v < variants.size(); ++v) {
                const auto bytes = encode(*samples, variants[v]);
                if (!bytes) {
                    reportFailure(variants[v].name + QStringLiteral(": ") + bytes.error());
                    return;
                }
                const auto recognised = recognise(**recognizer, *bytes);
                if (!recognised) {
                    reportFailure(variants[v].name + QStringLiteral(": ") + recognised.error());
                    return;
                }
                results[r][v] = *recognised;
            }
        }
    };
    std::vector<std::jthread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back(work);
    // Destroying the jthreads joins them, so every result and the failure text are complete before
    // they are read below.
    workers.clear();
    if (!failure.isEmpty())
        return fail(failure);

    // Tallies per group and over everything ("all").
    std::map<QString, std::vector<Tally>> tallies;
    QJsonArray perRecording;
    for (std::size_t r = 0; r < recordings->size(); ++r) {
        const Recording &recording = (*recordings)[r];
        // This recording's WAV transcript is the reference for the agreement figures of every
        // variant, itself included.
        const QStringList &wavWords = results[r][0].words;
        QJsonObject entry{{QStringLiteral("group"), recording.group},
                          {QStringLiteral("file"), recording.path},
                          {QStringLiteral("reference"), recording.reference.join(QLatin1Char(' '))},
                          {QStringLiteral("seconds"), seconds[r]}};
        QJsonObject hypotheses;
        // Each recording goes into two rows: its own group and "all".
        for (const QString &group : {recording.group, QStringLiteral("all")}) {
            auto &row = tallies[group];
            // Sized on first use; later resizes to the same size keep the totals.
            row.resize(variants.size());
            for (std::size_t v = 0; v < variants.size(); ++v) {
                Tally &t = row[v];
                t.referenceWords += recording.reference.size();
                t.errors += wordErrors(recording.reference, results[r][v].words);
                t.wavWords += wavWords.size();
                // Zero for variant 0, so the WAV row always shows 100% same as WAV.
                t.errorsAgainstWav += wordErrors(wavWords, results[r][v].words);
                t.bytes += results[r][v].bytes.size();
                t.seconds += seconds[r];
            }
        }
        for (std::size_t v = 0; v < variants.size(); ++v)
            hypotheses[variants[v].name] = results[r][v].words.join(QLatin1Char(' '));
        entry[QStringLiteral("hypotheses")] = hypotheses;
        perRecording.append(entry);
    }

    QJsonArray summary;
    // std::map walks the groups in key order, with "all" sorted among them.
    for (const auto &[group, row] : tallies) {
        // The WAV row, so the "vs WAV" column reads 0 for WAV itself.
        const Tally &wav = row[0];
        std::printf("\n%s: %zu recordings, %.0f s of speech, %lld reference words\n", qPrintable(group),
                    std::size_t(std::count_if(
                        recordings->begin(), recordings->end(),
                        [&](const Recording &x) { return group == QStringLiteral("all") || x.group == group; })),
                    wav.seconds, static_cast<long long>(wav.referenceWords));
        std::printf("  %-14s %10s %10s %12s %12s\n", "variant", "accuracy", "vs WAV", "same as WAV", "KB/minute");
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const Tally &t = row[v];
            std::printf("  %-14s %9.1f%% %+9.1f %11.1f%% %12.1f\n", qPrintable(variants[v].name), t.accuracy(),
                        t.accuracy() - wav.accuracy(), t.agreementWithWav(), t.kilobytesPerMinute());
            summary.append(QJsonObject{{QStringLiteral("group"), group},
                                       {QStringLiteral("variant"), variants[v].name},
                                       {QStringLiteral("bit_rate"), variants[v].bitRate},
                                       {QStringLiteral("control"), variants[v].delayed},
                                       {QStringLiteral("reference_words"), t.referenceWords},
                                       {QStringLiteral("word_errors"), t.errors},
                                       {QStringLiteral("word_accuracy_percent"), t.accuracy()},
                                       {QStringLiteral("points_vs_wav"), t.accuracy() - wav.accuracy()},
                                       {QStringLiteral("agreement_with_wav_percent"), t.agreementWithWav()},
                                       {QStringLiteral("audio_seconds"), t.seconds},
                                       {QStringLiteral("bytes"), t.bytes},
                                       {QStringLiteral("kilobytes_per_minute"), t.kilobytesPerMinute()}});
        }
    }
    std::fflush(stdout);

    if (!outPath.isEmpty()) {
        // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves
        // any earlier file as it was.
        QSaveFile out(outPath);
        if (!out.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write %1").arg(outPath));
        out.write(QJsonDocument(
                      QJsonObject{{QStringLiteral("summary"), summary}, {QStringLiteral("recordings"), perRecording}})
                      .toJson());
        if (!out.commit())
            return fail(QStringLiteral("cannot write %1").arg(outPath));
    }
    return 0;
}
