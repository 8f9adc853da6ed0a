// The settings home page: the search over the rooms' capabilities, the room
// summaries, and moving from the list into a room and back.

#include "settings_fixture.h"
#include "ui/core/postprocess/text_snippets.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/settings_screens/settings_catalogue.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

using namespace orvik::ui;

namespace {

// Flattens search results into one string per room, "roomId:id1,id2", so a whole result compares
// with a single EXPECT_EQ; a group for "output" matching paste-behavior then auto-copy becomes
// "output:paste-behavior,auto-copy". Match order inside a group is kept, so the expectations check
// it too.
QStringList groupsOf(const QList<SearchGroup> &groups)
{
    QStringList out;
    for (const SearchGroup &group : groups) {
        QStringList ids;
        for (const SettingsCapability &c : group.matches)
            ids << c.id;
        out << group.roomId + QStringLiteral(":") + ids.join(u',');
    }
    return out;
}

TEST(SettingsSearch, MatchesLabelsAndKeywordsInRoomOrder)
{
    const i18n::Translator english(QStringLiteral("en"), HostPlatform::Linux);
    // Each case pairs a query with its flattened groups; an empty list means no room matches,
    // which both an unknown word and the empty query must give.
    const struct {
        const char *query;
        QStringList groups;
    } cases[] = {
        {"LOGIN", {"general:autostart"}},  // a keyword, whatever the case
        {"  sign out ", {"account:sign-out"}},
        {"xyz", {}},
        {"", {}},
        // Only keywords, in several rooms: each room once, in room order.
        {"auto stop", {"hotkey:hotkey-behavior,silence-sensitivity"}},
        {"clipboard", {"output:paste-behavior,auto-copy", "connectedAdvanced:capability-status"}},
        {"english", {"general:interface-language", "languageModes:spoken-language"}},
        {"headset", {"languageModes:microphone"}},
    };
    // The query goes into the failure message so a failing case names itself.
    for (const auto &c : cases)
        EXPECT_EQ(groupsOf(searchSettings(QString::fromUtf8(c.query), english)), c.groups) << c.query;

    // Labels are matched in the interface language too.
    const i18n::Translator hebrew(QStringLiteral("he"), HostPlatform::Linux);
    EXPECT_EQ(groupsOf(searchSettings(QStringLiteral("התנתקות"), hebrew)), QStringList{"account:sign-out"});
}

TEST(SettingsSummaries, ReadAsTheRoomListShowsThem)
{
    const i18n::Translator en(QStringLiteral("en"), HostPlatform::Linux);
    // Default facts stand for a signed-out user, whose account summary is the fallback text.
    RoomSummaryFacts facts;
    EXPECT_EQ(roomSummary("account", facts, en), "Not signed in");
    facts = {.signedIn = true,
             .email = "ada@example.com",
             .planLabel = "Pro Annual",
             .inputLanguage = "he",
             .mode = "transcribe_only",
             .hotkey = "Ctrl+Alt+K",
             .pasteBehavior = "direct",
             .storeHistory = true,
             .terms = 3,
             .snippets = 1,
             .appVersion = "1.4.0"};
    EXPECT_EQ(roomSummary("account", facts, en), "ada@example.com · Pro Annual");
    EXPECT_EQ(roomSummary("languageModes", facts, en), "Hebrew · Exact");
    EXPECT_EQ(roomSummary("hotkey", facts, en), "Ctrl+Alt+K");
    EXPECT_EQ(roomSummary("output", facts, en), "Pastes directly");
    EXPECT_EQ(roomSummary("privacyHistory", facts, en), "History on");
    EXPECT_EQ(roomSummary("words", facts, en), "3 terms · 1 snippets");
    EXPECT_EQ(roomSummary("about", facts, en), "Orvik 1.4.0");
    // The general room has no summary even with every fact filled in.
    EXPECT_EQ(roomSummary("general", facts, en), "");
    // An unknown mode and the "auto" language take the fallbacks: the mode shows as a dash, and an
    // empty version empties the about summary instead of showing the product name alone.
    facts.mode = "something";
    facts.inputLanguage = "auto";
    facts.appVersion.clear();
    EXPECT_EQ(roomSummary("languageModes", facts, en), "Auto-detect · —");
    EXPECT_EQ(roomSummary("about", facts, en), "");
}

using SettingsHome = orvik::test::SettingsFixture;

TEST_F(SettingsHome, ListsTheNineRoomsWithTheirSummariesAndSearches)
{
    // Terms are saved before start so the controller reads them when it is built; the Words row
    // then counts 2 terms.
    saveTerms(local, {"Orvik", "Kubernetes"});
    // Clipboard paste behaviour gives the Output row its own summary, unlike the "direct" case
    // checked above.
    start([](DesktopSettings &s) { s.pasteBehavior = QStringLiteral("clipboard"); });
    auto *list = screen->findChild<QListWidget *>("settingsRoomList");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->item(0)->text(), "Account");
    EXPECT_EQ(list->item(4)->text(), "Output");
    // Summaries ride on each row's accessible description role; in room order, index 4 is Output
    // and 6 is Words.
    EXPECT_EQ(list->item(4)->data(Qt::AccessibleDescriptionRole).toString(), "Clipboard only");
    EXPECT_EQ(list->item(6)->data(Qt::AccessibleDescriptionRole).toString(), "2 terms · 0 snippets");
    EXPECT_EQ(list->accessibleName(), "Settings rooms");

    auto *search = find<QLineEdit>(screen.get(), "Search settings");
    ASSERT_TRUE(search);
    auto *results = screen->findChild<QListWidget *>("settingsSearchResults");
    auto *noMatch = screen->findChild<QLabel *>("settingsNoMatch");
    // Shown before typing, because isVisible is true only for widgets of a shown window.
    screen->show();
    // A query with no match hides the room list and shows the no-match label in its place.
    QTest::keyClicks(search, "xyz");
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(noMatch->text(), "No settings match that search.");
    EXPECT_FALSE(list->isVisible());

    search->setText("paste");
    ASSERT_TRUE(results->isVisible());
    EXPECT_EQ(results->item(0)->text(), "Output");  // the group's heading
    // Group headings cannot be selected, so keyboard movement lands on capabilities, not on the
    // room name.
    EXPECT_FALSE(results->item(0)->flags() & Qt::ItemIsSelectable);

    // Down from the field reaches the first result; Enter opens its room.
    QString opened;
    QObject::connect(screen.get(), &SettingsScreen::roomRequested, [&](const QString &room) { opened = room; });
    search->setFocus();
    // Down moves focus from the field into the results; Return there emits roomRequested with the
    // room's id.
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(opened, "output");

    screen->showRoom("output");
    // The argument names the room to select on returning, which the current-item check below reads
    // back.
    screen->showHome("output");
    EXPECT_EQ(search->text(), "");  // the query lives only while the home page is shown
    EXPECT_EQ(list->currentItem()->data(Qt::UserRole).toString(), "output");
}

}  // namespace
