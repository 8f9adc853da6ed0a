// App suggestion settings in the Connected & advanced room: the one-time
// rewrite opt-in in front of both switches, the rewrite hotkey, the app map,
// and the user's app rules, over a real controller and its store.

#include "tests/ui/features/settings_screens/settings_fixture.h"
#include "ui/core/base/storage_keys.h"
#include "ui/features/app_rules/app_map.h"
#include "ui/features/app_rules/app_suggestion_settings.h"
#include "ui/features/app_rules/rewrite_opt_in.h"
#include "ui/features/catalogue/active_window_lookup.h"
#include "ui/features/catalogue/app_catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroTask>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace orvik::ui;
using orvik::test::SettingsFixture;

namespace {

// Fixture over SettingsFixture that opens the Connected & advanced room and counts each changed
// signal from the window-aware settings store, so a test can tell how many saves a click caused.
struct AppSuggestionFixture : SettingsFixture {
    AppSuggestionSettings *view = nullptr;
    // Count of WindowAwareSettingsStore::changed emissions since the last open(); open() resets it
    // and its connection increments it.
    int announcements = 0;

    // Must run before any helper that touches view. It calls start() and opens the room, so
    // anything removed from or written to local beforehand is in place when the view is built.
    void open()
    {
        // Reset before start() so a second open() in the same test, as in the loop of the first
        // test, counts from zero again.
        announcements = 0;
        start();
        QWidget *room = openRoom(QStringLiteral("connectedAdvanced"));
        view = room->findChild<AppSuggestionSettings *>();
        ASSERT_NE(view, nullptr);
        // Connected only after the room is open, so emissions while the room is being built are
        // not counted.
        QObject::connect(&controller->windowAwareSettings(), &WindowAwareSettingsStore::changed,
                         [this] { ++announcements; });
    }
    // Looks a descendant of view up by object name and returns null when there is none, which the
    // app map test relies on before the map is built.
    template <typename T> T *child(const char *name) const { return view->findChild<T *>(QString::fromLatin1(name)); }
    QCheckBox *toggle(const char *name) const { return child<QCheckBox>(name); }
    WindowAwareSettings stored() const { return controller->windowAwareSettings().read(); }
    // Parses the JSON under kTransformOptIn. A missing key gives an empty string, whose parse
    // yields a document with an empty object(), so "no record" reads as an empty QJsonObject.
    QJsonObject optInRecord() const
    {
        return QJsonDocument::fromJson(local.getItem(keys::kTransformOptIn).value_or(QString()).toUtf8()).object();
    }
    // Stores an accepted agreement in local, so after open() the switches turn on without the
    // dialog.
    void acceptOptIn() { acceptRewriteOptIn(local); }
    // True only when some QLabel under view has exactly this text; a label that merely contains it
    // does not count.
    bool showsText(const QString &text) const
    {
        const QList<QLabel *> labels = view->findChildren<QLabel *>();
        return std::ranges::any_of(labels, [&](const QLabel *label) { return label->text() == text; });
    }
    // Only visible dialogs count, so a RewriteOptInDialog that exists under view but is hidden
    // does not make this true.
    bool dialogOpen() const
    {
        const QList<RewriteOptInDialog *> dialogs = view->findChildren<RewriteOptInDialog *>();
        return std::ranges::any_of(dialogs, [](const QWidget *dialog) { return dialog->isVisible(); });
    }
};

// Runs the same scenario once per switch, each pass starting from a store with neither an
// agreement nor saved settings: ticking opens the opt-in dialog, and accepting stores the
// agreement and turns on just the ticked switch.
TEST_F(AppSuggestionFixture, EitherSwitchWaitsForTheOptInAndThenOnlyThatOneTurnsOn)
{
    for (const char *ticked : {"appSuggestionsToggle", "rewriteHotkeyToggle"}) {
        SCOPED_TRACE(ticked);
        // Both keys are removed on each pass so the second pass starts as bare as the first;
        // open() then rebuilds the view over that store.
        local.removeItem(keys::kTransformOptIn);
        local.removeItem(keys::kWindowAwareSettings);
        open();
        toggle(ticked)->click();
        RewriteOptInDialog *dialog = view->optInDialog();
        ASSERT_NE(dialog, nullptr);
        // The click is held back until the dialog is answered: the box stays unticked and the
        // store emits nothing.
        EXPECT_FALSE(toggle(ticked)->isChecked()) << "nothing changes before the answer";
        EXPECT_EQ(announcements, 0);
        EXPECT_EQ(dialog->windowTitle(), "Turn on rewrite tools?");
        ASSERT_NE(SettingsFixture::find<QPushButton>(dialog, "Close rewrite tools"), nullptr);

        dialog->acceptButton()->click();
        EXPECT_EQ(optInRecord().value("enabled"), true);
        // acceptedAt must parse as an ISO timestamp with milliseconds; only its validity is
        // checked.
        EXPECT_TRUE(QDateTime::fromString(optInRecord().value("acceptedAt").toString(), Qt::ISODateWithMs).isValid());
        const WindowAwareSettings settings = stored();
        EXPECT_EQ(settings.enabled, std::string(ticked) == "appSuggestionsToggle");
        EXPECT_EQ(settings.selectionTransformEnabled, std::string(ticked) == "rewriteHotkeyToggle");
        EXPECT_TRUE(toggle(ticked)->isChecked());
        EXPECT_EQ(announcements, 1) << "every save announces itself";

        // Accepted once: the other switch goes on at once, and off never asks.
        const char *other =
            std::string(ticked) == "appSuggestionsToggle" ? "rewriteHotkeyToggle" : "appSuggestionsToggle";
        // With the agreement stored, the other switch turns on at once and no dialog is visible.
        toggle(other)->click();
        EXPECT_FALSE(dialogOpen());
        EXPECT_TRUE(stored().enabled && stored().selectionTransformEnabled);
        toggle(ticked)->click();
        EXPECT_FALSE(toggle(ticked)->isChecked());
        EXPECT_EQ(optInRecord().value("enabled"), true) << "switching off never touches the agreement";
        // Three saves this pass: the accepted switch, the other switch, and switching the first
        // back off.
        EXPECT_EQ(announcements, 3);
    }
}

// The dialog's Close button stores a decline, while Escape only closes it and stores nothing.
TEST_F(AppSuggestionFixture, TheCloseButtonDeclinesAndEscapeOnlyCloses)
{
    open();
    toggle("appSuggestionsToggle")->click();
    ASSERT_NE(view->optInDialog(), nullptr);
    SettingsFixture::find<QPushButton>(view->optInDialog(), "Close rewrite tools")->click();
    // A decline is stored as an object holding only enabled set to false, with no acceptedAt.
    EXPECT_EQ(optInRecord(), (QJsonObject{{"enabled", false}}));
    EXPECT_FALSE(toggle("appSuggestionsToggle")->isChecked());
    EXPECT_FALSE(stored().enabled);

    // Declined is not accepted: ticking again asks again.
    local.removeItem(keys::kTransformOptIn);
    // The stored decline is removed first, so this click finds no record at all, as at the start
    // of the test.
    toggle("rewriteHotkeyToggle")->click();
    RewriteOptInDialog *dialog = view->optInDialog();
    ASSERT_NE(dialog, nullptr);
    // Shown explicitly so the Escape key event goes to a visible dialog.
    dialog->show();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(local.getItem(keys::kTransformOptIn).has_value()) << "Escape records nothing";
    EXPECT_FALSE(toggle("rewriteHotkeyToggle")->isChecked());
    // No save happened anywhere in this test: declining and Escape both leave the settings
    // untouched.
    EXPECT_EQ(announcements, 0);

    // The details fold open and shut.
    toggle("rewriteHotkeyToggle")->click();
    // With no agreement stored, each tick asks again, here just after Escape.
    dialog = view->optInDialog();
    ASSERT_NE(dialog, nullptr);
    auto *details = dialog->findChild<QPushButton *>("optInDetails");
    EXPECT_EQ(details->text(), "Privacy details");
    details->click();
    EXPECT_EQ(details->text(), "Hide details");
}

// With the agreement stored before open(), turning the hotkey switch on reveals its block; the
// field saves its text trimmed, a suggestion button saves at once, and the field follows writes
// made outside the view.
TEST_F(AppSuggestionFixture, TheRewriteHotkeyIsSavedTrimmedOrAtOnceFromASuggestion)
{
    acceptOptIn();
    open();
    EXPECT_TRUE(child<QWidget>("rewriteHotkeyBlock")->isHidden());
    toggle("rewriteHotkeyToggle")->click();
    EXPECT_FALSE(child<QWidget>("rewriteHotkeyBlock")->isHidden());

    auto *field = child<QLineEdit>("rewriteHotkeyField");
    EXPECT_EQ(field->accessibleName(), "Selected-text rewrite hotkey");
    // Blanks are typed on both ends; the saved value is "Ctrl+Alt+R" without them.
    field->setText("  Ctrl+Alt+R ");
    child<QPushButton>("saveRewriteHotkey")->click();
    EXPECT_EQ(stored().selectionTransformHotkey, "Ctrl+Alt+R");

    // The suggestion button is found by its text; one click saves it with no Save press and copies
    // it into the field.
    SettingsFixture::find<QPushButton>(view, "Super+Shift+T")->click();
    EXPECT_EQ(stored().selectionTransformHotkey, "Super+Shift+T");
    EXPECT_EQ(field->text(), "Super+Shift+T");

    // Another part of the window changes the stored hotkey: the field follows.
    WindowAwareSettings changed = stored();
    changed.selectionTransformHotkey = "Ctrl+Shift+K";
    // Written straight to the store, not through the view, yet both the field and view->settings()
    // must take the new value.
    controller->windowAwareSettings().write(changed);
    EXPECT_EQ(field->text(), "Ctrl+Shift+K");
    EXPECT_EQ(view->settings(), changed);
}

// The custom rules fold starts shut. A rule is refused while its pattern fails to compile, stored
// trimmed with the chosen preset once it compiles, and removed through its own Remove button.
TEST_F(AppSuggestionFixture, RulesAreAddedWhenTheirPatternCompilesAndRemovedByName)
{
    open();
    auto *fold = child<QToolButton>("customRulesToggle");
    EXPECT_EQ(fold->accessibleName(), "Custom app rules");
    // The arrow is ▸ while the fold is shut and ▾ while open, and the rule count joins the label
    // once a rule exists.
    EXPECT_EQ(fold->text(), "▸ Custom app rules");
    EXPECT_TRUE(child<QWidget>("customRules")->isHidden());
    fold->click();
    EXPECT_FALSE(child<QWidget>("customRules")->isHidden());
    EXPECT_TRUE(showsText("No custom app rules."));

    auto *name = child<QLineEdit>("ruleName");
    auto *pattern = child<QLineEdit>("rulePattern");
    auto *preset = child<QComboBox>("rulePreset");
    auto *add = child<QPushButton>("addRule");
    // The preset list starts on Polish, and the test expects 15 entries in it.
    EXPECT_EQ(preset->currentText(), "Polish");
    EXPECT_EQ(preset->count(), 15);
    // Add stays disabled until both name and pattern hold text.
    EXPECT_FALSE(add->isEnabled());
    name->setText("  My CRM ");
    EXPECT_FALSE(add->isEnabled()) << "the pattern is still blank";
    // "crm(" has an unbalanced parenthesis, so the pattern does not compile; Add is clicked anyway
    // and nothing is stored.
    pattern->setText("crm(");
    add->click();
    EXPECT_TRUE(stored().userRules.isEmpty()) << "an unbalanced parenthesis adds nothing";
    EXPECT_EQ(name->text(), "  My CRM ") << "and nothing is cleared";

    pattern->setText(" mycrm|My CRM ");
    // The preset is chosen by its shown text "Tweet"; the stored rule holds the lowercase key
    // "tweet".
    preset->setCurrentIndex(preset->findText("Tweet"));
    add->click();
    ASSERT_EQ(stored().userRules.size(), 1);
    const AppUserRule rule = stored().userRules.first();
    EXPECT_EQ(rule.label, "My CRM");
    EXPECT_EQ(rule.matchRegex, "mycrm|My CRM");
    EXPECT_EQ(rule.suggest, QStringList{"tweet"});
    // The id gets a "rule-" prefix; only the prefix is checked, not what follows it.
    EXPECT_TRUE(rule.id.startsWith("rule-"));
    EXPECT_TRUE(name->text().isEmpty() && pattern->text().isEmpty());
    EXPECT_EQ(preset->currentText(), "Tweet") << "the chosen rewrite stays for the next rule";
    EXPECT_EQ(fold->accessibleName(), "Custom app rules (1)");
    EXPECT_EQ(fold->text(), "▾ Custom app rules (1)");
    EXPECT_TRUE(showsText("→ Tweet"));
    EXPECT_FALSE(showsText("No custom app rules."));

    // The rule is what the suggestions go by in that application.
    orvik::test::FakeBridge windows;
    // The fake bridge reports an active window with appKey "unknown" and process "mycrm", so only
    // the user rule can supply a suggestion.
    windows.answer("get_active_window_context", QJsonObject{{"appKey", "unknown"},
                                                            {"matchedBy", "process"},
                                                            {"rawProcess", "mycrm"},
                                                            {"rawBundle", QJsonValue::Null},
                                                            {"rawTitle", "Deals - My CRM"},
                                                            {"confidence", "high"}});
    // The lookup gets the stored rules; "mycrm" matches the pattern "mycrm|My CRM", giving the
    // rule's suggestion and a caption naming its label.
    const AppLookupResult lookup = QCoro::waitFor(lookupActiveWindow(&windows, true, stored().userRules));
    EXPECT_EQ(lookup.suggest, QStringList{"tweet"});
    EXPECT_EQ(lookup.caption, "Because you're in My CRM");

    // The Remove button is found by a text built from the rule's label.
    auto *remove = SettingsFixture::find<QPushButton>(view, "Remove rule My CRM");
    ASSERT_NE(remove, nullptr);
    remove->click();
    EXPECT_TRUE(stored().userRules.isEmpty());
    EXPECT_EQ(fold->accessibleName(), "Custom app rules");
}

// The app map is built only on the first Show click; its list has one row per catalogue entry, and
// the second click hides the map rather than deleting it.
TEST_F(AppSuggestionFixture, TheAppMapListsTheCatalogueWhenShown)
{
    open();
    auto *button = child<QPushButton>("appMapToggle");
    EXPECT_EQ(button->text(), "Show detected app map");
    EXPECT_EQ(child<QWidget>("appMap"), nullptr) << "built the first time it is shown";
    button->click();
    EXPECT_EQ(button->text(), "Hide detected app map");
    auto *list = child<QListWidget>("appMapList");
    ASSERT_NE(list, nullptr);
    // The expected row count and the count in the summary both come from appEntries(), so the test
    // follows the catalogue's size.
    const qsizetype rows = appEntries().size();
    EXPECT_EQ(list->count(), rows);
    EXPECT_TRUE(showsText(QString::number(rows) +
                          " apps detected by name, bundle, package, or window title. Detection happens locally — "
                          "none of these names leave your device."));
    EXPECT_TRUE(appMapLines().contains(list->item(0)->text()));
    // A row holds a bracketed part and then an arrow, and matches one of the appMapLines() texts.
    EXPECT_TRUE(list->item(0)->text().contains(" [") && list->item(0)->text().contains("] → "));
    button->click();
    EXPECT_TRUE(child<QWidget>("appMap")->isHidden());
}

// Saves screenshots of the room, with the hotkey on and one custom rule, and of the opt-in dialog
// with its details open, in English and in Hebrew's right-to-left layout.
TEST_F(AppSuggestionFixture, ScreenshotsInEnglishAndHebrew)
{
    const QDir dir(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    acceptOptIn();
    WindowAwareSettings settings;
    settings.selectionTransformEnabled = true;
    settings.selectionTransformHotkey = "Ctrl+Shift+J";
    settings.userRules = {{"rule-1", "My CRM", "mycrm|My CRM", {"tweet"}}};
    // Written through a store over local before start(), so the controller starts from these
    // settings.
    WindowAwareSettingsStore(&local).write(settings);
    for (const char *language : {"en", "he"}) {
        // The agreement is stored again on each pass because the end of the previous pass removed
        // it to bring up the dialog.
        local.removeItem(keys::kTransformOptIn);
        acceptOptIn();
        start([&](DesktopSettings &s) { s.uiLanguage = QString::fromLatin1(language); });
        QWidget *room = openRoom(QStringLiteral("connectedAdvanced"));
        view = room->findChild<AppSuggestionSettings *>();
        ASSERT_NE(view, nullptr);
        // The custom rules fold is opened so the rule is in the screenshot.
        view->findChild<QToolButton *>("customRulesToggle")->click();
        screen->resize(420, 760);
        screen->show();
        auto *area = screen->findChild<QScrollArea *>(QStringLiteral("settingsRoomArea"));
        ASSERT_NE(area, nullptr);
        // At 420 pixels wide the room's content must fit its viewport, so neither language needs a
        // horizontal scroll.
        EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width()) << language;
        area->ensureWidgetVisible(view, 0, 0);
        // Scrolls the view's top edge to the top of the viewport: mapTo gives the view's y inside
        // the scrolled content, which is the scroll value.
        area->verticalScrollBar()->setValue(view->mapTo(area->widget(), QPoint()).y());
        EXPECT_TRUE(screen->grab().save(
            dir.filePath(QStringLiteral("app-suggestions-%1.png").arg(QLatin1StringView(language)))));

        // The opt-in question, asked when nothing was agreed yet.
        local.removeItem(keys::kTransformOptIn);
        view->findChild<QCheckBox *>("appSuggestionsToggle")->click();
        RewriteOptInDialog *dialog = view->optInDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QPushButton *>("optInDetails")->click();
        dialog->show();
        // Pending layout requests are handled first so label heights are final when they are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            // Each visible word-wrapped label must be at least as tall as its text needs at its
            // width; otherwise the text is cut off.
            if (label->isVisible() && label->wordWrap())
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << language << ": cut off: " << qPrintable(label->text());
        }
        EXPECT_TRUE(dialog->grab().save(
            dir.filePath(QStringLiteral("rewrite-opt-in-%1.png").arg(QLatin1StringView(language)))));
        // Closes the dialog before the next language's pass.
        dialog->reject();
    }
}

}  // namespace
