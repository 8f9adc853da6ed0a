/*
 * Picks the interface language and writing directions. resolveLocale maps a setting or system tag
 * to one of three codes. localeDirection gives the interface direction for a code. textDirection
 * reads a text's direction from its first strongly directional character.
 */
#include "ui/i18n/locale.h"

#include <QLocale>

namespace orvik::ui::i18n {
QString resolveLocale(const QString &uiLanguage, const QString &platformLanguageTag)
{
    if (uiLanguage != QLatin1StringView("auto"))
        return uiLanguage;
    QString language = platformLanguageTag;
    // "he-IL" becomes "he" and "ru_RU" becomes "ru"; a tag without a separator stays whole.
    for (qsizetype i = 0; i < language.size(); ++i) {
        if (language.at(i) == u'-' || language.at(i) == u'_') {
            language.truncate(i);
            break;
        }
    }
    language = language.toLower();
    if (language == QLatin1StringView("en") || language == QLatin1StringView("he") ||
        language == QLatin1StringView("ru"))
        return language;
    // Unsupported and empty tags fall back to English.
    return QStringLiteral("en");
}

QString systemLanguageTag()
{
    // uiLanguages() lists the user's preferred languages first ("he-IL").
    const QStringList preferred = QLocale::system().uiLanguages();
    return preferred.isEmpty() ? QLocale::system().name() : preferred.first();
}

Qt::LayoutDirection localeDirection(const QString &locale)
{
    return locale == QLatin1StringView("he") ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::LayoutDirection textDirection(const QString &text, Qt::LayoutDirection fallback)
{
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t ucs = it->unicode();
        // A surrogate pair is joined so that characters outside the basic plane get their real
        // direction. A lone surrogate is looked up by itself.
        if (it->isHighSurrogate() && it + 1 != text.cend() && (it + 1)->isLowSurrogate()) {
            ucs = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        }
        switch (QChar::direction(ucs)) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
        }
    }
    return fallback;
}

}  // namespace orvik::ui::i18n
