// The Account room against a real local service over loopback: who is
// signed in and on which devices, signing out, and the keychain warning.

#include "backend_fixture.h"
#include "tests/support/qt_printers.h"
#include "tests/ui/features/settings_screens/settings_fixture.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>

using namespace orvik::ui;
using namespace std::chrono_literals;

namespace {

// Runs a local backend per test and points the app at it through ORVIK_BACKEND_URL, set in the
// constructor body after the backend member is built and cleared on destruction so it does not
// reach other tests.
struct AccountRoomFixture : orvik::test::SettingsFixture {
    orvik::backend::testing::LocalBackend backend;
    // The session token from the latest sign-in, kept so a test can query the service with it
    // after signing out.
    QString token;

    AccountRoomFixture() { qputenv("ORVIK_BACKEND_URL", QByteArray::fromStdString(backend.url())); }
    ~AccountRoomFixture() override { qunsetenv("ORVIK_BACKEND_URL"); }

    // Signed in on an earlier day: the keychain holds a valid session, and
    // the window restores it.
    void startSignedIn(const QString &language = QStringLiteral("en"))
    {
        // Signing in on the backend directly yields a real token; the bridge then returns it for
        // the keychain load command, so restore finds a valid stored session.
        token = QString::fromStdString(backend.sign_in("ana@example.com"));
        bridge.answer("orvik_secure_session_load", token);
        start([&](DesktopSettings &settings) { settings.uiLanguage = language; });
        AccountSession &account = controller->account();
        account.restore();
        // Waits for both sign-in and usage loading to finish, so the room checks see the final
        // plan and usage rather than a loading state.
        ASSERT_TRUE(orvik::test::spin_until([&] { return account.signedIn() && !account.usageLoading(); }));
    }

    // The room at the window's default and narrowest widths: saved for
    // people to look at, and checked to need no more than the width.
    void expectFitsAndShoot(const QString &name)
    {
        // ORVIK_SCREENSHOT_DIR is a build-time path; mkpath(".") creates it if it does not exist
        // yet.
        const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
        ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
        // The height stays 640 for both widths; only the width changes.
        for (const int width : {400, 340}) {
            screen->resize(width, 640);
            screen->show();
            auto *area = screen->findChild<QScrollArea *>(QStringLiteral("settingsRoomArea"));
            ASSERT_NE(area, nullptr);
            // The content's minimum width must fit the viewport, else it would be clipped or
            // scroll sideways; e.g. a row needing 360 px fails at 340.
            EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width())
                << "wider than " << width << " px";
            // Files are named account-<name>-<width>.png, e.g. account-signed-in-en-400.png.
            EXPECT_TRUE(screen->grab().save(dir.filePath(QStringLiteral("account-%1-%2.png").arg(name).arg(width))));
        }
    }

    // Returns an empty string for a missing label and for one hidden in the room, so an empty
    // expectation covers both.
    static QString text(QWidget *room, const QString &objectName)
    {
        auto *label = room->findChild<QLabel *>(objectName);
        return label && label->isVisibleTo(room) ? label->text() : QString();
    }

    // Each device row as "<name> | <line>".
    static QStringList deviceRows(QWidget *room)
    {
        QStringList rows;
        for (QWidget *row : room->findChildren<QWidget *>(QStringLiteral("accountDevice"))) {
            const QList<QLabel *> labels = row->findChildren<QLabel *>();
            // The first two labels found in a row are read as the device name and its detail line.
            rows << labels.value(0)->text() + QStringLiteral(" | ") + labels.value(1)->text();
        }
        return rows;
    }
};

TEST_F(AccountRoomFixture, ShowsTheSignedInUserThePlanTheUsageAndEveryDeviceOfTheAccount)
{
    // An older computer of the account, since removed from the web
    // dashboard: it stays in the list, marked.
    const std::string laptop = backend.sign_in("ana@example.com", "Laptop");
    // The laptop's own session lists its single device; deleting that device through the service
    // revokes it, yet the room is expected to keep listing it, marked.
    const auto before = backend.get("/api/auth/devices", laptop).json["devices"];
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(backend.del("/api/auth/devices/" + before[0]["id"].get<std::string>(), laptop).status, 200);
    // Signing in after the revocation adds this computer as a second device, giving two rows.
    startSignedIn();

    QWidget *room = openRoom(QStringLiteral("account"));
    EXPECT_EQ(text(room, QStringLiteral("accountAvatar")), "AN");
    EXPECT_EQ(text(room, QStringLiteral("accountEmail")), "ana@example.com");
    EXPECT_EQ(text(room, QStringLiteral("planTag")), "Local");
    EXPECT_EQ(text(room, QStringLiteral("accountUsage")), "Unlimited usage");
    // With unlimited usage there is nothing to measure, so the progress bar is hidden.
    EXPECT_FALSE(room->findChild<QProgressBar *>()->isVisibleTo(room));
    // Formatted with a fixed US English locale so the expected text does not depend on the host's
    // locale.
    const QString today =
        QLocale(QLocale::English, QLocale::UnitedStates).toString(QDate::currentDate(), QStringLiteral("MMM d, yyyy"));
    QStringList rows = deviceRows(room);
    // Sorted because the rows' order in the room is not what is being tested.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"Laptop | Added " + today + " · linux · access revoked",
                                 "Test PC | Added " + today + " · linux · this device"}));
    EXPECT_NE(find(room, "Registered devices"), nullptr);
    EXPECT_NE(find<QPushButton>(room, "Open web dashboard"), nullptr);
    EXPECT_TRUE(find<QPushButton>(room, "Sign out")->isEnabled());
    // Nothing failed with the keychain.
    EXPECT_EQ(text(room, QStringLiteral("warning")), "");
    EXPECT_EQ(text(room, QStringLiteral("accountSignedOut")), "");
    expectFitsAndShoot(QStringLiteral("signed-in-en"));
}

TEST_F(AccountRoomFixture, ReadsRightToLeftWithTranslatedDeviceLinesInHebrew)
{
    startSignedIn(QStringLiteral("he"));
    QWidget *room = openRoom(QStringLiteral("account"));
    // Hebrew switches the whole room to right-to-left.
    EXPECT_EQ(room->layoutDirection(), Qt::RightToLeft);
    const QStringList rows = deviceRows(room);
    ASSERT_EQ(rows.size(), 1);
    // Only the translated prefix and suffix are checked; the date between them is left alone.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Test PC | נוסף "))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral(" · המכשיר הזה"))) << rows[0].toStdString();
    EXPECT_NE(find(room, QStringLiteral("מכשירים רשומים")), nullptr);
    expectFitsAndShoot(QStringLiteral("signed-in-he"));
}

TEST_F(AccountRoomFixture, SignOutEndsTheSessionHereAndWithTheService)
{
    startSignedIn();
    QWidget *room = openRoom(QStringLiteral("account"));
    auto *signOut = find<QPushButton>(room, "Sign out");
    signOut->click();
    // A second press while the service is asked does nothing.
    EXPECT_FALSE(signOut->isEnabled());

    // Sign-out is asynchronous; waits until the account session reports signed out.
    ASSERT_TRUE(orvik::test::spin_until([&] { return !controller->account().signedIn(); }));
    EXPECT_FALSE(controller->cardState().signedIn);
    // Clearing the keychain entry means the next start finds no session to restore.
    EXPECT_TRUE(bridge.commandNames().contains("orvik_secure_session_clear"));
    // The service rejects the old token with 401, showing the session ended on the service's side
    // too.
    EXPECT_EQ(backend.get("/api/auth/session", token.toStdString()).status, 401);

    EXPECT_EQ(text(room, QStringLiteral("accountSignedOut")),
              "Sign in from the main dictation screen to view your account.");
    EXPECT_EQ(text(room, QStringLiteral("accountEmail")), "");
    // The spy is created before the click so the single emission is caught.
    QSignalSpy back(controller.get(), &MainController::dictationViewRequested);
    find<QPushButton>(room, "Back to dictation")->click();
    EXPECT_EQ(back.count(), 1);
}

TEST_F(AccountRoomFixture, AKeychainThatRefusesTheSessionIsShownWithAWayToSaveAgain)
{
    // Every keychain save fails from here until the answer is replaced further down.
    bridge.fail("orvik_secure_session_save", "could not save session to keychain: locked");
    start();
    QWidget *room = openRoom(QStringLiteral("account"));
    // Nothing is signed in yet, so the signed-out message shows.
    EXPECT_FALSE(text(room, QStringLiteral("accountSignedOut")).isEmpty());

    // Signing in still works; the token lives in memory for this run.
    AccountSession &account = controller->account();
    account.setEmail(QStringLiteral("bea@example.com"));
    // Signing in leads to a keychain save, which fails here.
    account.signIn();
    // Waiting for busy to clear lets the failed save show in the room before the checks.
    ASSERT_TRUE(orvik::test::spin_until([&] { return account.signedIn() && !account.busy(); }));
    EXPECT_EQ(text(room, QStringLiteral("accountEmail")), "bea@example.com");
    EXPECT_EQ(
        text(room, QStringLiteral("warning")),
        "Orvik could not save your sign-in to the system keychain. Your sign-in may not survive closing the app.");
    auto *retry = find<QPushButton>(room, "Try saving again");
    ASSERT_NE(retry, nullptr);
    ASSERT_TRUE(retry->isVisibleTo(room));
    ASSERT_TRUE(retry->isEnabled());
    expectFitsAndShoot(QStringLiteral("keychain-warning-en"));

    // The keychain is unlocked now: saving again clears the warning.
    bridge.answer("orvik_secure_session_save", QJsonValue());
    retry->click();
    ASSERT_TRUE(orvik::test::spin_until([&] { return !account.keychainSaveFailed(); }));
    // The retried save sends the current in-memory token as its "token" argument.
    EXPECT_EQ(bridge.argsOf("orvik_secure_session_save").last().value("token").toString(), account.sessionToken());
    EXPECT_EQ(text(room, QStringLiteral("warning")), "");
    EXPECT_FALSE(retry->isVisibleTo(room));
}

}  // namespace
