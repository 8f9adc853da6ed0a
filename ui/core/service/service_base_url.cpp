/*
 * Checks a configured service base URL and compares two base URLs. normaliseServiceBaseUrl trims
 * the text, strips trailing slashes and refuses anything that is not an absolute http(s) URL with
 * a host and without credentials. sameServiceAddress parses both texts into scheme, host, port and
 * path and compares those parts.
 */
#include "ui/core/service/service_base_url.h"

#include <QUrl>

#include <optional>
#include <tuple>

namespace orvik::ui {
std::expected<QString, QString> normaliseServiceBaseUrl(const QString &backendUrl, const QString &schemeWording)
{
    QString text = backendUrl.trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    if (text.isEmpty())
        return std::unexpected(QStringLiteral("backendUrl must be a non-empty string"));

    // StrictMode makes malformed text fail isValid() instead of being repaired.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative() ||
        (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https")) || url.host().isEmpty())
        return std::unexpected(QStringLiteral("backendUrl must be an absolute %1 URL").arg(schemeWording));
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return std::unexpected(
            QStringLiteral("backendUrl must be an absolute %1 URL without credentials").arg(schemeWording));
    // The trimmed text is returned, not a re-serialised QUrl, so the user's spelling is kept.
    return text;
}

}  // namespace orvik::ui

namespace orvik::ui {

bool sameServiceAddress(const QString &a, const QString &b)
{
    const auto parts = [](const QString &text) -> std::optional<std::tuple<QString, QString, int, QString>> {
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
            return std::nullopt;
        QString path = url.path();
        while (path.endsWith(u'/'))
            path.chop(1);
        return std::tuple{scheme, url.host().toLower(), url.port(scheme == u"https" ? 443 : 80), path};
    };
    const auto left = parts(a);
    const auto right = parts(b);
    return left && right && *left == *right;
}

}  // namespace orvik::ui
