#pragma once
// Text lookup for one interface language, with the English table and the
// caller's own text as fallbacks.

#include "ui/core/base/host_platform.h"
#include "ui/i18n/string_tables.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <Qt>

#include <initializer_list>
#include <memory>
#include <utility>

namespace orvik::ui::i18n {

class Translator {
public:
    // `locale` is "en", "he" or "ru"; any other value reads the English table.
    explicit Translator(const QString &locale = QStringLiteral("en"), HostPlatform platform = currentHostPlatform());
    // A translator over given tables instead of the built-in ones.
    Translator(const QString &locale, const LanguageTable &texts, const LanguageTable &english,
               HostPlatform platform = currentHostPlatform());

    // The text of `key` in this language when it is non-empty, else the
    // English text when non-empty, else `fallback` (empty when not given).
    // A table text of exactly kNoText reads as the empty text: a language
    // that needs no word where another has one (a particle, a separator)
    // says so explicitly rather than falling back to English.
    QString t(const QString &key, const QString &fallback = QString()) const;

    // The text in this language of a message the program keeps in English
    // (an error reason, a status, a sign-in message): the key under one of
    // `prefixes` whose English text is `english`, or whose English template
    // matches it; a template's values are themselves looked up the same way,
    // and a value that stays English is set in as an isolate. A text no key
    // knows (a service's own words) is returned as it is.
    QString fromEnglish(const QString &english, const QStringList &prefixes) const;

    // The form of the counted text `key` for `count`, with "{count}" filled:
    // the text of "key#<category>" by this language's plural rules (see
    // plural.h), else "key#other", else the English form.
    QString plural(const QString &key, qint64 count) const;

    // `text` ready to be set into a sentence of this language: an isolate
    // in a right-to-left language (a hotkey, an e-mail address, an app
    // name or a version keeps its own direction and leaves the sentence's
    // alone, also at the sentence's start or end), the text itself
    // otherwise.
    QString embedded(const QString &text) const;

    // The locale the translator was made for ("en" for unknown locales).
    const QString &locale() const { return locale_; }
    Qt::LayoutDirection layoutDirection() const;

private:
    QString locale_;
    std::shared_ptr<const QHash<QString, QString>> texts_;
    std::shared_ptr<const QHash<QString, QString>> english_;
};

// The table text that stands for "no text in this language" (see t()).
inline constexpr char kNoText[] = "{none}";

// Replaces the first occurrence of `placeholder` ("{value}", "{action}",
// "{status}") by `value`, as plain text.
QString fillTemplate(const QString &templateText, const QString &placeholder, const QString &value);

// Fills every named placeholder at once: the first occurrence of each is
// replaced by its value, and a value that itself holds braces is left as it
// is (a user's text or a file name is never read as a placeholder).
QString fillTemplate(const QString &templateText, std::initializer_list<std::pair<QString, QString>> values);

// The English text of `key` (the value the program keeps and compares).
QString englishText(const QString &key);

// The text between a first-strong isolate and its closing mark, so that a
// name or other outside text set into a sentence takes its own direction
// and leaves the sentence's alone.
QString isolated(const QString &text);

}  // namespace orvik::ui::i18n
