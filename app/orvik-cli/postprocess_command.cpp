#include "app/orvik-cli/postprocess_command.h"

#include "ui/core/base/languages.h"
#include "ui/core/postprocess/post_processing.h"
#include "ui/core/postprocess/text_snippets.h"

#include <QFile>
#include <QJsonDocument>

#include <expected>

namespace orvik::cli {
namespace {

using namespace Qt::StringLiterals;

constexpr char kUsage[] =
    "usage: orvik-cli postprocess [--snippets FILE] [--no-voice-commands] [--language CODE] TEXT\n";

int fail(std::FILE *err, const QString &message)
{
    std::fprintf(err, "orvik-cli postprocess: %s\n", qPrintable(message));
    return 1;
}

std::expected<QList<ui::TextSnippet>, QString> readSnippets(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(u"%1 is not valid JSON: %2"_s.arg(path, error.errorString()));
    if (!doc.isArray())
        return std::unexpected(u"%1 must hold a JSON array of {\"trigger\", \"expansion\"} objects"_s.arg(path));
    return ui::normaliseSnippets(doc.array());
}

}  // namespace

int runPostprocess(const QStringList &arguments, std::FILE *out, std::FILE *err)
{
    QString snippetsPath;
    bool voiceCommands = true;
    QString language = u"auto"_s;
    QStringList words;
    bool optionsEnded = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (optionsEnded || !arg.startsWith(u"--"_s)) {
            words.append(arg);
        } else if (arg == "--"_L1) {
            optionsEnded = true;
        } else if (arg == "--no-voice-commands"_L1) {
            voiceCommands = false;
        } else if (arg == "--snippets"_L1 || arg == "--language"_L1) {
            if (i + 1 >= arguments.size())
                return fail(err, arg + u" needs a value"_s);
            (arg == "--snippets"_L1 ? snippetsPath : language) = arguments.at(++i);
        } else if (arg == "--help"_L1) {
            std::fputs(kUsage, out);
            return 0;
        } else {
            std::fputs(kUsage, err);
            return 2;
        }
    }
    if (words.isEmpty()) {
        std::fputs(kUsage, err);
        return 2;
    }

    language = language.trimmed().toLower();
    if (!ui::inputLanguageCodes().contains(language))
        return fail(err, u"--language must be one of: "_s + ui::inputLanguageCodes().join(u", "_s));

    QList<ui::TextSnippet> snippets;
    if (!snippetsPath.isEmpty()) {
        auto read = readSnippets(snippetsPath);
        if (!read)
            return fail(err, read.error());
        snippets = *read;
    }

    // Several words are one text, as a shell splits an unquoted sentence.
    const ui::PostProcessed result = ui::postProcess(words.join(u' '), voiceCommands, language, snippets);
    const QByteArray text = result.text.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), out);
    if (result.newInputLanguage)
        std::fprintf(err, "language: %s\n", qPrintable(*result.newInputLanguage));
    return 0;
}

}  // namespace orvik::cli
