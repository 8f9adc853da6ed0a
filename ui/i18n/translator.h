#pragma once
// Text lookup for one interface language, with the English table and the
// caller's own text as fallbacks.

#include "ui/core/base/host_platform.h"
#include "ui/i18n/string_tables.h"

#include <QHash>
#include <QString>
#include <Qt>

#include <memory>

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
    QString t(const QString &key, const QString &fallback = QString()) const;

    // The form of the counted text `key` for `count`, with "{count}" filled:
    // the text of "key#<category>" by this language's plural rules (see
    // plural.h), else "key#other", else the English form.
    QString plural(const QString &key, qint64 count) const;

    // The locale the translator was made for ("en" for unknown locales).
    const QString &locale() const { return locale_; }
    Qt::LayoutDirection layoutDirection() const;

private:
    QString locale_;
    std::shared_ptr<const QHash<QString, QString>> texts_;
    std::shared_ptr<const QHash<QString, QString>> english_;
};

// Replaces the first occurrence of `placeholder` ("{value}", "{action}",
// "{status}") by `value`, as plain text.
QString fillTemplate(const QString &templateText, const QString &placeholder, const QString &value);

// The text between a first-strong isolate and its closing mark, so that a
// name or other outside text set into a sentence takes its own direction
// and leaves the sentence's alone.
QString isolated(const QString &text);

}  // namespace orvik::ui::i18n
