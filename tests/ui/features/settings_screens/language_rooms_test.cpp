// The Language & modes room and the General room: spoken language, mode and
// output language written to the store and following changes made
// elsewhere, and the interface language switched at once, rebuilding the
// open room in the new language and direction.

#include "recording_host.h"
#include "settings_fixture.h"
#include "ui/features/settings_screens/language_room.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace orvik::ui;

namespace {

// Adds one helper to the shared settings fixture; every test here starts the fixture itself and
// then opens a room by its id.
struct LanguageRooms : orvik::test::SettingsFixture {
    // The radio buttons under the widget named `group`, as "label: description".
    static QStringList choicesOf(QWidget *room, const QString &group)
    {
        // When no widget carries the group's name, a one-entry list naming the group comes back,
        // so the list comparison fails with a readable message instead of dereferencing null.
        QWidget *column = find<QWidget>(room, group);
        if (!column)
            return {QStringLiteral("no group ") + group};
        QStringList out;
        // The expected lists depend on the order findChildren returns, which follows the order the
        // buttons were created in the group.
        for (QRadioButton *button : column->findChildren<QRadioButton *>()) {
            // A button with no accessible description shows as its bare text, for example
            // "English", while "Auto-detect" becomes "Auto-detect: Detect automatically".
            out << (button->accessibleDescription().isEmpty()
                        ? button->text()
                        : button->text() + QStringLiteral(": ") + button->accessibleDescription());
        }
        return out;
    }
};

TEST_F(LanguageRooms, SpokenLanguageAndModeAreWrittenAndFollowTheCard)
{
    start();
    QWidget *room = openRoom("languageModes");
    EXPECT_EQ(choicesOf(room, "Spoken language"),
              (QStringList{"Auto-detect: Detect automatically", "English", "Français", "Español", "Deutsch",
                           "עברית: Hebrew", "Русский: Russian", "中文", "日本語"}));
    EXPECT_EQ(choicesOf(room, "Dictation mode"),
              (QStringList{"Exact: Every word as you said it.", "Clean: Light grammar and punctuation fix-ups.",
                           "Translate: Writes in your output language."}));
    // Nothing was picked yet, so this is the mode the room shows for default settings.
    EXPECT_TRUE(find<QRadioButton>(room, "Clean")->isChecked()) << "the default mode";

    // Each pick names the button to click, the settings field it must write, and the value
    // expected in the store; for example "Français" writes "fr" into inputLanguage.
    const struct {
        const char *choice;
        QString DesktopSettings::*field;
        const char *stored;
    } picks[] = {{"Français", &DesktopSettings::inputLanguage, "fr"},
                 {"Exact", &DesktopSettings::mode, "transcribe_only"}};
    for (const auto &pick : picks) {
        SCOPED_TRACE(pick.choice);
        find<QRadioButton>(room, QString::fromUtf8(pick.choice))->click();
        // Reading back through loadSettings proves the click reached the store, not just the
        // controller's copy in memory.
        EXPECT_EQ(loadSettings(local).*pick.field, pick.stored);
    }

    // The card's mode and language pickers write through the same setters.
    controller->updateSettings([](DesktopSettings &s) {
        // Both fields change in a single update, so the room has to refresh its mode group and its
        // language group from one notification.
        s.mode = QStringLiteral("translate");
        s.inputLanguage = QStringLiteral("he");
    });
    EXPECT_TRUE(find<QRadioButton>(room, "Translate")->isChecked());
    // Exact was the last mode clicked above, so this checks that the group stayed exclusive after
    // the outside change.
    EXPECT_FALSE(find<QRadioButton>(room, "Exact")->isChecked());
    // The Hebrew choice is found by its own label text, the part before the description.
    EXPECT_TRUE(find<QRadioButton>(room, "עברית")->isChecked());
}

TEST_F(LanguageRooms, WriteInKeepsWhatIsTypedEvenWhenRefused)
{
    start();
    QWidget *room = openRoom("languageModes");
    auto *field = find<QLineEdit>(room, "Write in");
    auto *error = room->findChild<QLabel *>("outputLanguageError");
    ASSERT_TRUE(field && error);
    EXPECT_EQ(field->text(), "English");
    EXPECT_EQ(field->placeholderText(), "English");
    EXPECT_EQ(field->accessibleDescription(), "Used when Translate is selected.");

    // keyClicks types one character at a time; the store ends up holding the full word "French".
    field->clear();
    QTest::keyClicks(field, "French");
    EXPECT_EQ(loadSettings(local).outputLanguage, "French");

    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // A value of only spaces counts as blank: the field keeps it, the error label appears, and the
    // store keeps the last accepted value.
    QTest::keyClicks(field, "  ");
    EXPECT_EQ(field->text(), "  ") << "nothing the user typed is taken away";
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text(), "Enter the language to write in.");
    EXPECT_EQ(loadSettings(local).outputLanguage, "French") << "a blank is refused";

    // A change to another field must not overwrite what is half-typed in the field.
    controller->updateSettings([](DesktopSettings &s) { s.mode = QStringLiteral("translate"); });
    EXPECT_EQ(field->text(), "  ") << "an unrelated change leaves the typing alone";

    // When outputLanguage itself changes elsewhere, the new value replaces the typing and the
    // error is hidden again.
    controller->updateSettings([](DesktopSettings &s) { s.outputLanguage = QStringLiteral("German"); });
    EXPECT_EQ(field->text(), "German") << "a change made elsewhere wins";
    EXPECT_TRUE(error->isHidden());
}

TEST_F(LanguageRooms, ARecordingLocksTheLanguageRoom)
{
    start();
    // The recording host wraps the controller so the test can switch recording on and off; the
    // room is built directly, with no parent, and owned by the unique_ptr.
    orvik::test::RecordingHost host(*controller);
    std::unique_ptr<QWidget> room(makeLanguageRoom(host, nullptr));
    EXPECT_TRUE(room->isEnabled());
    host.setRecording(true);
    EXPECT_FALSE(find<QRadioButton>(room.get(), "Exact")->isEnabled());
    EXPECT_FALSE(find<QLineEdit>(room.get(), "Write in")->isEnabled());
    host.setRecording(false);
    EXPECT_TRUE(find<QLineEdit>(room.get(), "Write in")->isEnabled());
}

TEST_F(LanguageRooms, InterfaceLanguageOffersFourChoicesAndMarksTheCurrentOne)
{
    start([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("en"); });
    QWidget *room = openRoom("general");
    EXPECT_EQ(choicesOf(room, "Interface language"),
              (QStringList{"Automatic: Use this PC's system language", "English: Show the interface in English",
                           "Hebrew: Show the interface in Hebrew", "Russian: Show the interface in Russian"}));
    // Collects the radio text beside every visible check mark; isHidden is used instead of
    // isVisible because the room is never shown on screen.
    QStringList marked;
    for (QLabel *label : room->findChildren<QLabel *>()) {
        if (label->text() == "✓" && !label->isHidden())
            marked << label->parentWidget()->findChild<QRadioButton *>()->text();
    }
    EXPECT_EQ(marked, QStringList{"English"});
    EXPECT_TRUE(find<QRadioButton>(room, "English")->isChecked());

    // The start-at-login switch sits in its slot at the top.
    auto *slot = room->findChild<QLayout *>("autostartSlot");
    ASSERT_TRUE(slot);
    ASSERT_TRUE(slot->itemAt(0) && slot->itemAt(0)->widget());
    // The autostart toggle has to be the first item in the named slot layout.
    EXPECT_EQ(slot->itemAt(0)->widget()->objectName(), "autostartToggle");
}

TEST_F(LanguageRooms, SwitchingTheInterfaceLanguageRetranslatesTheOpenRoom)
{
    start([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("en"); });
    int retranslated = 0;
    // Counts languageChanged emissions, so the test can check that a single click causes exactly
    // one retranslation.
    QObject::connect(controller.get(), &SettingsHost::languageChanged, [&] { ++retranslated; });

    // From the General room's own control: the room comes back in Hebrew,
    // right to left, with Hebrew checked.
    QWidget *general = openRoom("general");
    find<QRadioButton>(general, "Hebrew")->click();
    EXPECT_EQ(loadSettings(local).uiLanguage, "he");
    EXPECT_EQ(retranslated, 1);
    // The switch rebuilds the room, so the earlier pointer is stale and the current room is
    // fetched from the screen again.
    general = screen->roomWidget();
    EXPECT_EQ(general->layoutDirection(), Qt::RightToLeft);
    // After the rebuild the Hebrew choice carries its Hebrew label, and it must still be the
    // checked one.
    EXPECT_TRUE(find<QRadioButton>(general, "עברית")->isChecked());

    // An open Output room follows a switch made anywhere, in both directions.
    const struct {
        const char *language;
        const char *testButton;
        const char *flow;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"ru", "Проверить вставку", "Orvik → Активное приложение (автоввод)", Qt::LeftToRight},
        // The product's name is an isolate in a right-to-left flow.
        {"he", "בדיקת הדבקה", "\u2068Orvik\u2069 ← האפליקציה הפעילה (הקלדה אוטומטית)", Qt::RightToLeft},
        {"en", "Test paste", "Orvik → Active app (auto-typed)", Qt::LeftToRight},
    };
    // The Output room is opened once; every case below changes the language through the controller
    // while that room stays open.
    openRoom("output");
    // The order Russian, Hebrew, English flips the direction from left to right to right to left
    // and back again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        controller->updateSettings([&](DesktopSettings &s) { s.uiLanguage = QString::fromLatin1(c.language); });
        // Each language switch replaces the room widget, so the pointer is fetched again in every
        // case.
        QWidget *room = screen->roomWidget();
        ASSERT_TRUE(room);
        // Rebuilding keeps the screen on the same room instead of returning to a default one.
        EXPECT_EQ(screen->currentRoom(), "output");
        EXPECT_TRUE(find<QPushButton>(room, QString::fromUtf8(c.testButton)));
        EXPECT_EQ(room->findChild<QWidget *>("pasteFlow")->accessibleName(), QString::fromUtf8(c.flow));
        EXPECT_EQ(room->layoutDirection(), c.direction);
    }
}

TEST_F(LanguageRooms, RoomsFitTheNarrowestWindowInEveryLanguage)
{
    for (const char *language : {"en", "he", "ru"}) {
        // The fixture is started again for each language, with that language already stored before
        // start.
        start([&](DesktopSettings &s) { s.uiLanguage = QString::fromLatin1(language); });
        for (const char *roomId : {"general", "languageModes", "output"}) {
            SCOPED_TRACE(std::string(language) + " " + roomId);
            QWidget *room = openRoom(roomId);
            // 320 pixels is the narrowest window width a room's minimum size hint may ask for.
            EXPECT_LE(room->minimumSizeHint().width(), 320);
        }
    }
}

}  // namespace
