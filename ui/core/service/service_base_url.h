#pragma once
// The rule every direct call to the dictation service applies to the
// configured base URL before appending a path to it.

#include <QString>

#include <expected>

namespace orvik::ui {

// Trims the text and removes trailing "/" characters; the result must be an
// absolute http or https URL without a user name or password. `schemeWording`
// is how the refusal texts name the allowed schemes ("http(s)" for most
// clients).
std::expected<QString, QString> normaliseServiceBaseUrl(const QString &backendUrl,
                                                        const QString &schemeWording = QStringLiteral("http(s)"));

}  // namespace orvik::ui

namespace orvik::ui {

// Whether two base URLs name the same service: equal scheme, host, port and
// path (trailing "/" ignored); query and fragment do not count. An address
// that does not parse as http(s) never matches.
bool sameServiceAddress(const QString &a, const QString &b);

}  // namespace orvik::ui
