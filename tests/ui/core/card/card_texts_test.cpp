// The texts the card composes: relative times, the meta line, labels and
// the privacy note.

#include "ui/core/card/card_texts.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

TEST(CardTexts, RelativeTimes)
{
    const orvik::ui::i18n::Translator en(QStringLiteral("en"));
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);
    // Formats the instant the given number of seconds before now. A negative number gives a time
    // in the future.
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODateWithMs); };
    struct Case {
        QString time;
        std::optional<QString> meta;
        QString earlier;
    };
    // Each case pairs a time with its long and its short text. The boundaries are exact: 59 s is
    // still just now and 60 s is 1m; 3599 s rounds down to 59m and 3660 s to 1h; 86399 s is 23h.
    // An empty or unparseable time has no long text at all (nullopt), while the short text falls
    // back to a dash.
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
}

TEST(CardTexts, RelativeTimesInHebrewAndRussianAreWholeWordsInTheFormOfTheirNumber)
{
    const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00Z"), Qt::ISODate);
    const auto ago = [&](qint64 seconds) { return now.addSecs(-seconds).toString(Qt::ISODateWithMs); };
    const orvik::ui::i18n::Translator he(QStringLiteral("he"));
    const orvik::ui::i18n::Translator ru(QStringLiteral("ru"));
    // Holds references to the two translators above, which outlive the array.
    const struct {
        const orvik::ui::i18n::Translator &texts;
        qint64 seconds;
        QString meta;
        QString earlier;
    } cases[] = {
        {he, 300, QStringLiteral("לפני 5 דקות"), QStringLiteral("5 דקות")},
        {he, 60, QStringLiteral("לפני דקה"), QStringLiteral("דקה")},
        {he, 2 * 3600, QStringLiteral("לפני שעתיים"), QStringLiteral("שעתיים")},
        {he, 3 * 86400, QStringLiteral("לפני 3 ימים"), QStringLiteral("3 ימים")},
        {ru, 2 * 3600, QStringLiteral("2 часа назад"), QStringLiteral("2 часа")},
        {ru, 21 * 60, QStringLiteral("21 минуту назад"), QStringLiteral("21 минута")},
        {ru, 5 * 86400, QStringLiteral("5 дней назад"), QStringLiteral("5 дней")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(relativeTimeAgo(ago(c.seconds), now, c.texts), c.meta) << c.seconds;
        EXPECT_EQ(relativeTimeShort(ago(c.seconds), now, c.texts), c.earlier) << c.seconds;
    }
}

TEST(CardTexts, MetaLineParts)
{
    const orvik::ui::i18n::Translator en(QStringLiteral("en"));
    // metaLine returns the parts that go before and after the spoken language, which the caller
    // inserts between them. Here the output language shows only in translate mode; the clean line
    // below drops French and ends with the time instead.
    MetaLine line = metaLine(QStringLiteral("translate"), QStringLiteral("French"), std::nullopt, en);
    EXPECT_EQ(line.before + spokenLanguagePlain(QStringLiteral("auto"), en) + line.after,
              QStringLiteral("Translate, Auto → French"));
    line = metaLine(QStringLiteral("clean"), QStringLiteral("French"), QStringLiteral("5m ago"), en);
    EXPECT_EQ(line.before + QStringLiteral("X") + line.after, QStringLiteral("Clean, X, 5m ago"));
    // An output language that is only blanks, with no time, leaves nothing after the spoken
    // language.
    line = metaLine(QStringLiteral("translate"), QStringLiteral("  "), std::nullopt, en);
    EXPECT_EQ(line.after, QString());
}

TEST(CardTexts, ModeAndLanguageLabels)
{
    const orvik::ui::i18n::Translator en(QStringLiteral("en"));
    EXPECT_EQ(modeLabel(QStringLiteral("transcribe_only"), en), QStringLiteral("Exact"));
    // A mode the labels do not know falls back to a dash.
    EXPECT_EQ(modeLabel(QStringLiteral("poetry"), en), QStringLiteral("—"));

    // The same code gives an English name for the plain text but the language's own name on the
    // button. "auto" reads differently on the button and in its own-name form.
    EXPECT_EQ(spokenLanguagePlain(QStringLiteral("fr"), en), QStringLiteral("French"));
    EXPECT_EQ(languageButtonText(QStringLiteral("fr"), en), QStringLiteral("Français"));
    EXPECT_EQ(languageButtonText(QStringLiteral("auto"), en), QStringLiteral("Auto"));
    EXPECT_EQ(languageOwnName(QStringLiteral("auto"), en), QStringLiteral("Auto-detect"));
    EXPECT_EQ(pickerLanguageCodes(), (QStringList{"auto", "en", "fr", "es", "de", "he", "ru", "zh", "ja"}));
}

TEST(CardTexts, TheAudioDiscardedNoteNeedsAReceiptThatKeptNothing)
{
    const orvik::ui::i18n::Translator en(QStringLiteral("en"));
    // A fractional duration is shown as whole milliseconds, so 412.4 becomes 412.
    const QJsonObject receipt{{"audioRetentionPolicy", "none"}, {"audioInMemoryMs", 412.4}};
    EXPECT_EQ(audioDiscardedNote(receipt, en), QStringLiteral("Audio discarded after 412 ms"));
    // No note when the policy keeps audio, or when the receipt gives no duration.
    EXPECT_EQ(audioDiscardedNote(QJsonObject{{"audioRetentionPolicy", "30d"}, {"audioInMemoryMs", 4}}, en),
              std::nullopt);
    EXPECT_EQ(audioDiscardedNote(QJsonObject{{"audioRetentionPolicy", "none"}}, en), std::nullopt);
}
