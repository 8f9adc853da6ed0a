#pragma once
// Choosing the interface language and the writing direction.

#include <QString>
#include <Qt>

namespace orvik::ui::i18n {

// "en", "he" or "ru" for the setting `uiLanguage`. "auto" takes the system
// language tag (he-IL, ru_RU, ...) cut at the first "-" or "_" and
// lower-cased, when that is one of the three, else "en"; any other setting
// is used as it is.
QString resolveLocale(const QString &uiLanguage, const QString &platformLanguageTag);

// The system's language tag as the platform reports it (e.g. "he-IL").
QString systemLanguageTag();

// Right-to-left for Hebrew, left-to-right otherwise.
Qt::LayoutDirection localeDirection(const QString &locale);

// The direction of a user text (transcript, history entry, snippet) from its
// own content: the first character with a strong direction decides, so a
// Hebrew dictation reads right-to-left inside an English interface and the
// reverse. A text without one takes `fallback`.
Qt::LayoutDirection textDirection(const QString &text, Qt::LayoutDirection fallback = Qt::LeftToRight);

}  // namespace orvik::ui::i18n
