// Which input a recording uses when the user chose a microphone, as inputs
// come and go: the choice logic on its own, and the selector that announces
// it and moves a live recording.

#include "ui/core/audio/microphone_fallback.h"
#include "ui/core/audio/microphone_selector.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvik::ui;

namespace {

using Change = MicrophoneFallback::Change;

TEST(MicrophoneFallback, UsesTheChosenInputWhilePresentAndTellsOfEachAbsenceOnce)
{
    const QStringList both{"builtin", "usb"};
    const QStringList builtinOnly{"builtin"};
    // One run of inputs coming and going: the choice, what is connected, and
    // what the recording then uses and hears of.
    const struct {
        const char *what;
        const char *chosen;
        QStringList present;
        MicrophoneFallback::Step expected;
    } steps[] = {
        {"the default chosen", "", both, {"", Change::None}},
        {"chosen and present", "usb", both, {"usb", Change::None}},
        {"still present", "usb", both, {"usb", Change::None}},
        {"unplugged: the default, with a notice", "usb", builtinOnly, {"", Change::FellBack}},
        {"still unplugged: no second notice", "usb", builtinOnly, {"", Change::None}},
        {"no input at all", "usb", {}, {"", Change::None}},
        {"plugged back: the chosen again", "usb", both, {"usb", Change::Returned}},
        {"still back", "usb", both, {"usb", Change::None}},
    };
    MicrophoneFallback fallback;
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(fallback.follow(QString::fromLatin1(step.chosen), step.present), step.expected);
    }
    EXPECT_FALSE(fallback.fallenBack());

    // A second absence is a new one, and is told again.
    EXPECT_EQ(fallback.follow("usb", builtinOnly), (MicrophoneFallback::Step{"", Change::FellBack}));
    // Choosing another input starts afresh: the missing one is forgotten.
    EXPECT_EQ(fallback.follow("builtin", builtinOnly), (MicrophoneFallback::Step{"builtin", Change::None}));
    EXPECT_EQ(fallback.follow("usb", builtinOnly), (MicrophoneFallback::Step{"", Change::FellBack}));
    EXPECT_EQ(fallback.follow("", builtinOnly), (MicrophoneFallback::Step{"", Change::None}));
}

TEST(MicrophoneSelector, AnnouncesTheFallbackOnceAndMovesAFollowingRecording)
{
    QList<AudioInputInfo> present{{"builtin", "Built-in"}, {"usb", "USB headset"}};
    MicrophoneSelector selector([&present] { return present; }, nullptr);
    selector.setChoice("usb", "USB headset");
    QSignalSpy fell(&selector, &MicrophoneSelector::fellBack);
    QSignalSpy returned(&selector, &MicrophoneSelector::returned);
    QSignalSpy moved(&selector, &MicrophoneSelector::inputToUseChanged);
    QSignalSpy listed(&selector, &MicrophoneSelector::inputsChanged);

    EXPECT_EQ(selector.inputToOpen(true), "usb");
    selector.follow();
    EXPECT_EQ(selector.inputs(), present);

    present = {{"builtin", "Built-in"}};
    selector.refresh();
    ASSERT_EQ(fell.count(), 1);
    EXPECT_EQ(fell.at(0).at(0).toString(), "USB headset") << "named by the name it had";
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toString(), QString()) << "the system default";

    // Nothing new: nothing said. A probe neither tells nor moves anything.
    selector.refresh();
    EXPECT_EQ(selector.inputToOpen(false), QString());
    EXPECT_EQ(fell.count(), 1);
    EXPECT_EQ(moved.count(), 1);

    present = {{"builtin", "Built-in"}, {"usb", "USB headset"}};
    selector.refresh();
    EXPECT_EQ(returned.count(), 1);
    ASSERT_EQ(moved.count(), 2);
    EXPECT_EQ(moved.at(1).at(0).toString(), "usb");
    EXPECT_EQ(listed.count(), 3) << "first read, unplugged, plugged back";

    // Once the recording ends, changes are listed but move nothing.
    selector.unfollow();
    present = {{"builtin", "Built-in"}};
    selector.refresh();
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(fell.count(), 1) << "told when a recording needs it";
    EXPECT_EQ(selector.inputToOpen(true), QString());
    EXPECT_EQ(fell.count(), 2);
}

}  // namespace
