/*
 * Table-driven checks of the pure delivery rules, with no bridge or window involved. planDelivery
 * turns a paste behaviour, whether direct paste is available and whether the text is already on
 * the clipboard into a whole DeliveryPlan: an action, three flags and a status line.
 * pasteFailedFallback gives the plan used after a direct paste fails. dictionaryPrompt joins
 * dictionary terms with ", " and stops at a length limit that depends on the script.
 */
#include "tests/support/qt_printers.h"
#include "ui/core/dictation/delivery_plan.h"
#include "ui/core/dictation/dictionary_prompt.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

TEST(DeliveryPlan, RowsByPasteBehaviour)
{
    using enum DeliveryAction;
    // Each row holds the three inputs and the exact plan expected. An already-copied result plans
    // no second clipboard write: clipboard with copied true, and unavailable direct paste with
    // copied true, which still shows the preview.
    const struct {
        const char *behavior;
        bool available;
        bool copied;
        DeliveryPlan plan;
    } cases[] = {
        {"preview",
         true,
         false,
         {ShowPreview, true, false, false, "Transcribed. Review the preview, then paste or copy when ready."}},
        {"clipboard", true, true, {Copy, false, false, false, "Transcribed and copied to clipboard."}},
        {"clipboard", true, false, {Copy, false, true, false, "Transcribed. Copying to clipboard..."}},
        {"direct", true, false, {Paste, false, false, true, "Transcribed and typed into the active app."}},
        {"direct",
         false,
         false,
         {PasteUnavailable, true, true, false,
          "Transcribed. Direct paste is not available in this build; copied to clipboard and showing preview."}},
        {"direct",
         false,
         true,
         {PasteUnavailable, true, false, false,
          "Transcribed. Direct paste is not available in this build; copied to clipboard and showing preview."}},
    };
    for (const auto &c : cases) {
        const DeliveryPlan plan = planDelivery(c.behavior, c.available, c.copied);
        // The streamed inputs name the failing row, since every row is checked against the same
        // whole-plan equality.
        EXPECT_EQ(plan, c.plan) << c.behavior << " available=" << c.available << " copied=" << c.copied;
    }
    const DeliveryPlan fallback = pasteFailedFallback(false);
    EXPECT_TRUE(fallback.showPreview);
    EXPECT_TRUE(fallback.copyToClipboard);
    EXPECT_FALSE(fallback.directPaste);
    EXPECT_EQ(
        fallback.status,
        QStringLiteral("Couldn't type into the active app — copied to clipboard and showing the preview instead."));
    // The argument has the same role as the table's copied flag: true drops the clipboard write
    // from the fallback.
    EXPECT_FALSE(pasteFailedFallback(true).copyToClipboard);
}

TEST(DictionaryPrompt, StopsBeforeTheLimit)
{
    // Both lists hold eight 80-character terms and differ only in script, so any difference in the
    // result comes from the script alone.
    const QStringList latin(8, QString(80, QLatin1Char('a')));
    const QStringList hebrew(8, QString(80, QChar(0x05D0)));
    // Seven Latin terms make 572 characters; the eighth would make 654.
    EXPECT_EQ(dictionaryPrompt(latin), QStringList(latin.mid(0, 7)).join(", "));
    // Two Hebrew terms joined make 80 + 2 + 80 = 162 characters, yet only one is kept. Text in
    // this script is held to a far shorter limit than Latin: at least 80 and below 162.
    EXPECT_EQ(dictionaryPrompt(hebrew), hebrew.first());
    // An empty list gives an empty prompt, not a separator or placeholder.
    EXPECT_EQ(dictionaryPrompt({}), QString());
    // A later short term is not taken once one term has overflowed.
    EXPECT_EQ(dictionaryPrompt({QString(590, 'a'), QString(20, 'b'), "c"}), QString(590, 'a'));
    // A first term longer than the limit gives nothing rather than a cut word.
    EXPECT_EQ(dictionaryPrompt({QString(601, 'a'), "b"}), QString());
    // Mostly Latin with some Cyrillic stays under the long limit.
    EXPECT_EQ(dictionaryPrompt({"Kubernetes", "Postgres", "Орвик"}), QStringLiteral("Kubernetes, Postgres, Орвик"));
}

}  // namespace
