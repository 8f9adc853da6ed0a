// History as a user meets it, on a real desktop: with History on, the user
// dictates through the microphone, opens History, finds the dictation by
// typing in the search field, and uses an earlier one again. Everything is
// real: the X session, the keychain, the microphone (a PulseAudio pipe
// source), the native layer, the recogniser and the service's History.

#include "dictation_e2e.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"
#include "tests/support/pipe_speaker.h"
#include "ui/core/base/storage.h"
#include "ui/core/card/dictation_card.h"
#include "ui/core/service/bridge_call.h"
#include "ui/core/settings/settings_sync_client.h"
#include "ui/core/window/main_window.h"
#include "ui/features/consent/consent_record.h"

#include <QApplication>
#include <QCoroTask>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace orvik;

// The History rows now on screen, by their text.
QList<QWidget *> shownRows(QWidget &view)
{
    QList<QWidget *> rows;
    for (QWidget *row : view.findChildren<QWidget *>(QStringLiteral("historyRow")))
        if (row->isVisibleTo(&view))
            rows.append(row);
    return rows;
}

TEST(HistoryDictation, ADictationIsFoundInHistoryAndAnEarlierOneUsedAgain)
{
    const QString fifo = qEnvironmentVariable("ORVIK_TEST_MIC_FIFO");
    ASSERT_FALSE(fifo.isEmpty()) << "run under tests/support/with-pulseaudio";
    test::SpeakingBackend backend;
    if (!backend.speech())
        GTEST_SKIP() << "flite is not installed";
    const auto speech = backend::testing::wav_samples(*backend.speech());
    const auto speechLength = std::chrono::milliseconds(speech.size() * 1000 / test::PipeSpeaker::kRate);

    // Kept from yesterday's work.
    const std::string user = backend.local().context().accounts.find_user("ana@example.com")->id;
    backend.local().context().history.add(user, "job", "notes about the launch budget", "clean", "desktop", "en");

    // Signed in on an earlier day, History on, dictations go to the clipboard.
    native::NativeLayer layer;
    const QJsonObject token{{QStringLiteral("token"), backend.token()}};
    const bridge::Result saved = QCoro::waitFor([&]() -> QCoro::Task<bridge::Result> {
        co_return co_await ui::invokeCommand(layer.bridge(), QStringLiteral("orvik_secure_session_save"), token);
    }());
    ASSERT_TRUE(saved) << saved.error().toStdString();
    ui::MemoryStorage local, session;
    ui::DesktopSettings settings = ui::defaultSettings();
    settings.storeHistory = true;
    settings.pasteBehavior = QStringLiteral("clipboard");
    settings.backendUrl = backend.url();
    ui::saveSettings(local, settings);
    // The reporting question was answered when Orvik was set up.
    ui::writeConsentRecord(local, ui::decidedConsent(false, false));
    {
        QNetworkAccessManager network;
        ui::SettingsSyncClient sync(network, backend.url());
        const auto synced = QCoro::waitFor(sync.updateSettings(backend.token(), ui::syncedSettingsOf(settings)));
        ASSERT_TRUE(synced) << synced.error().toStdString();
    }
    qputenv("ORVIK_BACKEND_URL", backend.url().toUtf8());

    ui::MainWindowView window(&layer.bridge(), local, session);
    ui::MainController &controller = window.controller();
    window.resize(420, 640);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(test::spin_until(
        [&] { return controller.startupFinished() && controller.cardState().signedIn && controller.readinessKnown(); },
        60s));

    // The user dictates the sentence.
    const auto openStreams = [] {
        const auto readers = test::microphoneReaders();
        return readers ? static_cast<int>(readers->size()) : -1;
    };
    ASSERT_TRUE(test::spin_until([&] { return openStreams() == 0; }, 30s));
    controller.toggleDictation();
    ASSERT_TRUE(test::spin_until([&] { return openStreams() == 1; }, 30s)) << "the recording did not start";
    {
        test::PipeSpeaker speaker(fifo, speech, 0);
        ASSERT_TRUE(test::spin_until(
            [&] {
                if (speaker.written() < speechLength + 700ms)
                    return false;
                const auto readers = test::microphoneReaders();
                return readers && readers->size() == 1 && readers->front() < 100ms;
            },
            60s));
    }
    controller.toggleDictation();
    ASSERT_TRUE(test::spin_until(
        [&] { return !controller.recordingActive() && test::keyWordsFound(controller.cardState().transcript) > 0; },
        60s))
        << controller.cardState().transcript.toStdString();
    const QString dictated = controller.cardState().transcript;

    // History lists it next to the earlier one; typing finds it alone.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &window, Qt::Key_H, Qt::ControlModifier);
    ASSERT_EQ(window.view(), ui::MainWindowView::View::History);
    QWidget *view = window.findChild<QWidget *>(QStringLiteral("historyView"));
    ASSERT_TRUE(view);
    ASSERT_TRUE(test::spin_until([&] { return shownRows(*view).size() == 2; }, 30s));
    auto *search = view->findChild<QLineEdit *>(QStringLiteral("historySearch"));
    ASSERT_TRUE(search);
    EXPECT_EQ(search->accessibleName(), "Search dictations");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("QUARTERLY"));
    ASSERT_TRUE(test::spin_until([&] { return shownRows(*view).size() == 1; }, 5s));
    EXPECT_EQ(shownRows(*view).front()->accessibleName(), dictated.trimmed());

    // The earlier one is used again: it takes the card's place.
    search->clear();
    ASSERT_TRUE(test::spin_until([&] { return shownRows(*view).size() == 2; }, 5s));
    QWidget *earlier = nullptr;
    for (QWidget *row : shownRows(*view))
        if (row->accessibleName() == QLatin1StringView("notes about the launch budget"))
            earlier = row;
    ASSERT_TRUE(earlier);
    auto *useAgain = earlier->findChild<QPushButton *>(QStringLiteral("historyUse"));
    ASSERT_TRUE(useAgain);
    EXPECT_EQ(useAgain->text(), "Use again");
    QTest::mouseClick(useAgain, Qt::LeftButton);
    EXPECT_EQ(window.view(), ui::MainWindowView::View::Record);
    EXPECT_EQ(controller.cardState().transcript, "notes about the launch budget");
    EXPECT_EQ(controller.cardState().transcriptHistoryId, controller.history().items().last().id);
    qunsetenv("ORVIK_BACKEND_URL");
}

}  // namespace
