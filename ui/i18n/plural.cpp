/*
 * Maps a locale and a count to a Unicode plural category name through ICU, keeping one PluralRules
 * object per supported language in a mutex-guarded cache built on first use. Both public functions
 * go through rulesFor, and when ICU cannot build the rules they fall back to the English split of
 * "one" versus "other".
 */
#include "ui/i18n/plural.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/strenum.h>

#include <array>
#include <memory>
#include <mutex>

namespace orvik::ui::i18n {
namespace {

// The rules are read once per language and shared; selecting is const and
// safe from any thread.
const icu::PluralRules *rulesFor(const QString &locale)
{
    static std::mutex mutex;
    static std::array<std::unique_ptr<icu::PluralRules>, 3> cache;
    // Any locale other than "he" or "ru" lands in slot 0 and is read with the "en" rules.
    const int language = locale == QLatin1StringView("he") ? 1 : locale == QLatin1StringView("ru") ? 2 : 0;
    static constexpr std::array<const char *, 3> names{"en", "he", "ru"};
    std::lock_guard lock(mutex);
    auto &slot = cache[language];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(icu::PluralRules::forLocale(icu::Locale(names[language]), status));
        // A failed build leaves the slot empty, so the next call tries again and callers meanwhile
        // take the English fallback.
        if (U_FAILURE(status))
            slot.reset();
    }
    return slot.get();
}

QString toQString(const icu::UnicodeString &text)
{
    // UnicodeString and QString both hold UTF-16 code units, so the buffer is copied unchanged.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

}  // namespace

QString pluralCategory(const QString &locale, qint64 count)
{
    const icu::PluralRules *rules = rulesFor(locale);
    if (!rules)
        return count == 1 ? QStringLiteral("one") : QStringLiteral("other");
    return toQString(rules->select(static_cast<double>(count)));
}

QStringList pluralCategories(const QString &locale)
{
    const icu::PluralRules *rules = rulesFor(locale);
    if (!rules)
        return {QStringLiteral("one"), QStringLiteral("other")};
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::StringEnumeration> keywords(rules->getKeywords(status));
    QStringList categories;
    // Stops on an ICU error, when getKeywords gave no enumeration, or when snext returns null at
    // the end.
    while (U_SUCCESS(status) && keywords) {
        const icu::UnicodeString *keyword = keywords->snext(status);
        if (!keyword)
            break;
        categories.append(toQString(*keyword));
    }
    return categories;
}

}  // namespace orvik::ui::i18n
