/*
 * Holds the fixed list of settings rooms, each with the capabilities it offers. It uses that list
 * to find the capabilities a search query matches and to build the one-line summary a room shows.
 * A capability's label key is derived from its id and a room's title key from its room id, so the
 * translations must carry keys of those forms. Search reads labels through the Translator and
 * keywords as written. Summaries come from a RoomSummaryFacts snapshot that the caller fills.
 */
#include "ui/features/settings_screens/settings_catalogue.h"

#include "ui/core/base/languages.h"
#include "ui/i18n/translator.h"

namespace orvik::ui {
namespace {

SettingsCapability capability(const char *id, std::initializer_list<const char *> keywords)
{
    SettingsCapability c;
    c.id = QString::fromLatin1(id);
    // The key is the prefix plus the id with hyphens turned into underscores: "web-dashboard"
    // becomes "settings.capability.web_dashboard".
    c.labelKey = QStringLiteral("settings.capability.") + c.id;
    c.labelKey.replace(u'-', u'_');
    for (const char *keyword : keywords)
        c.keywords << QString::fromUtf8(keyword);
    return c;
}

}  // namespace

const QList<SettingsRoom> &settingsRooms()
{
    // clang-format off
    static const QList<SettingsRoom> kRooms{
        {QStringLiteral("account"), {
            capability("profile", {"account", "email", "plan"}),
            capability("web-dashboard", {"website", "browser", "online account"}),
            capability("devices", {"computers", "sessions", "registered devices"}),
            capability("sign-out", {"log out", "logout"}),
            capability("settings-sync", {"synchronize", "cloud settings"}),
        }},
        {QStringLiteral("general"), {
            capability("autostart", {"startup", "start with windows", "boot", "login", "launch", "on turn on", "autostart"}),
            capability("interface-language", {"ui language", "display language", "app language", "english", "hebrew", "russian"}),
        }},
        {QStringLiteral("languageModes"), {
            capability("spoken-language", {"dictation language", "english", "hebrew", "russian", "auto detect"}),
            capability("mode-select", {"dictation mode", "exact", "clean", "translate"}),
            capability("output-language", {"output language", "translation language", "translate to"}),
            capability("microphone", {"input device", "mic", "recording device", "sound input", "headset"}),
        }},
        {QStringLiteral("hotkey"), {
            capability("hotkey-capture", {"keyboard shortcut", "key combination", "shortcut"}),
            capability("hotkey-behavior", {"push to talk", "hold", "toggle", "auto stop"}),
            capability("silence-sensitivity", {"pause", "auto stop", "noise"}),
        }},
        {QStringLiteral("output"), {
            capability("paste-behavior", {"direct paste", "clipboard", "preview"}),
            capability("auto-copy", {"copy automatically", "clipboard backup"}),
            capability("test-paste", {"try paste", "check paste"}),
        }},
        {QStringLiteral("privacyHistory"), {
            capability("history-toggle", {"store history", "recording history", "retention"}),
            capability("privacy-receipts", {"audio deletion", "privacy report", "data use"}),
            capability("privacy-actions", {"delete local data", "wipe data", "reset data"}),
            capability("consent-preferences", {"consent", "analytics", "privacy choices"}),
        }},
        {QStringLiteral("words"), {
            capability("custom-dictionary", {"vocabulary", "names", "terms", "spelling"}),
            capability("text-snippets", {"saved text", "phrases", "expansion"}),
        }},
        {QStringLiteral("connectedAdvanced"), {
            capability("telegram", {"telegram bot", "phone", "mobile dictation"}),
            capability("streaming-transcription", {"streaming transcription", "live dictation", "realtime"}),
            capability("voice-commands", {"spoken commands", "scratch that", "new line", "punctuation"}),
            capability("quiet-mode", {"quiet mode", "hide tips", "minimal"}),
            capability("smart-suggestions", {"smart suggestions", "rewrites", "transforms"}),
            capability("app-rules", {"app suggestions", "window aware", "selected text"}),
            capability("voice-library-backup", {"voice library", "backup code", "restore voice profile"}),
            capability("compose", {"long draft", "dictated sections", "message"}),
            capability("backend-status", {"backend", "connection", "connected", "unreachable"}),
            capability("reset-settings", {"defaults", "clear settings", "start over"}),
            capability("developer-options", {"backend url", "session token", "development"}),
            capability("capability-status", {"desktop integration", "tray", "clipboard", "permissions"}),
            capability("benchmark", {"benchmark", "speed", "performance", "timings"}),
        }},
        {QStringLiteral("about"), {
            capability("version", {"app version", "build"}),
            capability("update-state", {"upgrade", "new version", "check for updates"}),
            capability("changelog", {"release notes", "what's new", "changes"}),
            capability("keyboard-shortcuts", {"keys", "hotkeys", "commands"}),
            capability("privacy-policy", {"legal", "data policy"}),
        }},
    };
    // clang-format on
    return kRooms;
}

QString roomTitleKey(const QString &roomId)
{
    QString key = QStringLiteral("app.room.");
    // Each capital letter becomes an underscore followed by its lower case: "privacyHistory" gives
    // "app.room.privacy_history" and "connectedAdvanced" gives "app.room.connected_advanced".
    for (const QChar c : roomId) {
        if (c.isUpper())
            key += u'_' + c.toLower();
        else
            key += c;
    }
    return key;
}

QList<SearchGroup> searchSettings(const QString &query, const i18n::Translator &texts)
{
    const QString needle = query.trimmed().toLower();
    QList<SearchGroup> groups;
    // Checked after trimming, so a query of only spaces also returns no groups.
    if (needle.isEmpty())
        return groups;
    for (const SettingsRoom &room : settingsRooms()) {
        SearchGroup group{room.id, {}};
        for (const SettingsCapability &c : room.capabilities) {
            // The translated label is lower-cased like the needle. Keywords are compared as
            // written, which works because every keyword in the list is lower case. For example,
            // "clip" finds paste-behavior, auto-copy and capability-status through their
            // "clipboard" keywords.
            bool found = texts.t(c.labelKey).toLower().contains(needle);
            // The loop stops at the first hit, so a capability is added once however many of its
            // keywords match.
            for (qsizetype i = 0; !found && i < c.keywords.size(); ++i)
                found = c.keywords[i].contains(needle);
            if (found)
                group.matches << c;
        }
        // Rooms with no match are left out, so the result may be shorter than the room list.
        if (!group.matches.isEmpty())
            groups << group;
    }
    return groups;
}

QString roomSummary(const QString &roomId, const RoomSummaryFacts &facts, const i18n::Translator &texts)
{
    const auto t = [&texts](const char *key) { return texts.t(QString::fromLatin1(key)); };
    const QString separator = QStringLiteral(" · ");
    if (roomId == QLatin1StringView("account")) {
        // Signed out, the summary is only the not-signed-in text. Signed in, it is the email, then
        // the plan label when there is one, joined by " · ".
        if (!facts.signedIn)
            return t("settings.summary.not_signed_in");
        QStringList parts{texts.embedded(facts.email)};
        if (!facts.planLabel.isEmpty())
            parts << facts.planLabel;
        return parts.join(separator);
    }
    if (roomId == QLatin1StringView("languageModes")) {
        // The language name comes from a per-language key built from facts.inputLanguage, with
        // languageEnglishLabel passed as the second argument to t().
        const QString language = texts.t(QStringLiteral("settings.summary.language.") + facts.inputLanguage,
                                         languageEnglishLabel(facts.inputLanguage));
        // Any mode other than transcribe_only, clean and translate shows the generic other-mode
        // text; transcribe_only shows the exact-mode label.
        QString mode = t("settings.summary.mode_other");
        if (facts.mode == QLatin1StringView("transcribe_only"))
            mode = t("settings.language.mode_exact_label");
        else if (facts.mode == QLatin1StringView("clean"))
            mode = t("settings.language.mode_clean_label");
        else if (facts.mode == QLatin1StringView("translate"))
            mode = t("settings.language.mode_translate_label");
        return language + separator + mode;
    }
    // The hotkey text is shown as given, untranslated.
    if (roomId == QLatin1StringView("hotkey"))
        return facts.hotkey;
    if (roomId == QLatin1StringView("output")) {
        if (facts.pasteBehavior == QLatin1StringView("preview"))
            return t("settings.summary.paste_preview");
        if (facts.pasteBehavior == QLatin1StringView("direct"))
            return t("settings.summary.paste_direct");
        if (facts.pasteBehavior == QLatin1StringView("clipboard"))
            return t("settings.summary.paste_clipboard");
        // An unknown paste behaviour gives no summary.
        return {};
    }
    if (roomId == QLatin1StringView("privacyHistory"))
        return facts.storeHistory ? t("settings.summary.history_on") : t("settings.summary.history_off");
    if (roomId == QLatin1StringView("words")) {
        // Both counts go into one template: with 3 terms and 2 snippets, "{n}" becomes "3" and
        // then "{m}" becomes "2".
        return i18n::fillTemplate(
            i18n::fillTemplate(t("settings.summary.words"), QStringLiteral("{n}"), QString::number(facts.terms)),
            QStringLiteral("{m}"), QString::number(facts.snippets));
    }
    // About has a summary only once the version is known. General and connectedAdvanced, like any
    // unknown id, fall through to an empty string.
    if (roomId == QLatin1StringView("about") && !facts.appVersion.isEmpty())
        return i18n::fillTemplate(t("settings.summary.about"), QStringLiteral("{version}"), facts.appVersion);
    return {};
}

}  // namespace orvik::ui
