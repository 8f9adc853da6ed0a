/*
 * Looks up interface texts by key for one language in hash maps built from the static string
 * tables, falling back to the English map and then to the caller's text. tableFor builds each
 * language-and-platform map once under a mutex and shares it among translators. fromEnglish maps
 * English messages back to keys, first by exact text, then by anchored patterns compiled from the
 * English templates and cached per thread. plural picks a key by ICU plural category, and the free
 * helpers fill placeholders and wrap text in directional isolates.
 */
#include "ui/i18n/translator.h"

#include "ui/i18n/locale.h"
#include "ui/i18n/plural.h"
#include "ui/i18n/string_tables.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

namespace orvik::ui::i18n {
namespace {
using TextMap = QHash<QString, QString>;

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::shared_ptr<const TextMap> buildMap(const LanguageTable &table, bool linux)
{
    auto map = std::make_shared<TextMap>();
    map->reserve(qsizetype(table.texts.size()));
    for (const StringEntry &entry : table.texts)
        map->insert(fromUtf8(entry.key), fromUtf8(entry.text));
    // Inserted after the base texts, so a Linux entry replaces the base entry with the same key.
    if (linux) {
        for (const StringEntry &entry : table.linuxTexts)
            map->insert(fromUtf8(entry.key), fromUtf8(entry.text));
    }
    return map;
}

// The tables are built once per language and platform wording and shared by
// every translator.
std::shared_ptr<const TextMap> tableFor(const QString &locale, HostPlatform platform)
{
    static std::mutex mutex;
    // Indexed by language (en, he, ru) and then by wording: 0 for other platforms, 1 for Linux.
    static std::array<std::array<std::shared_ptr<const TextMap>, 2>, 3> cache;
    const int language = locale == QLatin1StringView("he") ? 1 : locale == QLatin1StringView("ru") ? 2 : 0;
    const bool linux = platform == HostPlatform::Linux;
    std::lock_guard lock(mutex);
    auto &slot = cache[language][linux ? 1 : 0];
    if (!slot) {
        const LanguageTable table = language == 1 ? hebrewTable() : language == 2 ? russianTable() : englishTable();
        slot = buildMap(table, linux);
    }
    return slot;
}

}  // namespace

// texts_ reads locale_, which is declared before it and so is already normalised; for an unknown
// locale both pointers hold the same cached English map.
Translator::Translator(const QString &locale, HostPlatform platform)
    : locale_(locale == QLatin1StringView("he") || locale == QLatin1StringView("ru") ? locale : QStringLiteral("en")),
      texts_(tableFor(locale_, platform)), english_(tableFor(QStringLiteral("en"), platform))
{
}

// Builds fresh maps from the given tables on each call, outside the shared cache.
Translator::Translator(const QString &locale, const LanguageTable &texts, const LanguageTable &english,
                       HostPlatform platform)
    : locale_(locale == QLatin1StringView("he") || locale == QLatin1StringView("ru") ? locale : QStringLiteral("en")),
      texts_(buildMap(texts, platform == HostPlatform::Linux)),
      english_(buildMap(english, platform == HostPlatform::Linux))
{
}

QString Translator::t(const QString &key, const QString &fallback) const
{
    static const QString none = QString::fromLatin1(kNoText);
    // An empty text counts as missing and falls through to English, while kNoText yields an empty
    // string with no fallback: a Hebrew "{none}" gives "", not the English word.
    if (const QString text = texts_->value(key); !text.isEmpty())
        return text == none ? QString() : text;
    if (const QString text = english_->value(key); !text.isEmpty())
        return text == none ? QString() : text;
    return fallback;
}

QString Translator::fromEnglish(const QString &english, const QStringList &prefixes) const
{
    if (english.isEmpty())
        return english;
    // A key qualifies when it starts with one of the prefixes; an empty prefix list admits no key.
    const auto wanted = [&prefixes](const QString &key) {
        return std::ranges::any_of(prefixes, [&key](const QString &prefix) { return key.startsWith(prefix); });
    };
    // A plain text first: the key whose English text it is.
    for (auto it = english_->cbegin(); it != english_->cend(); ++it) {
        if (it.value() == english && wanted(it.key()))
            return t(it.key());
    }
    // Then a template whose fixed parts surround values; of two that match,
    // the one with more fixed words.
    struct Pattern {
        QString key;
        QRegularExpression expression;
        QStringList names;
        qsizetype fixed = 0;
    };
    // Compiled once per English table; the cache holds the table, so its
    // address is never another table's.
    struct Compiled {
        std::shared_ptr<const TextMap> table;
        std::vector<Pattern> patterns;
    };
    // Each thread compiles its own patterns, so no lock is needed. The entry is keyed by the
    // English map's address, and holding that map's shared_ptr keeps the address from being reused
    // by another map.
    thread_local QHash<const TextMap *, Compiled> compiled;
    Compiled &cached = compiled[english_.get()];
    std::vector<Pattern> &patterns = cached.patterns;
    if (!cached.table) {
        cached.table = english_;
        // Placeholders are lower-case letters and underscores in braces, such as "{hotkey}"; any
        // other brace stays literal text.
        static const QRegularExpression placeholder(QStringLiteral(R"(\{[a-z_]+\})"));
        for (auto it = english_->cbegin(); it != english_->cend(); ++it) {
            if (!it.value().contains(u'{'))
                continue;
            Pattern entry{it.key(), {}, {}, 0};
            QString pattern = QStringLiteral("^");
            qsizetype from = 0;
            for (const QRegularExpressionMatch &match : placeholder.globalMatch(it.value())) {
                const QString fixed = it.value().mid(from, match.capturedStart() - from);
                pattern += QRegularExpression::escape(fixed) + QStringLiteral("(.+?)");
                entry.fixed += fixed.size();
                entry.names.append(match.captured());
                from = match.capturedEnd();
            }
            // A text holding braces but no placeholder of this form is matched only as plain text.
            if (entry.names.isEmpty())
                continue;
            // Fixed length counts every character outside placeholders: "Sign in as {email}
            // failed" gives 11 + 7 = 18.
            entry.fixed += it.value().size() - from;
            pattern += QRegularExpression::escape(it.value().mid(from)) + u'$';
            // Lets a captured value span line breaks.
            entry.expression = QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
            patterns.push_back(std::move(entry));
        }
        // More fixed characters first, so the most specific template wins; ties are ordered by
        // key, so the order does not depend on hash iteration.
        std::ranges::sort(patterns, [](const Pattern &a, const Pattern &b) {
            return a.fixed != b.fixed ? a.fixed > b.fixed : a.key < b.key;
        });
    }
    for (const Pattern &entry : patterns) {
        if (!wanted(entry.key))
            continue;
        const QRegularExpressionMatch match = entry.expression.match(english);
        if (!match.hasMatch())
            continue;
        const QStringList &names = entry.names;
        QString text = t(entry.key);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString value = match.captured(int(i + 1));
            // Each captured value is translated recursively with the same prefixes; a value that
            // comes back unchanged is treated as foreign text and set in through embedded.
            const QString translated = fromEnglish(value, prefixes);
            text = fillTemplate(text, names[i], translated == value ? embedded(value) : translated);
        }
        return text;
    }
    return english;
}

QString Translator::plural(const QString &key, qint64 count) const
{
    const auto form = [&](const TextMap &texts, const QString &locale) {
        // For Russian with a count of 3, tries "key#few", then "key#other".
        const QString text = texts.value(key + u'#' + pluralCategory(locale, count));
        return text.isEmpty() ? texts.value(key + QStringLiteral("#other")) : text;
    };
    QString text = form(*texts_, locale_);
    // When this language has neither form, the English form chosen by the English rules for the
    // same count is used.
    if (text.isEmpty())
        text = form(*english_, QStringLiteral("en"));
    // QString::number writes plain ASCII digits with no group separators.
    return fillTemplate(text, QStringLiteral("{count}"), QString::number(count));
}

QString Translator::embedded(const QString &text) const
{
    // An empty text stays empty rather than becoming a bare pair of isolate marks.
    return layoutDirection() == Qt::RightToLeft && !text.isEmpty() ? isolated(text) : text;
}

Qt::LayoutDirection Translator::layoutDirection() const
{
    return localeDirection(locale_);
}

QString fillTemplate(const QString &templateText, const QString &placeholder, const QString &value)
{
    // Only the first occurrence is replaced.
    const qsizetype at = templateText.indexOf(placeholder);
    if (at < 0)
        return templateText;
    QString filled = templateText;
    filled.replace(at, placeholder.size(), value);
    return filled;
}

QString fillTemplate(const QString &templateText, std::initializer_list<std::pair<QString, QString>> values)
{
    // Each placeholder's place in the template, earliest first, so that
    // replacing one never shifts or rereads another.
    std::vector<std::pair<qsizetype, const std::pair<QString, QString> *>> places;
    for (const auto &value : values) {
        // A placeholder absent from the template is skipped.
        if (const qsizetype at = templateText.indexOf(value.first); at >= 0)
            places.emplace_back(at, &value);
    }
    // Sorting by position lets one left-to-right pass copy the template between placeholders.
    // Values are appended, never searched again, so "{a} and {b}" with a = "A" and b = "x{a}"
    // gives "A and x{a}".
    std::ranges::sort(places, {}, &std::pair<qsizetype, const std::pair<QString, QString> *>::first);
    QString filled;
    qsizetype from = 0;
    for (const auto &[at, value] : places) {
        filled += QStringView(templateText).mid(from, at - from);
        filled += value->second;
        from = at + value->first.size();
    }
    filled += QStringView(templateText).mid(from);
    return filled;
}

QString englishText(const QString &key)
{
    // Built on the first call with the current host platform's wording and reused afterwards.
    static const Translator english(QStringLiteral("en"));
    return english.t(key);
}

QString isolated(const QString &text)
{
    // U+2068 is FIRST STRONG ISOLATE and U+2069 is POP DIRECTIONAL ISOLATE.
    return QChar(0x2068) + text + QChar(0x2069);
}

}  // namespace orvik::ui::i18n
