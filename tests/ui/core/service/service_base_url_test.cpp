// The base URL rule shared by every direct call to the service, and when two
// base URLs name the same service.

#include "ui/core/service/service_base_url.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

TEST(ServiceBaseUrl, NormalisesOrRefuses)
{
    // Normalising trims outer whitespace, strips every trailing slash and keeps the case and any
    // path. "  ///  " trims to "///", which loses all its slashes and is empty, while " / / "
    // trims to "/ /", keeps "/ " and so fails as not absolute. A user name alone is enough to be
    // refused as credentials.
    const struct {
        const char *input;
        const char *result;  // the normalised URL, or the refusal text
        bool ok;
    } cases[] = {
        {"  https://api.example.com///  ", "https://api.example.com", true},
        {"http://127.0.0.1:8787/", "http://127.0.0.1:8787", true},
        {"HTTPS://Example.com/base/path/", "HTTPS://Example.com/base/path", true},
        {"", "backendUrl must be a non-empty string", false},
        {" / / ", "backendUrl must be an absolute http(s) URL", false},
        {"  ///  ", "backendUrl must be a non-empty string", false},
        {"api.example.com", "backendUrl must be an absolute http(s) URL", false},
        {"ftp://example.com", "backendUrl must be an absolute http(s) URL", false},
        {"file:///etc/passwd", "backendUrl must be an absolute http(s) URL", false},
        {"http://", "backendUrl must be an absolute http(s) URL", false},
        {"https://user:pw@example.com", "backendUrl must be an absolute http(s) URL without credentials", false},
        {"https://user@example.com", "backendUrl must be an absolute http(s) URL without credentials", false},
    };
    for (const auto &c : cases) {
        const auto result = normaliseServiceBaseUrl(QString::fromUtf8(c.input));
        ASSERT_EQ(bool(result), c.ok) << c.input;
        EXPECT_EQ(c.ok ? *result : result.error(), QString::fromUtf8(c.result)) << c.input;
    }
    // The optional second argument replaces the scheme wording in the message, here "http or
    // https" in place of "http(s)".
    EXPECT_EQ(normaliseServiceBaseUrl(QStringLiteral("ftp://x"), QStringLiteral("http or https")).error(),
              QStringLiteral("backendUrl must be an absolute http or https URL"));
}

TEST(ServiceAddress, ComparesSchemeHostPortAndPath)
{
    // Host case, an explicit 443 for https, a trailing slash, a query and a fragment are ignored.
    // Scheme, port and path must match. A non-http scheme or an unparseable string never matches,
    // even against itself.
    const struct {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"http://127.0.0.1:8787", "http://127.0.0.1:8787/", true},
        {"https://API.example.com/v1", "https://api.example.com:443/v1?x#y", true},
        {"http://example.com", "https://example.com", false},
        {"http://example.com:8080", "http://example.com", false},
        {"http://example.com/a", "http://example.com/b", false},
        {"ftp://example.com", "ftp://example.com", false},
        {"not a url", "not a url", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sameServiceAddress(c.a, c.b), c.same) << c.a << " vs " << c.b;
}
