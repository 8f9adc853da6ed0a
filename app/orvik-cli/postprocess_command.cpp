/*
 * Implements the postprocess subcommand. Options are read first, and every other argument becomes
 * part of the text. The language is validated and snippets are loaded if a file was named, then
 * ui::postProcess rewrites the joined text, which is written to `out` with nothing added. Usage
 * mistakes exit 2, bad values or files exit 1, and success or --help exits 0.
 */
#include "app/orvik-cli/postprocess_command.h"

#include "ui/core/base/languages.h"
#include "ui/core/postprocess/post_processing.h"
#include "ui/core/postprocess/text_snippets.h"

#include <QFile>
#include <QJsonDocument>

#include <expected>

namespace orvik::cli {
namespace {
constexpr char kUsage[] =
    "usage: orvik-cli postprocess [--snippets FILE] [--no-voice-commands] [--language CODE] TEXT\n";

// Unlike lookup-app's helper, this one always returns 1; usage mistakes print kUsage and return 2
// directly instead.
int fail(std::FILE *err, const QString &message)
{
    std::fprintf(err, "orvik-cli postprocess: %s\n", qPrintable(message));
    return 1;
}

std::expected<QList<ui::TextSnippet>, QString> readSnippets(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(QStringLiteral("%1 is not valid JSON: %2").arg(path, error.errorString()));
    // Text that parses as a top-level object is still refused here; only an array reaches
    // normaliseSnippets.
    if (!doc.isArray())
        return std::unexpected(
            QStringLiteral("%1 must hold a JSON array of {\"trigger\", \"expansion\"} objects").arg(path));
    return ui::normaliseSnippets(doc.array());
}

}  // namespace

int runPostprocess(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    QString snippetsPath;
    bool voiceCommands = true;
    QString language = QStringLiteral("auto");
    QStringList words;
    bool optionsEnded = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Anything not starting with "--" is text, including "-x". After a bare "--" every
        // argument is text, so "-- --help" processes the words "--help" instead of printing usage.
        if (optionsEnded || !arg.startsWith(QStringLiteral("--"))) {
            words.append(arg);
        } else if (arg == QLatin1StringView("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1StringView("--no-voice-commands")) {
            voiceCommands = false;
        } else if (arg == QLatin1StringView("--snippets") || arg == QLatin1StringView("--language")) {
            // Checked before ++i, so a trailing "--language" is reported instead of reading past
            // the list.
            if (i + 1 >= arguments.size())
                return fail(err, arg + QStringLiteral(" needs a value"));
            (arg == QLatin1StringView("--snippets") ? snippetsPath : language) = arguments.at(++i);
        } else if (arg == QLatin1StringView("--help")) {
            std::fputs(kUsage, out);
            return 0;
        } else {
            std::fputs(kUsage, err);
            return 2;
        }
    }
    // Options alone, with no text, count as a usage mistake, e.g. "--no-voice-commands" by itself
    // exits 2.
    if (words.isEmpty()) {
        std::fputs(kUsage, err);
        return 2;
    }

    // The trimmed, lower-cased form is both checked and passed on, so " DE " is compared and used
    // as "de".
    language = language.trimmed().toLower();
    if (!ui::inputLanguageCodes().contains(language))
        return fail(err, QStringLiteral("--language must be one of: ") +
                             ui::inputLanguageCodes().join(QStringLiteral(", ")));

    QList<ui::TextSnippet> snippets;
    if (!snippetsPath.isEmpty()) {
        auto read = readSnippets(snippetsPath);
        if (!read)
            return fail(err, read.error());
        snippets = *read;
    }

    // Several words are one text, as a shell splits an unquoted sentence.
    const ui::PostProcessed result = ui::postProcess(words.join(u' '), voiceCommands, language, snippets);
    // fwrite with no newline keeps the output exactly the processed text; an empty result writes
    // nothing.
    const QByteArray text = result.text.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    // The language note goes to `err` so that `out` carries only the text.
    if (result.newInputLanguage)
        std::fprintf(err, "language: %s\n", qPrintable(*result.newInputLanguage));
    return 0;
}

}  // namespace orvik::cli
