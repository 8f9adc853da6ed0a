#include "ui/i18n/locale.h"

#include <QLocale>

namespace orvik::ui::i18n {

using namespace Qt::StringLiterals;

QString resolveLocale(const QString &uiLanguage, const QString &platformLanguageTag)
{
    if (uiLanguage != "auto"_L1)
        return uiLanguage;
    QString language = platformLanguageTag;
    for (qsizetype i = 0; i < language.size(); ++i) {
        if (language.at(i) == u'-' || language.at(i) == u'_') {
            language.truncate(i);
            break;
        }
    }
    language = language.toLower();
    if (language == "en"_L1 || language == "he"_L1 || language == "ru"_L1)
        return language;
    return u"en"_s;
}

QString systemLanguageTag()
{
    // uiLanguages() lists the user's preferred languages first ("he-IL").
    const QStringList preferred = QLocale::system().uiLanguages();
    return preferred.isEmpty() ? QLocale::system().name() : preferred.first();
}

Qt::LayoutDirection localeDirection(const QString &locale)
{
    return locale == "he"_L1 ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::LayoutDirection textDirection(const QString &text, Qt::LayoutDirection fallback)
{
    for (auto it = text.cbegin(); it != text.cend(); ++it) {
        char32_t ucs = it->unicode();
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
