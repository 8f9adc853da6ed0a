/*
 * Builds the ActiveWindowContext JSON from the platform's active-window info, trimming each raw
 * field and turning a missing or blank one into null; the match kind and confidence follow from
 * which fields survive that step.
 */
#include "src/text/window_context.h"

namespace orvik::native {
namespace {

QJsonValue trimmed_or_null(const std::optional<QString> &text)
{
    if (!text)
        return QJsonValue::Null;
    const QString trimmed = text->trimmed();
    // Whitespace-only text counts as missing: "  " becomes null, while " Notes " becomes "Notes".
    return trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed);
}

}  // namespace

QJsonObject window_context_record(const std::optional<platform::ActiveWindowInfo> &window)
{
    const platform::ActiveWindowInfo info = window.value_or(platform::ActiveWindowInfo{});
    const QJsonValue bundle = trimmed_or_null(info.app_id);
    const QJsonValue title = trimmed_or_null(info.title);
    // The app id decides the match: with app_id "  " and title "Notes", matchedBy is "title" and
    // confidence is "low"; appKey is "unknown" in every case.
    const bool has_bundle = !bundle.isNull();
    return QJsonObject{
        {QStringLiteral("appKey"), QStringLiteral("unknown")},
        {QStringLiteral("matchedBy"), has_bundle        ? QStringLiteral("bundle")
                                      : !title.isNull() ? QStringLiteral("title")
                                                        : QStringLiteral("unknown")},
        {QStringLiteral("rawProcess"), trimmed_or_null(info.executable)},
        {QStringLiteral("rawBundle"), bundle},
        {QStringLiteral("rawTitle"), title},
        {QStringLiteral("confidence"), has_bundle ? QStringLiteral("high") : QStringLiteral("low")},
    };
}

QJsonObject get_active_window_context(platform::ActiveWindowSource &source)
{
    return window_context_record(source.active_window());
}

}  // namespace orvik::native
