#pragma once
// The account's texts: the messages of the sign-in flows, the keychain
// warnings, and how the Account room shows the user and the devices.

#include "ui/core/account/auth_context.h"
#include "ui/i18n/translator.h"

#include <QString>

namespace orvik::ui {

inline constexpr char kDefaultDeviceName[] = "Orvik desktop";
inline constexpr char kKeychainSaveWarning[] =
    "Orvik could not save your sign-in to the system keychain. Your sign-in may not survive closing the app.";
inline constexpr char kKeychainLoadWarning[] =
    "Orvik could not read your sign-in from the system keychain. Your sign-in may not survive closing the app.";
inline constexpr char kKeychainRetrySave[] = "Try saving again";
inline constexpr char kAccountSignedOutText[] = "Sign in from the main dictation screen to view your account.";

// The sign-in messages are kept in English (account.message.* in the
// tables) and worded in the interface language where they are shown.

// "Check <email> for the link that confirms this PC."
QString checkEmailMessage(const QString &email);

// The first two characters of the e-mail's local part, upper-cased; "?"
// when there are none.
QString accountInitials(const QString &email);

// "Jan 5, 2026" in local time, the month named in the interface language
// ("5 янв. 2026" in Russian), or "date unavailable" in the interface
// language.
QString deviceDateText(const QString &isoTime, const i18n::Translator &texts);

// "Added <date> · <platform>", then " · this device" or " · access revoked".
QString deviceLine(const DeviceRecord &device, const i18n::Translator &texts);

// The signed-in device alone, for an empty list:
// "<platform> · this device · Added date unavailable".
QString currentDeviceLine(const AuthContext &context, const i18n::Translator &texts);

}  // namespace orvik::ui
