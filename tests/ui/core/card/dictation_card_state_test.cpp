// Which state the main card is in, which dictations the Earlier list shows,
// and the texts the card composes (relative times, meta line).

#include "ui/core/card/card_texts.h"
#include "ui/core/card/dictation_card_state.h"
#include "ui/core/window/copy_action.h"

#include "tests/support/qt_printers.h"

#include "tests/ui/core/card/card_states.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

DictationCardState signedInCard()
{
    DictationCardState state = orvik::test::signedInCardState();
    return state;
}

EarlierItem item(const QString &id, const QString &text)
{
    return {id, text, QStringLiteral("auto"), QStringLiteral("clean"), QStringLiteral("2026-12-15T10:00:00Z")};
}

}  // namespace

TEST(SlipState, TheFirstStateThatAppliesWins)
{
    const DictationError error{ErrorVariant::Transcription, QString(), false};
    struct Case {
        const char *name;
        std::function<void(DictationCardState &)> change;
        SlipState expected;
    };
    const Case cases[] = {
        {"signed out beats everything",
         [&](DictationCardState &s) {
             s.signedIn = false;
             s.processing = s.recording = s.offline = true;
             s.error = error;
         },
         SlipState::SignedOut},
        {"processing beats recording and an error",
         [&](DictationCardState &s) {
             s.processing = s.recording = true;
             s.error = error;
         },
         SlipState::Processing},
        {"recording beats an error (starting clears it anyway)",
         [&](DictationCardState &s) {
             s.recording = true;
             s.error = error;
         },
         SlipState::Recording},
        {"an error while offline is the error card",
         [&](DictationCardState &s) {
             s.offline = true;
             s.error = error;
         },
         SlipState::Error},
        {"offline beats the first run", [](DictationCardState &s) { s.offline = true, s.firstRunDismissed = false; },
         SlipState::Offline},
        {"first run: nothing dictated, nothing in History", [](DictationCardState &s) { s.firstRunDismissed = false; },
         SlipState::FirstRun},
        {"first run ends once History has an item",
         [](DictationCardState &s) {
             s.firstRunDismissed = false;
             s.historyItems = {item("a", "old")};
         },
         SlipState::IdleEmpty},
        {"first run ends once a transcript exists",
         [](DictationCardState &s) {
             s.firstRunDismissed = false;
             s.transcript = QStringLiteral("hi");
         },
         SlipState::IdleWithSlip},
        {"a blank transcript is no transcript", [](DictationCardState &s) { s.transcript = QStringLiteral("  \n"); },
         SlipState::IdleEmpty},
        {"History on with a transcript", [](DictationCardState &s) { s.transcript = QStringLiteral("hi"); },
         SlipState::IdleWithSlip},
        {"History off with a transcript",
         [](DictationCardState &s) {
             s.storeHistory = false;
             s.transcript = QStringLiteral("hi");
         },
         SlipState::HistoryOff},
        {"History off, nothing dictated", [](DictationCardState &s) { s.storeHistory = false; }, SlipState::HistoryOff},
    };
    for (const Case &c : cases) {
        DictationCardState state = signedInCard();
        c.change(state);
        EXPECT_EQ(int(slipState(state)), int(c.expected)) << c.name;
    }
}

TEST(EarlierList, ShowsUpToThreeOtherDictationsOrTheHistoryOffNote)
{
    DictationCardState state = signedInCard();
    state.transcript = QStringLiteral(" current ");
    state.historyItems = {item("1", "current"), item("2", "two"), item("3", "three"), item("4", "four"),
                          item("5", "five")};
    EarlierList list = earlierList(state, slipState(state));
    ASSERT_TRUE(list.visible);
    EXPECT_FALSE(list.historyOff);
    QStringList ids;
    for (const EarlierItem &shown : list.items)
        ids << shown.id;
    EXPECT_EQ(ids, (QStringList{"2", "3", "4"}));

    // The only loaded item is the dictation in the card (same History id,
    // even with a text changed since): the list is hidden.
    state.historyItems = {item("1", "current")};
    EXPECT_FALSE(earlierList(state, slipState(state)).visible);
    state.transcriptHistoryId = QStringLiteral("1");
    state.historyItems = {item("1", "edited elsewhere")};
    EXPECT_FALSE(earlierList(state, slipState(state)).visible);

    // Hidden while signed out, in the first run and while dictating.
    for (SlipState hidden : {SlipState::SignedOut, SlipState::FirstRun, SlipState::Recording, SlipState::Processing})
        EXPECT_FALSE(earlierList(state, hidden).visible);

    state.storeHistory = false;
    list = earlierList(state, slipState(state));
    EXPECT_TRUE(list.visible);
    EXPECT_TRUE(list.historyOff);
    EXPECT_TRUE(list.items.isEmpty());
    EXPECT_TRUE(earlierList(state, SlipState::Error).visible);
}

TEST(CardTexts, RelativeTimes)
{
    const orvik::ui::i18n::Translator en(QStringLiteral("en"));
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODateWithMs); };
    struct Case {
        QString time;
        std::optional<QString> meta;
        QString earlier;
    };
    const Case cases[] = {
        {ago(59), QStringLiteral("just now"), QStringLiteral("just now")},
        {ago(-30), QStringLiteral("just now"), QStringLiteral("just now")},  // in the future
        {ago(60), QStringLiteral("1m ago"), QStringLiteral("1m")},
        {ago(3599), QStringLiteral("59m ago"), QStringLiteral("59m")},
        {ago(61 * 60), QStringLiteral("1h ago"), QStringLiteral("1h")},
        {ago(86399), QStringLiteral("23h ago"), QStringLiteral("23h")},
        {ago(3 * 86400 + 5), QStringLiteral("3d ago"), QStringLiteral("3d")},
        {QString(), std::nullopt, QStringLiteral("—")},
        {QStringLiteral("yesterday"), std::nullopt, QStringLiteral("—")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(relativeTimeAgo(c.time, now, en), c.meta) << c.time.toStdString();
        EXPECT_EQ(relativeTimeShort(c.time, now, en), c.earlier) << c.time.toStdString();
    }
    // Hebrew puts the word before the value; Russian after.
    EXPECT_EQ(relativeTimeAgo(ago(300), now, orvik::ui::i18n::Translator(QStringLiteral("he"))),
              QStringLiteral("לפני 5 ד׳"));
    EXPECT_EQ(relativeTimeAgo(ago(7200), now, orvik::ui::i18n::Translator(QStringLiteral("ru"))),
              QStringLiteral("2 ч назад"));
}

TEST(CardTexts, MetaLinePartsAndLabels)
{
    const orvik::ui::i18n::Translator en(QStringLiteral("en"));
    MetaLine line = metaLine(QStringLiteral("translate"), QStringLiteral("French"), std::nullopt, en);
    EXPECT_EQ(line.before + spokenLanguagePlain(QStringLiteral("auto"), en) + line.after,
              QStringLiteral("Translate, Auto → French"));
    line = metaLine(QStringLiteral("clean"), QStringLiteral("French"), QStringLiteral("5m ago"), en);
    EXPECT_EQ(line.before + QStringLiteral("X") + line.after, QStringLiteral("Clean, X, 5m ago"));
    line = metaLine(QStringLiteral("translate"), QStringLiteral("  "), std::nullopt, en);
    EXPECT_EQ(line.after, QString());
    EXPECT_EQ(modeLabel(QStringLiteral("transcribe_only"), en), QStringLiteral("Exact"));
    EXPECT_EQ(modeLabel(QStringLiteral("poetry"), en), QStringLiteral("—"));

    EXPECT_EQ(spokenLanguagePlain(QStringLiteral("fr"), en), QStringLiteral("French"));
    EXPECT_EQ(languageButtonText(QStringLiteral("fr"), en), QStringLiteral("Français"));
    EXPECT_EQ(languageButtonText(QStringLiteral("auto"), en), QStringLiteral("Auto"));
    EXPECT_EQ(languageOwnName(QStringLiteral("auto"), en), QStringLiteral("Auto-detect"));
    EXPECT_EQ(pickerLanguageCodes(), (QStringList{"auto", "en", "fr", "es", "de", "he", "ru", "zh", "ja"}));

    const QJsonObject receipt{{"audioRetentionPolicy", "none"}, {"audioInMemoryMs", 412.4}};
    EXPECT_EQ(audioDiscardedNote(receipt, en), QStringLiteral("Audio discarded after 412 ms"));
    EXPECT_EQ(audioDiscardedNote(QJsonObject{{"audioRetentionPolicy", "30d"}, {"audioInMemoryMs", 4}}, en),
              std::nullopt);
    EXPECT_EQ(audioDiscardedNote(QJsonObject{{"audioRetentionPolicy", "none"}}, en), std::nullopt);
}

TEST(CopyTranscript, GivesTheNoticeOrTheClipboardCardAndSkipsABlankTranscript)
{
    const orvik::ui::i18n::Translator en(QStringLiteral("en"));
    QStringList written;
    const auto works = [&](const QString &text) { return written << text, true; };
    const auto fails = [&](const QString &text) { return written << text, false; };

    auto outcome = copyTranscript(QStringLiteral("hello"), CopyKind::Copy, works, en);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->notice, QStringLiteral("Copied to clipboard."));
    EXPECT_FALSE(outcome->error);
    outcome = copyTranscript(QStringLiteral("hello"), CopyKind::CopyToInsert, works, en);
    EXPECT_EQ(outcome->notice, QStringLiteral("Copied to clipboard — paste it where you need it."));

    outcome = copyTranscript(QStringLiteral("hello"), CopyKind::Copy, fails, en, HostPlatform::Windows);
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_FALSE(outcome->notice);
    EXPECT_EQ(*outcome->error,
              (DictationError{ErrorVariant::Clipboard,
                              QStringLiteral("Orvik couldn't access the clipboard. Check Windows permissions and try "
                                             "again."),
                              false}));
    EXPECT_EQ(errorAction(*outcome->error), ErrorAction::RetryKeptAction);

    EXPECT_FALSE(copyTranscript(QStringLiteral("  "), CopyKind::Copy, works, en));
    EXPECT_EQ(written, QStringList(3, QStringLiteral("hello")));
}
