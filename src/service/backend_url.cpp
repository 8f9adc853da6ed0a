/*
 * Normalizes and checks the backend address the service talks to.
 */
#include "src/service/backend_url.h"

#include <QUrl>

namespace orvik::native {

QString clean_backend_url(const QString &raw)
{
    QString url = raw.trimmed();
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

std::expected<void, QString> validate_backend_url(const QString &cleaned)
{
    const QUrl url(cleaned, QUrl::StrictMode);
    // StrictMode rejects malformed text instead of repairing it; a relative URL has no scheme and
    // fails here.
    if (!url.isValid() || url.isRelative())
        return std::unexpected(QStringLiteral("Backend URL is not a valid URL."));
    const QString scheme = url.scheme();  // QUrl lower-cases scheme and host
    const QString host = url.host();
    if (scheme == QLatin1StringView("https") && !host.isEmpty())
        return {};
    if (scheme == QLatin1StringView("http") &&
        (host == QLatin1StringView("localhost") || host == QLatin1StringView("127.0.0.1")))
        return {};
    return std::unexpected(QStringLiteral("Backend URL must use https:// (http is only allowed for localhost)."));
}

}  // namespace orvik::native
