#pragma once
// Which form of a counted word a language uses for a number, by the Unicode
// plural rules (ICU): English tells 1 from the rest, Russian 1, 2–4 and 5–20
// apart (1 слово, 2 слова, 5 слов), Hebrew 1, 2 and the rest.

#include <QString>
#include <QStringList>

namespace orvik::ui::i18n {

// "zero", "one", "two", "few", "many" or "other" for `count` in `locale`
// ("en", "he", "ru"; any other reads as English).
QString pluralCategory(const QString &locale, qint64 count);

// Every category the language's rules can give, "other" among them.
QStringList pluralCategories(const QString &locale);

}  // namespace orvik::ui::i18n
