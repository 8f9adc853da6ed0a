/*
 * Implements the lookup-app subcommand. Option and value pairs fill a window snapshot and an
 * optional rules path, the rules file is read if one was named, and the catalogue lookup's
 * suggestion is printed on one line as a JSON object. Usage mistakes exit 2, an unreadable or
 * malformed rules file exits 1, and success exits 0.
 */
#include "app/orvik-cli/lookup_app_command.h"

#include "bridge/json.h"
#include "ui/features/catalogue/app_lookup.h"

#include <QFile>
#include <QJsonArray>

namespace orvik::cli {
namespace {

// Prefixes the subcommand's name and hands back `code`, so callers can write `return fail(...)`: 2
// for usage mistakes, the default 1 for failures at run time.
int fail(std::FILE *err, const QString &message, int code = 1)
{
    std::fprintf(err, "orvik-cli lookup-app: %s\n", qPrintable(message));
    return code;
}

// The rules file holds the rules as stored: a JSON array of rules, or the
// whole window-aware settings object with its `userRules`.
std::expected<QList<ui::AppUserRule>, QString> readRules(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("could not read %1: %2").arg(path, file.errorString()));
    auto parsed = bridge::parseJson(file.readAll());
    if (!parsed)
        return std::unexpected(QStringLiteral("%1 is not valid JSON: %2").arg(path, parsed.error()));
    // An object is narrowed to its userRules member; when that member is absent the value is
    // undefined and fails the array check below with the same message as a wrong type.
    QJsonValue list = *parsed;
    if (list.isObject())
        list = list.toObject().value(QLatin1StringView("userRules"));
    if (!list.isArray())
        return std::unexpected(QStringLiteral("%1 must hold an array of rules or an object with userRules").arg(path));
    return ui::readAppUserRules(list);
}

}  // namespace

int lookupAppCommand(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    ui::WindowSnapshot snapshot;
    QString rules_path;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        // Each known option names the string its value goes into, and nullptr means unknown. An
        // option given twice keeps its last value: "--title A --title B" leaves rawTitle "B".
        QString *target = option == QLatin1StringView("--title")     ? &snapshot.rawTitle
                          : option == QLatin1StringView("--bundle")  ? &snapshot.rawBundle
                          : option == QLatin1StringView("--process") ? &snapshot.rawProcess
                          : option == QLatin1StringView("--rules")   ? &rules_path
                                                                     : nullptr;
        if (target == nullptr)
            return fail(err, QStringLiteral("unknown option '%1'").arg(option), 2);
        // Checked before ++i, so a trailing "--rules" reports a missing value instead of reading
        // past the list.
        if (i + 1 >= arguments.size())
            return fail(err, QStringLiteral("%1 needs a value").arg(option), 2);
        *target = arguments.at(++i);
    }

    QList<ui::AppUserRule> rules;
    if (!rules_path.isEmpty()) {
        auto read = readRules(rules_path);
        if (!read)
            return fail(err, read.error());
        rules = std::move(*read);
    }
    // An empty rule list, whether no --rules was given or the file's array yielded no rules, takes
    // the plain lookup.
    const ui::AppLookupResult result =
        rules.isEmpty() ? ui::lookupApp(snapshot) : ui::lookupWithUserRules(snapshot, rules);
    // Members in the order people read them, which a QJsonObject would sort away.
    const QJsonObject json = result.toJson();
    QByteArray text = "{";
    for (const char *key : {"appKey", "suggest", "caption", "matchedBy"}) {
        // Only "{" is in the text before the first member, so this puts a comma before every
        // member but the first.
        if (text.size() > 1)
            text += ',';
        text += '"' + QByteArray(key) + "\":" + bridge::toJsonText(json.value(QLatin1StringView(key)));
    }
    text += '}';
    std::fprintf(out, "%s\n", text.constData());
    return 0;
}

}  // namespace orvik::cli
