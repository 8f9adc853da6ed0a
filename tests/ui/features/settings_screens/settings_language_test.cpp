// The main window and every settings room with the interface in Hebrew and
// in Russian: no visible text, placeholder or accessible name is English,
// key names and names aside, and the Hebrew ones read right to left.

#include "tests/support/bridge_helpers.h"
#include "tests/support/fake_bridge.h"
#include "ui/core/window/main_window.h"
#include "ui/features/settings_screens/settings_catalogue.h"
#include "ui/features/settings_screens/settings_screen.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>

#include "tests/ui/support/shown_texts.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orvik::ui;
using orvik::test::ShownText;

namespace {

// Names the interface shows as they are: the languages offered for
// dictation, each by its own name; the Telegram bot's handle; and the word
// in this test build's version (0.0.0-test).
const QSet<QString> kAllowed{QStringLiteral("English"), QStringLiteral("Français"),  QStringLiteral("Español"),
                             QStringLiteral("Deutsch"), QStringLiteral("Português"), QStringLiteral("OrvikBot"),
                             QStringLiteral("test")};

void expectTheInterfaceLanguage(QWidget *root, const char *locale, const QString &where)
{
    const QList<ShownText> shown = orvik::test::shownTexts(root);
    EXPECT_GT(shown.size(), 3) << where.toStdString();
    for (const ShownText &text : shown) {
        EXPECT_EQ(orvik::test::foreignWords(text.text, kAllowed), QStringList())
            << where.toStdString() << " " << text.where.toStdString() << ": " << text.text.toStdString();
        const bool hebrew = std::ranges::any_of(text.text, [](QChar c) { return c.script() == QChar::Script_Hebrew; });
        // Accessible names are read out, not drawn: their direction is the screen reader's.
        const bool drawn = !text.where.endsWith(QLatin1StringView("accessible name"));
        if (QLatin1StringView(locale) == QLatin1StringView("he") && hebrew && drawn) {
            EXPECT_TRUE(text.rightToLeft)
                << where.toStdString() << " " << text.where.toStdString() << ": " << text.text.toStdString();
        }
    }
}

// The main window at its default size, shown with its interface in `locale`.
struct WindowIn {
    explicit WindowIn(const char *locale)
    {
        DesktopSettings settings = defaultSettings();
        settings.uiLanguage = QString::fromLatin1(locale);
        saveSettings(local, settings);
        view = std::make_unique<MainWindowView>(&bridge, local, session);
        view->resize(380, 560);
        view->show();
    }
    orvik::test::FakeBridge bridge;
    MemoryStorage local, session;
    std::unique_ptr<MainWindowView> view;
};

}  // namespace

TEST(SettingsLanguage, TheWindowAndEveryRoomSpeakHebrewAndRussian)
{
    for (const char *locale : {"he", "ru"}) {
        SCOPED_TRACE(locale);
        WindowIn window(locale);
        MainWindowView &view = *window.view;
        ASSERT_TRUE(orvik::test::spin_until([&] { return !view.splashVisible(); }));
        expectTheInterfaceLanguage(&view, locale, QStringLiteral("main window"));
        view.openHistory();
        expectTheInterfaceLanguage(&view, locale, QStringLiteral("History"));
        view.back();

        QStringList pages{QString()};
        for (const SettingsRoom &room : settingsRooms())
            pages << room.id;
        for (const QString &room : pages) {
            view.openSettings(room);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            expectTheInterfaceLanguage(&view, locale, room.isEmpty() ? QStringLiteral("settings home") : room);
        }
    }
}

TEST(SettingsLanguage, ACapabilityLineThatIsAHotkeyAloneKeepsTheInterfacesSide)
{
    for (const auto &[locale, side] : {std::pair{"he", Qt::AlignRight}, std::pair{"en", Qt::AlignLeft}}) {
        SCOPED_TRACE(locale);
        WindowIn window(locale);
        MainWindowView &view = *window.view;
        ASSERT_TRUE(orvik::test::spin_until([&] { return !view.splashVisible(); }));
        view.openSettings(QStringLiteral("connectedAdvanced"));
        QCoreApplication::processEvents();
        const QWidget *capabilities = view.findChild<QWidget *>(QStringLiteral("capabilityView"));
        if (!capabilities)
            GTEST_SKIP() << "ordinary builds have no capability view";
        // The global hotkey's line names the configured key combination alone.
        static const QRegularExpression keys(QStringLiteral("^\\w+(\\+\\w+)+$"));
        const QList<QLabel *> labels = capabilities->findChildren<QLabel *>();
        const auto line = std::ranges::find_if(
            labels, [](const QLabel *label) { return label->isVisible() && keys.match(label->text()).hasMatch(); });
        ASSERT_NE(line, labels.end());
        const Qt::Alignment drawn = QStyle::visualAlignment(
            (*line)->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight, (*line)->alignment());
        EXPECT_EQ(drawn & (Qt::AlignLeft | Qt::AlignRight), side);
    }
}
