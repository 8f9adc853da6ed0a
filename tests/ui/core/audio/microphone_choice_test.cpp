// The microphone choice against a real sound server: a private PulseAudio
// (tests/support/with-pulseaudio) with its "virtmic" source as the system
// default and a second pipe source that the test plugs in and out with
// pactl. Each source plays its own tone, so what the recording hears tells
// which input it reads.

#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "tests/support/pipe_speaker.h"
#include "ui/core/audio/microphone.h"
#include "ui/core/audio/microphone_selector.h"
#include "ui/core/window/main_controller.h"
#include "ui/features/settings_screens/language_room.h"

#include <QComboBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

using namespace orvik::ui;
using namespace std::chrono_literals;

namespace {

constexpr int kDefaultTone = 440;  // Hz, played by the default input
constexpr int kChosenTone = 1500;  // Hz, played by the chosen input
constexpr auto kLimit = 60s;       // generous: the machine is shared and busy

// `seconds` of a tone at 16 kHz.
std::vector<std::int16_t> tone(int hz, int seconds)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds) * orvik::test::PipeSpeaker::kRate);
    for (std::size_t n = 0; n < samples.size(); ++n)
        samples[n] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * hz * static_cast<double>(n) / 16000.0));
    return samples;
}

// pactl, run to its end; its output, or nothing when it failed.
std::optional<QString> pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "pactl " << arguments.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A second microphone, "SecondMic", that plays the chosen tone while it is
// plugged in. Each plug-in is a new pipe source with a FIFO of its own.
class SecondMicrophone {
public:
    static constexpr const char *kId = "secondmic";

    SecondMicrophone() { plugIn(); }
    ~SecondMicrophone() { unplug(); }

    void plugIn()
    {
        const QString fifo = dir_.filePath(QStringLiteral("second-%1.fifo").arg(++plugs_));
        const auto index =
            pactl({"load-module", "module-pipe-source", QStringLiteral("source_name=%1").arg(kId), "file=" + fifo,
                   "format=s16le", "rate=16000", "channels=1", "source_properties=device.description=SecondMic"});
        if (!index)
            return;
        module_ = *index;
        speaker_.emplace(fifo, tone(kChosenTone, 120), 0);
    }

    void unplug()
    {
        // The speaker goes first: a FIFO without its reader would end the
        // writing with SIGPIPE.
        speaker_.reset();
        if (!module_.isEmpty())
            pactl({"unload-module", std::exchange(module_, QString())});
    }

private:
    QTemporaryDir dir_;
    int plugs_ = 0;
    QString module_;
    std::optional<orvik::test::PipeSpeaker> speaker_;
};

// Which tone the recording hears, block by block.
class ToneEar {
public:
    explicit ToneEar(AudioStream &stream)
    {
        QObject::connect(&stream, &AudioStream::samples, &stream,
                         [this, rate = stream.sampleRate()](const QVector<float> &block) { hear(block, rate); });
    }
    // Starts counting afresh (the recording moved to another input).
    void reset() { run_ = 0; }
    // The last `blocks` loud blocks all carried the tone of `hz`.
    bool hearing(int hz, int blocks = 20) const { return tone_ == hz && run_ >= blocks; }

private:
    void hear(const QVector<float> &block, int rate)
    {
        if (block.size() < 256)
            return;
        double energy = 0;
        int crossings = 0;
        for (qsizetype i = 0; i < block.size(); ++i) {
            energy += double(block[i]) * block[i];
            if (i > 0 && (block[i - 1] < 0) != (block[i] < 0))
                ++crossings;
        }
        if (std::sqrt(energy / double(block.size())) < 0.05)
            return;  // too quiet to tell
        const double hz = crossings / 2.0 * rate / double(block.size());
        const int heard = hz < (kDefaultTone + kChosenTone) / 2.0 ? kDefaultTone : kChosenTone;
        run_ = heard == tone_ ? run_ + 1 : 1;
        tone_ = heard;
    }

    int tone_ = 0;
    int run_ = 0;
};

struct MicrophoneChoice : ::testing::Test {
    void SetUp() override
    {
        const QString fifo = qEnvironmentVariable("ORVIK_TEST_MIC_FIFO");
        ASSERT_FALSE(fifo.isEmpty()) << "run under tests/support/with-pulseaudio";
        ASSERT_TRUE(pactl({"set-default-source", "virtmic"}));
        defaultSpeaker.emplace(fifo, tone(kDefaultTone, 120), 0);
    }

    std::optional<orvik::test::PipeSpeaker> defaultSpeaker;
};

TEST_F(MicrophoneChoice, ARecordingFallsBackToTheDefaultWhileTheChosenInputIsUnpluggedAndReturnsToIt)
{
    SecondMicrophone second;
    MicrophoneSelector selector;
    selector.setChoice(SecondMicrophone::kId, "SecondMic");
    QSignalSpy fell(&selector, &MicrophoneSelector::fellBack);
    QSignalSpy returned(&selector, &MicrophoneSelector::returned);

    auto opened = openMicrophone({.voiceProcessing = false, .selector = &selector});
    ASSERT_TRUE(opened) << opened.error().toStdString();
    auto *stream = qobject_cast<MicrophoneStream *>(opened->get());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->deviceId(), SecondMicrophone::kId);
    ToneEar ear(*stream);
    QObject::connect(stream, &MicrophoneStream::inputSwitched, stream, [&ear] { ear.reset(); });
    ASSERT_TRUE(orvik::test::spin_until([&] { return ear.hearing(kChosenTone); }, kLimit))
        << "the chosen input is recorded";
    EXPECT_EQ(fell.count(), 0);

    second.unplug();
    ASSERT_TRUE(fell.count() > 0 || fell.wait(int(std::chrono::milliseconds(kLimit).count())));
    EXPECT_EQ(fell.at(0).at(0).toString(), "SecondMic");
    EXPECT_EQ(stream->deviceId(), "virtmic");
    ASSERT_TRUE(orvik::test::spin_until([&] { return ear.hearing(kDefaultTone); }, kLimit))
        << "the recording goes on from the default input";
    EXPECT_TRUE(stream->isLive());

    second.plugIn();
    ASSERT_TRUE(returned.count() > 0 || returned.wait(int(std::chrono::milliseconds(kLimit).count())));
    EXPECT_EQ(stream->deviceId(), SecondMicrophone::kId);
    ASSERT_TRUE(orvik::test::spin_until([&] { return ear.hearing(kChosenTone); }, kLimit))
        << "the same recording reads the chosen input again";
    EXPECT_EQ(fell.count(), 1) << "one notice for one absence";
    (*opened)->stopTracks();
}

TEST_F(MicrophoneChoice, TheRoomListsTheInputsLiveKeepsTheChoiceAndTheCardTellsOfTheFallback)
{
    orvik::test::FakeBridge bridge;
    MemoryStorage local, session;
    DesktopSettings stored = defaultSettings();
    stored.uiLanguage = QStringLiteral("en");
    saveSettings(local, stored);
    auto controller = std::make_unique<MainController>(&bridge, local, session);
    std::unique_ptr<QWidget> room(makeLanguageRoom(*controller, nullptr));
    auto *choice = room->findChild<QComboBox *>("microphoneChoice");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->accessibleName(), "Microphone");
    const auto entries = [choice] {
        QStringList texts;
        for (int i = 0; i < choice->count(); ++i)
            texts << choice->itemText(i);
        return texts;
    };
    EXPECT_EQ(entries(), (QStringList{"System default", "VirtualMic"}));
    EXPECT_EQ(choice->currentText(), "System default");

    // Plugged in while the room is open: listed without reopening it.
    SecondMicrophone second;
    ASSERT_TRUE(orvik::test::spin_until([&] { return entries().contains("SecondMic"); }, kLimit))
        << entries().join(", ").toStdString();
    // Picked from the keyboard, as a user would.
    choice->setFocus();
    while (choice->currentText() != "SecondMic" && choice->currentIndex() + 1 < choice->count())
        QTest::keyClick(choice, Qt::Key_Down);
    EXPECT_EQ(loadSettings(local).microphoneId, SecondMicrophone::kId);
    EXPECT_EQ(loadSettings(local).microphoneName, "SecondMic");

    // A recording on the choice; the input is unplugged under it.
    AudioInput input;
    input.microphones = controller->microphones();
    auto opened = audioInputOpener(input)();
    ASSERT_TRUE(opened) << opened.error().toStdString();
    EXPECT_EQ(qobject_cast<MicrophoneStream *>(opened->get())->deviceId(), SecondMicrophone::kId);
    second.unplug();
    const QString notice = "Your chosen microphone, SecondMic, is not connected. Using the system default.";
    ASSERT_TRUE(orvik::test::spin_until([&] { return controller->cardState().notice == notice; }, kLimit))
        << controller->cardState().notice.toStdString();
    ASSERT_TRUE(orvik::test::spin_until([&] { return choice->currentText() == "SecondMic (not connected)"; }, kLimit))
        << "the choice stays, named while unplugged: " << choice->currentText().toStdString();
    EXPECT_EQ(loadSettings(local).microphoneId, SecondMicrophone::kId) << "unplugging forgets nothing";

    second.plugIn();
    ASSERT_TRUE(orvik::test::spin_until([&] { return choice->currentText() == "SecondMic"; }, kLimit));
    ASSERT_TRUE(orvik::test::spin_until(
        [&] { return qobject_cast<MicrophoneStream *>(opened->get())->deviceId() == SecondMicrophone::kId; }, kLimit));
    (*opened)->stopTracks();

    // The next start of the window reads the choice back.
    room.reset();
    controller = std::make_unique<MainController>(&bridge, local, session);
    room.reset(makeLanguageRoom(*controller, nullptr));
    choice = room->findChild<QComboBox *>("microphoneChoice");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->currentText(), "SecondMic");
    EXPECT_EQ(controller->microphones()->chosenId(), SecondMicrophone::kId);
}

}  // namespace
