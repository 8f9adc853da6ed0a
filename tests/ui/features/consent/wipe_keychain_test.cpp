// "Delete all local data" over the real native layer and a real keyring:
// the session saved by an earlier sign-in is gone afterwards, and so are
// the app's own records in the local store file.

#include "src/platform/fake/fake_clipboard.h"
#include "src/wiring/native_layer.h"
#include "tests/support/bridge_helpers.h"
#include "ui/core/base/local_store.h"
#include "ui/core/base/storage_keys.h"
#include "ui/core/settings/settings.h"
#include "ui/features/consent/consent_record.h"
#include "ui/features/consent/consent_state.h"
#include "ui/features/consent/privacy_data_panel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

TEST(WipeWithARealKeyring, NoSessionIsLeftBehind)
{
    // The test needs a secret service on the session bus, and it fails with this message where
    // none is registered.
    ASSERT_TRUE(
        QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        << "runs under with-keychain";
    // The real native layer with a fake clipboard, so the session save and load below go through
    // the actual keyring.
    native::NativeLayer layer{std::make_unique<platform::FakeClipboard>()};
    bridge::Bridge &bridge = layer.bridge();
    const QString token = QStringLiteral("tok-wipe-7c21e0");
    ASSERT_TRUE(test::invoke_and_wait(bridge, QStringLiteral("orvik_secure_session_save"), {{"token", token}}));
    // Loading the token back proves the keyring held it before the wipe.
    ASSERT_EQ(test::invoke_and_wait(bridge, QStringLiteral("orvik_secure_session_load"), {}).value_or(QJsonValue()),
              QJsonValue(token));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("local_storage.json"));
    {
        // Settings, the consent record and the custom dictionary are all written to one store
        // file.
        ui::LocalStore local(path);
        ui::saveSettings(local, ui::defaultSettings());
        ui::writeConsentRecord(local, ui::decidedConsent(true, true));
        local.setItem(ui::keys::kCustomDictionary, QStringLiteral("[\"Orvik\"]"));
        ui::ConsentState consent(local);
        const ui::i18n::Translator texts(QStringLiteral("en"));
        ui::PrivacyDataPanel panel(texts, local, &bridge, consent, nullptr);
        // The first button only asks for confirmation. The spy is connected before the confirming
        // click so wipeFinished cannot be missed.
        panel.findChild<QPushButton *>(QStringLiteral("deleteLocalData"))->click();
        QSignalSpy finished(&panel, &ui::PrivacyDataPanel::wipeFinished);
        panel.findChild<QPushButton *>(QStringLiteral("confirmWipe"))->click();
        ASSERT_TRUE(finished.wait(30'000));
        // Two entries are reported cleared, while the dictionary entry survives, as the reopened
        // file shows.
        EXPECT_EQ(panel.findChild<QLabel *>(QStringLiteral("wipeStatus"))->text(),
                  QStringLiteral("Cleared 2 local data entries and the keychain session."));
        // After the wipe the consent question is wanted again.
        EXPECT_TRUE(consent.questionWanted());
    }
    // What reached the disk: only the other feature's entry.
    ui::LocalStore reopened(path);
    EXPECT_EQ(reopened.keys(), QStringList{ui::keys::kCustomDictionary});
    // After the wipe the load answers with an empty string rather than the token.
    EXPECT_EQ(test::invoke_and_wait(bridge, QStringLiteral("orvik_secure_session_load"), {}).value_or(QJsonValue()),
              QJsonValue(QString()))
        << "the keyring no longer holds the session";
}

}  // namespace
