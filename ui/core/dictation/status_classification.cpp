/*
 * Sorts a dictation status text by checking rules in a fixed order. Each matching rule gives a
 * translated or verbatim notice, or an error card that keeps the text as its reason. Text that
 * matches no rule gives the default Nothing outcome.
 */
#include "ui/core/dictation/status_classification.h"

namespace orvik::ui {
namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QLatin1StringView(needle), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

StatusOutcome card(ErrorVariant variant, const QString &reason)
{
    // Cards built here never allow a retry, so a transcription card from a status always offers
    // DictateAgain.
    return {.kind = StatusOutcome::Kind::ErrorCard, .error = {variant, reason, false}};
}

StatusOutcome notice(const QString &text)
{
    return {.kind = StatusOutcome::Kind::Notice, .notice = text};
}

}  // namespace

StatusOutcome classifyStatus(const QString &text, const i18n::Translator &texts)
{
    // These two statuses match only by exact, case-sensitive equality with their English text.
    // They are then shown translated.
    for (const char *key : {"status.clipboard_only.no_portal", "status.clipboard_only.declined"}) {
        if (text == i18n::englishText(QString::fromLatin1(key)))
            return notice(texts.t(QString::fromLatin1(key)));
    }
    if (text.startsWith(QLatin1StringView("Couldn't type into the active app"), Qt::CaseInsensitive))
        return notice(text);
    if (containsAny(text, {"direct paste is not available"}))
        return notice(texts.t(QStringLiteral("status.direct_paste_unavailable")));
    if (containsAny(text, {"copied to clipboard", "copying to clipboard"}))
        return notice(texts.t(QStringLiteral("status.copied_to_clipboard")));
    // Order matters here: "Transcription failed: backend timeout" becomes a transcription card
    // before the backend rule is reached.
    if (containsAny(text, {"recording was too short", "no speech detected"}) ||
        text.startsWith(QLatin1StringView("transcription failed:"), Qt::CaseInsensitive))
        return card(ErrorVariant::Transcription, text);
    // "backend" alone already matches anything that contains "backend url".
    if (containsAny(text, {"backend", "backend url", "readiness"}))
        return card(ErrorVariant::BackendNotReady, text);
    if (containsAny(text, {"log in", "verify this device", "verify the current device", "session token",
                           "voice typing is blocked"}))
        return card(ErrorVariant::Blocked, text);
    // This covers progress texts and anything else unmatched.
    return {};
}

}  // namespace orvik::ui
