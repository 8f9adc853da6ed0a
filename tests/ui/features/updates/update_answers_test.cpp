// How the answers of the update commands and the progress events read.

#include "tests/support/qt_printers.h"
#include "ui/features/updates/update_answers.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace orvik::ui;
using Check = CheckResult::Kind;
using Phase = InstallPhase::Kind;

namespace {

// 300 characters: 150 'a' followed by 150 'b'. Cutting to 200 keeps 150 'a' and the first 50 'b',
// so the cut point can be seen.
const QString kLong = QString(150, u'a') + QString(150, u'b');

// Blanks around the whole answer and around a version are trimmed. Any non-string becomes
// "non-string response", and unknown text becomes an error carrying that text, trimmed. Every
// detail is at most 200 characters.
TEST(UpdateAnswers, CheckAnswersReadAsTheirResults)
{
    // An answer is a bridge::Result, holding either the JSON value the command returned or,
    // through std::unexpected, the command's own error text.
    const struct {
        const char *name;
        orvik::bridge::Result answer;
        CheckResult expected;
    } cases[] = {
        {"no update", QJsonValue("no_update"), {Check::NoUpdate, {}, {}}},
        {"no update with blanks", QJsonValue("  no_update\n"), {Check::NoUpdate, {}, {}}},
        {"no endpoint", QJsonValue("no_endpoint"), {Check::NoEndpoint, {}, {}}},
        {"available", QJsonValue("available:1.2.0"), CheckResult::available("1.2.0")},
        {"available, version trimmed", QJsonValue(" available:  1.2.0 "), CheckResult::available("1.2.0")},
        {"available with no version", QJsonValue("available:"),
         CheckResult::error("empty version in available response")},
        {"available with a blank version", QJsonValue("available:   "),
         CheckResult::error("empty version in available response")},
        {"a number", QJsonValue(3), CheckResult::error("non-string response")},
        {"null", QJsonValue(), CheckResult::error("non-string response")},
        {"an object", QJsonValue(QJsonObject{{"version", "1.2.0"}}), CheckResult::error("non-string response")},
        {"anything else", QJsonValue(" maybe later "), CheckResult::error("maybe later")},
        {"a long unknown answer", QJsonValue(kLong), CheckResult::error(kLong.left(200))},
        {"a failed command", std::unexpected(QString("update check failed: timed out")),
         CheckResult::error("update check failed: timed out")},
        {"a long failure", std::unexpected(kLong), CheckResult::error(kLong.left(200))},
    };
    // The detail is streamed with the case name, so a mismatch shows what was actually read.
    for (const auto &c : cases) {
        const CheckResult read = readCheckAnswer(c.answer);
        EXPECT_EQ(read, c.expected) << c.name << ": " << read.detail.toStdString();
        // The 200-character limit is checked for every case, not only for the long ones.
        EXPECT_LE(read.detail.size(), 200) << c.name;
    }
    // Checks that the cut keeps the start of the text and drops its end: 150 'a' plus 50 'b'.
    EXPECT_EQ(readCheckAnswer(std::unexpected(kLong)).detail, QString(150, u'a') + QString(50, u'b'));
}

// "no_update" means up to date and "installed:V" means ready with V. An answer shaped like a check
// answer, or any other text, is an error carrying the raw text.
TEST(UpdateAnswers, InstallAnswersReadAsPhases)
{
    const struct {
        const char *name;
        orvik::bridge::Result answer;
        InstallPhase expected;
    } cases[] = {
        {"nothing to install", QJsonValue(" no_update "), {Phase::UpToDate, {}, {}, {}}},
        {"installed", QJsonValue("installed:1.2.0"), {Phase::Ready, {}, "1.2.0", {}}},
        {"installed, version trimmed", QJsonValue("installed: 1.2.0\n"), {Phase::Ready, {}, "1.2.0", {}}},
        {"installed with no version", QJsonValue("installed:"),
         InstallPhase::error("empty version in installed response")},
        {"not text", QJsonValue(true), InstallPhase::error("non-string response")},
        {"a check answer is not an install answer", QJsonValue("available:1.2.0"),
         InstallPhase::error("available:1.2.0")},
        {"a long unknown answer", QJsonValue(kLong), InstallPhase::error(kLong.left(200))},
        {"a failed install", std::unexpected(QString("download/install of 1.2.0 failed: signature mismatch")),
         InstallPhase::error("download/install of 1.2.0 failed: signature mismatch")},
        {"a long failure", std::unexpected(kLong), InstallPhase::error(kLong.left(200))},
    };
    // Each install case names itself in the failure message.
    for (const auto &c : cases)
        EXPECT_EQ(readInstallAnswer(c.answer), c.expected) << c.name;
}

// Rounds half up (12.5 gives 13) and clamps to 0 to 100 (140 gives 100, -3 gives 0). Missing,
// non-numeric and infinite values are unknown.
TEST(UpdateAnswers, ProgressIsAWholePercentWithinZeroAndAHundredOrUnknown)
{
    const struct {
        QJsonValue percent;
        std::optional<int> expected;
    } cases[] = {
        {12.4, 12},
        {12.6, 13},
        {12.5, 13},
        {140, 100},
        {-3, 0},
        {0, 0},
        {100, 100},
        {QJsonValue(), std::nullopt},
        {"50", std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    // Downloaded and total are fixed at 10 of 100 in every case, yet the expected result follows
    // percent alone, so only that field decides.
    for (const auto &c : cases) {
        const QJsonObject payload{{"downloaded", 10}, {"total", 100}, {"percent", c.percent}};
        EXPECT_EQ(progressPercent(payload), c.expected) << c.percent.toVariant().toString().toStdString();
    }
    // A record without a percent field, or a value that is not a record at all, is unknown rather
    // than zero.
    EXPECT_EQ(progressPercent(QJsonObject{{"downloaded", 10}}), std::nullopt) << "no percent field";
    EXPECT_EQ(progressPercent(QJsonValue(42)), std::nullopt) << "not a record";
}

}  // namespace
