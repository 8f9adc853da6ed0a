// The synchronised subset of the settings and its signature.

#include "ui/core/settings/settings.h"
#include "ui/core/settings/synced_settings.h"

#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

TEST(SyncedSettings, SignatureIsTheCompactArrayOfTheSixValues)
{
    DesktopSettings s = defaultSettings();
    // The signature is a compact JSON array of six values in a fixed order, with the boolean left
    // unquoted.
    EXPECT_EQ(syncedSettingsSignature(syncedSettingsOf(s)),
              QStringLiteral(R"(["clean","auto","English","direct",true,"Ctrl+Alt+Space"])"));
    // Non-ASCII letters and quotes in the language must survive; the quotes come out
    // backslash-escaped, as JSON requires.
    s.outputLanguage = QStringLiteral("Français \"fr\"");
    s.autoCopy = false;
    EXPECT_EQ(syncedSettingsSignature(syncedSettingsOf(s)),
              QStringLiteral(R"(["clean","auto","Français \"fr\"","direct",false,"Ctrl+Alt+Space"])"));
}

TEST(SyncedSettings, HistoryIsNotSynchronised)
{
    DesktopSettings s = defaultSettings();
    s.storeHistory = true;
    // The two settings differ only in storeHistory, so equal synced sets show that it is left out.
    EXPECT_EQ(syncedSettingsOf(s), syncedSettingsOf([&] {
                  DesktopSettings t = s;
                  t.storeHistory = false;
                  return t;
              }()));
}
