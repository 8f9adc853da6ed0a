/*
 * Turns the native layer's update answers into CheckResult and InstallPhase values, and reads
 * percentages from progress payloads. Both answer readers work in the same order. A failed call or
 * a non-string answer becomes an error. The trimmed text is then matched against fixed words, then
 * against a prefix followed by a version. Any other text is passed on whole as the error detail,
 * which the error factories cut to kUpdateDetailLimit.
 */
#include "ui/features/updates/update_answers.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace orvik::ui {
namespace {

const QString kNonString = QStringLiteral("non-string response");

// The rest after `prefix`, trimmed, when `text` starts with it.
std::optional<QString> after(const QString &text, QLatin1StringView prefix)
{
    if (!text.startsWith(prefix))
        return std::nullopt;
    // With the prefix "available:", the text "available: 1.2.0" yields "1.2.0". A bare prefix
    // yields an empty string, which both callers turn into an error.
    return text.mid(prefix.size()).trimmed();
}

}  // namespace

CheckResult readCheckAnswer(const bridge::Result &answer)
{
    if (!answer)
        return CheckResult::error(answer.error());
    if (!answer->isString())
        return CheckResult::error(kNonString);
    const QString text = answer->toString().trimmed();
    if (text == QLatin1StringView("no_update"))
        return {CheckResult::Kind::NoUpdate, {}, {}};
    if (text == QLatin1StringView("no_endpoint"))
        return {CheckResult::Kind::NoEndpoint, {}, {}};
    if (const auto version = after(text, QLatin1StringView("available:"))) {
        if (version->isEmpty())
            return CheckResult::error(QStringLiteral("empty version in available response"));
        return CheckResult::available(*version);
    }
    return CheckResult::error(text);
}

InstallPhase readInstallAnswer(const bridge::Result &answer)
{
    if (!answer)
        return InstallPhase::error(answer.error());
    if (!answer->isString())
        return InstallPhase::error(kNonString);
    const QString text = answer->toString().trimmed();
    if (text == QLatin1StringView("no_update"))
        return {InstallPhase::Kind::UpToDate, {}, {}, {}};
    if (const auto version = after(text, QLatin1StringView("installed:"))) {
        if (version->isEmpty())
            return InstallPhase::error(QStringLiteral("empty version in installed response"));
        return {InstallPhase::Kind::Ready, {}, *version, {}};
    }
    return InstallPhase::error(text);
}

std::optional<int> progressPercent(const QJsonValue &payload)
{
    const QJsonValue percent = payload.toObject().value(QLatin1StringView("percent"));
    // A payload that is not an object, a missing key or a non-number value all give no percentage
    // rather than zero.
    if (!percent.isDouble())
        return std::nullopt;
    const double value = percent.toDouble();
    if (!std::isfinite(value))
        return std::nullopt;
    // The value is clamped before rounding, so 104.6 gives 100 and -3 gives 0. A value of 42.5
    // rounds away from zero to 43.
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 100.0)));
}

}  // namespace orvik::ui
