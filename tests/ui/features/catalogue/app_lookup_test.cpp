/*
 * Table tests for lookupApp, which maps a WindowSnapshot to a catalogue row, and for
 * lookupWithUserRules, which tries the user's rules before the catalogue. Each case gives some
 * snapshot fields and expects both the row key and the field that decided it ("title", "bundle",
 * "package", "process", "input_type" or "unknown"). The cases show the order of precedence:
 * input-type fields first, then title patterns, then strong identifiers, with the weak browser
 * rows last. A snapshot that matches nothing gives the unknown result.
 */
#include "tests/support/qt_printers.h"
#include "ui/features/catalogue/app_lookup.h"

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

// name is also used as the gtest parameter name through the lambda passed to the instantiation, so
// it must contain only letters, digits and underscores.
struct LookupCase {
    const char *name;
    WindowSnapshot snapshot;
    const char *appKey;
    const char *matchedBy;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LookupCase &c, std::ostream *os)
{
    *os << c.name;
}

// Parameterised fixture for the precedence table. Of its cases, "inbox_title_beats_bundle" shows
// that a title pattern wins even over a recognised bundle. "blank_title_is_skipped" shows that a
// whitespace-only title is treated as absent. "weak_bundle_reported_before_weak_process" shows
// that, when both identifiers belong to browser rows, the bundle is the one reported.
class CatalogueLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(CatalogueLookup, FindsTheExpectedRow)
{
    const LookupCase &c = GetParam();
    // lookupApp is called with the snapshot alone; no bridge or user rules are involved.
    const AppLookupResult result = lookupApp(c.snapshot);
    // The expected strings are ASCII, so a Latin-1 conversion is enough; "unknown" stands for both
    // the key and the field when nothing matches.
    EXPECT_EQ(result.appKey, QString::fromLatin1(c.appKey));
    EXPECT_EQ(result.matchedBy, QString::fromLatin1(c.matchedBy));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Precedence, CatalogueLookup,
    testing::Values(
        // The title decides before any identifier is looked at.
        LookupCase{"inbox_title_beats_bundle", {.rawBundle = "org.mozilla.thunderbird", .rawTitle = "Inbox (3) - Mail"},
                   "gmail_web", "title"},
        LookupCase{"desktop_outlook_by_title", {.rawBundle = "com.microsoft.Outlook", .rawTitle = "Inbox - Outlook"},
                   "outlook_web", "title"},
        LookupCase{"bundle_letter_case", {.rawBundle = "COM.Apple.Mail"}, "apple_mail", "bundle"},
        LookupCase{"blank_title_is_skipped", {.rawBundle = "com.apple.mail", .rawTitle = "   "}, "apple_mail", "bundle"},
        // A later row takes over an identifier it shares with an earlier one.
        LookupCase{"zoom_desktop_is_the_meeting", {.rawBundle = "us.zoom.xos"}, "zoom_meeting", "bundle"},
        LookupCase{"zoom_chat_by_package", {.rawPackage = "us.zoom.videomeetings"}, "zoom_chat", "package"},
        LookupCase{"zoom_on_linux", {.rawProcess = "zoom"}, "zoom_meeting", "process"},
        LookupCase{"messenger_bundle_taken_by_facebook", {.rawBundle = "com.facebook.archon"}, "facebook", "bundle"},
        LookupCase{"instagram_bundle", {.rawBundle = "com.burbn.instagram"}, "instagram", "bundle"},
        LookupCase{"instagram_dm_by_title", {.rawBundle = "com.burbn.instagram", .rawTitle = "Instagram • Direct"},
                   "instagram_dm", "title"},
        // Browsers are weak rows: a site title wins, then any strong identifier.
        LookupCase{"site_in_browser", {.rawBundle = "com.google.Chrome", .rawTitle = "ChatGPT - Google Chrome"},
                   "chatgpt", "title"},
        LookupCase{"unknown_site_in_browser",
                   {.rawBundle = "com.google.Chrome", .rawTitle = "Weather forecast - Google Chrome"}, "chrome",
                   "bundle"},
        LookupCase{"strong_process_beats_weak_bundle", {.rawProcess = "code", .rawBundle = "com.google.Chrome"},
                   "vscode", "process"},
        LookupCase{"weak_bundle_reported_before_weak_process",
                   {.rawProcess = "firefox-esr", .rawBundle = "com.brave.Browser"}, "brave", "bundle"},
        LookupCase{"firefox_on_linux", {.rawProcess = "firefox-esr", .rawTitle = "Weather forecast — Mozilla Firefox"},
                   "firefox", "process"},
        // Only the marked pattern is case-sensitive.
        LookupCase{"hey_in_capitals", {.rawTitle = "HEY"}, "hey", "title"},
        LookupCase{"hey_in_lower_case", {.rawTitle = "hey"}, "unknown", "unknown"},
        LookupCase{"case_insensitive_cyrillic", {.rawTitle = "вконтакте — мессенджер"}, "vk", "title"},
        // The assistant "Pi" must not swallow titles with "pi" inside a word.
        LookupCase{"pi_assistant", {.rawTitle = "Pi"}, "pi_inflection", "title"},
        LookupCase{"heypi_site", {.rawTitle = "heypi.com - Firefox"}, "pi_inflection", "title"},
        LookupCase{"copilot", {.rawTitle = "Copilot"}, "copilot_ms", "title"},
        LookupCase{"pipedrive", {.rawTitle = "Deals - Pipedrive"}, "pipedrive", "title"},
        LookupCase{"pivotal", {.rawTitle = "Backlog - Pivotal Tracker"}, "pivotaltracker", "title"},
        // Site domains match as whole names only.
        LookupCase{"x_domain", {.rawTitle = "Home / x.com"}, "twitter_x", "title"},
        LookupCase{"domain_inside_another", {.rawTitle = "netflix.com - Watch"}, "unknown", "unknown"},
        LookupCase{"github_pull_request", {.rawTitle = "github.com/acme/site/pull/12"}, "github_pr", "title"},
        // Linux identifiers.
        LookupCase{"linux_terminal", {.rawProcess = "gnome-terminal-server", .rawTitle = "user@host: ~"}, "terminal",
                   "process"},
        LookupCase{"linux_app_id", {.rawProcess = "telegram-desktop", .rawBundle = "org.telegram.desktop"}, "telegram",
                   "bundle"},
        LookupCase{"windows_executable_case", {.rawProcess = "Slack.EXE"}, "slack", "process"},
        // Input fields decide first.
        LookupCase{"password_field", {.rawTitle = "Slack", .iosKeyboardType = "password"}, "suppressed", "input_type"},
        LookupCase{"email_field", {.androidInputTypeLabel = "emailAddress"}, "input_type:emailAddress", "input_type"},
        LookupCase{"other_type_passes_to_next", {.iosKeyboardType = "default", .androidInputTypeLabel = "twitter"},
                   "input_type:twitter", "input_type"},
        LookupCase{"input_types_are_case_sensitive", {.rawBundle = "com.slack.Slack", .iosKeyboardType = "Password"},
                   "slack", "bundle"},
        LookupCase{"empty_snapshot", {}, "unknown", "unknown"}),
    [](const auto &info) { return std::string(info.param.name); });

// clang-format on

TEST(CatalogueLookup, ResultCarriesRowSuggestionsAndCaption)
{
    // The title alone selects the Slack row. The suggestions come from that row, and the caption
    // is "Because you're in " followed by the app's name.
    const AppLookupResult slack = lookupApp({.rawTitle = "general - Acme - Slack"});
    ASSERT_NE(slack.entry, nullptr);
    EXPECT_EQ(slack.suggest, QStringList{"slack_dm"});
    EXPECT_EQ(slack.caption, QStringLiteral("Because you're in Slack"));
}

TEST(CatalogueLookup, ASuppressedFieldHasNoRowSuggestionsOrCaption)
{
    // A "number" keyboard is suppressed, just as a password field is: no row, no suggestions and
    // no caption.
    const AppLookupResult suppressed = lookupApp({.iosKeyboardType = "number"});
    EXPECT_EQ(suppressed.entry, nullptr);
    EXPECT_TRUE(suppressed.suggest.isEmpty());
    EXPECT_EQ(suppressed.caption, std::nullopt);
}

TEST(CatalogueLookup, AnInputTypeSuggestsItsOwnRewriteAndNothingIsUnknown)
{
    // An input-type label with no row of its own still carries its own suggestion, here "tweet"
    // for "twitter".
    EXPECT_EQ(lookupApp({.androidInputTypeLabel = "twitter"}).suggest, QStringList{"tweet"});
    // An empty snapshot equals the whole unknown result, not just its key.
    EXPECT_EQ(lookupApp({}), unknownLookupResult());
}

// One user-rule case: a snapshot, the ordered rule list and the key expected from
// lookupWithUserRules.
struct RulesCase {
    const char *name;
    WindowSnapshot snapshot;
    QList<AppUserRule> rules;
    const char *appKey;
};

// Prints a failing rule case by its name.
void PrintTo(const RulesCase &c, std::ostream *os)
{
    *os << c.name;
}

// Builds a rule whose label is "Label <id>" and which always suggests "email", so only the id and
// the pattern vary between cases.
AppUserRule rule(const char *id, const char *regex)
{
    return {.id = id, .label = QStringLiteral("Label %1").arg(id), .matchRegex = regex, .suggest = {"email"}};
}

class UserRules : public testing::TestWithParam<RulesCase> {};

TEST_P(UserRules, AreTriedBeforeTheCatalogue)
{
    const RulesCase &c = GetParam();
    // Only the key is compared; a key without the "user:" prefix means the lookup fell through to
    // the catalogue.
    EXPECT_EQ(lookupWithUserRules(c.snapshot, c.rules).appKey, QString::fromLatin1(c.appKey));
}

// The cases show several rules. An invalid pattern such as "(" is skipped without failing. "SLACK"
// matches "com.slack.Slack", so matching ignores case. The first rule in the list to match wins,
// even when a later one matches more of the text. Rules are tried even inside a password field. An
// empty snapshot tries no rule at all, even ".*". In "joined_fields", the empty bundle and package
// are left out of the join, giving "code|main.cpp", which "^code\|main" matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRules,
    testing::Values(
        RulesCase{"invalid_pattern_skipped",
                  {.rawBundle = "com.slack.Slack"},
                  {rule("a", "("), rule("b", "SLACK")},
                  "user:b"},
        RulesCase{"first_matching_rule_wins", {.rawTitle = "Notes"}, {rule("a", "note"), rule("b", "notes")}, "user:a"},
        // The fields are joined with "|" in the order process, bundle, package, title.
        RulesCase{
            "joined_fields", {.rawProcess = "code", .rawTitle = "main.cpp"}, {rule("a", R"(^code\|main)")}, "user:a"},
        RulesCase{"rule_inside_password_field",
                  {.rawTitle = "Bank login", .iosKeyboardType = "password"},
                  {rule("a", "bank")},
                  "user:a"},
        RulesCase{"no_rule_matches", {.rawBundle = "com.slack.Slack"}, {rule("a", "discord")}, "slack"},
        RulesCase{"empty_snapshot_tries_no_rule", {}, {rule("a", ".*")}, "unknown"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UserRules, ResultNamesTheRule)
{
    // The rule "ticket" matches the title "Ticket 42" regardless of case.
    const AppLookupResult result = lookupWithUserRules({.rawTitle = "Ticket 42"}, {rule("r1", "ticket")});
    EXPECT_EQ(result.appKey, QStringLiteral("user:r1"));
    EXPECT_EQ(result.entry, nullptr);
    EXPECT_EQ(result.suggest, QStringList{"email"});
    // A rule's caption uses its label in the same "Because you're in" form that catalogue rows
    // use.
    EXPECT_EQ(result.caption, QStringLiteral("Because you're in Label r1"));
    // matchedBy names the snapshot field whose text satisfied the rule.
    EXPECT_EQ(result.matchedBy, QStringLiteral("title"));
}

}  // namespace
