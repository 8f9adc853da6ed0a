// The spoken-language picker: opening, moving and choosing with the
// keyboard, closing by Escape, Tab and a press outside, and its lock while
// dictating.

#include "ui/core/card/language_picker.h"

#include "tests/support/qt_printers.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvik::ui;
namespace i18n = orvik::ui::i18n;

namespace {

// Hosts one LanguagePicker, set to German with an English translator, in a shown and activated
// window. Keys go wherever keyboard focus really is: to the open list while it is open, otherwise
// to the window's focus widget. Tests open the list with Down, Return, Space or a click, move
// through it, and use QSignalSpy to check what languageChosen and languageSettingsRequested report
// and where focus lands after the list closes.
struct LanguagePickerTest : ::testing::Test {
    LanguagePickerTest()
    {
        auto *layout = new QVBoxLayout(&window);
        picker = new LanguagePicker(&window);
        layout->addWidget(picker);
        picker->setLanguage(QStringLiteral("de"), i18n::Translator(QStringLiteral("en")));
        window.resize(240, 120);
        window.show();
        // The window must be active before keys are sent, so the fixture waits for activation, and
        // focus starts on the picker so the first press reaches it.
        QApplication::setActiveWindow(&window);
        picker->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Closes any list a test left open, so it does not carry into the next test.
    ~LanguagePickerTest() override { picker->close(); }

    // Keys go where the keyboard focus is, as they would for a user: in the
    // open list or in the window. (The offscreen platform does not hand the
    // activation back when a popup closes, so the window's own focus is read.)
    QWidget *focusTarget() const { return picker->menu() ? picker->menu()->focusWidget() : window.focusWidget(); }
    // ASSERT only ends the helper, so a missing focus target fails the test without sending the
    // key.
    void press(Qt::Key key)
    {
        QWidget *target = focusTarget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
    }
    // Empty while the list is closed, so a check made on a closed picker fails.
    QString focused() const { return picker->menu() ? picker->menu()->focusedLanguage() : QString(); }

    QWidget window;
    LanguagePicker *picker = nullptr;
};

}  // namespace

TEST_F(LanguagePickerTest, ShowsTheCurrentLanguageByItsOwnName)
{
    // German is shown by its own name, not in the translator's English, followed by a down arrow.
    EXPECT_EQ(picker->text(), QStringLiteral("Deutsch ▾"));
}

TEST_F(LanguagePickerTest, DownReturnAndSpaceOpenItOnTheCurrentLanguageAndEscapeClosesIt)
{
    for (Qt::Key opener : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Space}) {
        // Each opener is tried in turn. Escape must close the list and hand focus back to the
        // picker so the next opener reaches it.
        press(opener);
        ASSERT_TRUE(picker->isOpen()) << int(opener);
        EXPECT_EQ(focused(), QStringLiteral("de"));
        press(Qt::Key_Escape);
        EXPECT_FALSE(picker->isOpen());
        EXPECT_EQ(window.focusWidget(), picker);
    }
}

TEST_F(LanguagePickerTest, TheArrowsHomeAndEndMoveThroughTheListWithWrapAround)
{
    // The first Down opens on de and the second moves to he. Later, two Ups from auto wrap through
    // ja to zh.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(focused(), QStringLiteral("he"));
    press(Qt::Key_End);
    EXPECT_EQ(focused(), QStringLiteral("ja"));
    press(Qt::Key_Down);  // wraps to the first
    EXPECT_EQ(focused(), QStringLiteral("auto"));
    press(Qt::Key_Up);  // and back to the last
    EXPECT_EQ(focused(), QStringLiteral("ja"));
    press(Qt::Key_Home);
    EXPECT_EQ(focused(), QStringLiteral("auto"));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(focused(), QStringLiteral("zh"));
}

TEST_F(LanguagePickerTest, ChoosingWithTheKeyboardReportsTheLanguageClosesAndReturnsFocus)
{
    QSignalSpy chosen(picker, &LanguagePicker::languageChosen);
    press(Qt::Key_Down);
    // Down opens on de, Up moves one back to es, and Return chooses it.
    press(Qt::Key_Up);
    press(Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("es"));
    EXPECT_FALSE(picker->isOpen());
    EXPECT_EQ(window.focusWidget(), picker);
}

TEST_F(LanguagePickerTest, ChoosingTheCurrentLanguageAgainIsReportedToo)
{
    QSignalSpy chosen(picker, &LanguagePicker::languageChosen);
    press(Qt::Key_Space);
    // Space opens the list and a second Space chooses the focused language, the current one, which
    // is still reported once.
    press(Qt::Key_Space);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.last().first().toString(), QStringLiteral("de"));
}

TEST_F(LanguagePickerTest, AClickedLanguageIsChosenFromTheListThatMarksTheCurrentOne)
{
    QSignalSpy chosen(picker, &LanguagePicker::languageChosen);
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(picker->isOpen());
    const auto options = picker->menu()->findChildren<QPushButton *>();
    // Options are matched by accessible name, the plain language name; the checked option's
    // visible text also carries a check mark.
    auto japanese = std::ranges::find_if(options, [](QPushButton *b) { return b->accessibleName() == "日本語"; });
    ASSERT_NE(japanese, options.end());
    EXPECT_TRUE(std::ranges::any_of(options, [](QPushButton *b) { return b->isChecked() && b->text().contains("✓"); }));
    QTest::mouseClick(*japanese, Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.last().first().toString(), QStringLiteral("ja"));
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(LanguagePickerTest, TabClosesWithoutChoosing)
{
    QSignalSpy chosen(picker, &LanguagePicker::languageChosen);
    press(Qt::Key_Down);
    // Tab closes the open list without emitting a choice.
    press(Qt::Key_Tab);
    EXPECT_FALSE(picker->isOpen());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(LanguagePickerTest, APressOutsideClosesWithoutChoosing)
{
    QSignalSpy chosen(picker, &LanguagePicker::languageChosen);
    press(Qt::Key_Down);
    ASSERT_TRUE(picker->isOpen());
    LanguageMenu *menu = picker->menu();
    // A press outside the list, as the popup receives it.
    QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(-20, -20));
    // Lets the close caused by the press take effect before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker->isOpen());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(LanguagePickerTest, OffersTheLanguageSettings)
{
    QSignalSpy settings(picker, &LanguagePicker::languageSettingsRequested);
    press(Qt::Key_Down);
    const auto options = picker->menu()->findChildren<QPushButton *>();
    // The settings link is a button in the list, found by its text.
    auto link = std::ranges::find_if(options, [](QPushButton *b) { return b->text() == "Language settings ›"; });
    ASSERT_NE(link, options.end());
    QTest::mouseClick(*link, Qt::LeftButton);
    EXPECT_EQ(settings.size(), 1);
    EXPECT_FALSE(picker->isOpen());
}

TEST_F(LanguagePickerTest, StaysShutWhileLocked)
{
    // Disabling is the lock; neither a key nor a click may open the list.
    picker->setEnabled(false);
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_FALSE(picker->isOpen());
}
