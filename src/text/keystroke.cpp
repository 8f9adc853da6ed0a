/*
 * Sends the paste or copy shortcut through a synthesiser created for each call: hold the shortcut
 * modifier, click the letter, release the modifier, and report the first failure with a prefix
 * naming the step.
 */
#include "src/text/keystroke.h"

#include "src/platform/input_synthesizer.h"

namespace orvik::native {
namespace {

std::expected<void, QString> send_shortcut(platform::InputSynthesis &input, char32_t key, const QString &key_failure)
{
    auto synthesizer = input.create();
    if (!synthesizer)
        return std::unexpected(QStringLiteral("could not initialise input synthesiser: ") + synthesizer.error());
    auto &keys = **synthesizer;
    using platform::Modifier;
    // A failed press returns before anything is held, so no release is needed.
    if (auto pressed = keys.press(Modifier::Shortcut); !pressed)
        return std::unexpected(QStringLiteral("press modifier failed: ") + pressed.error());
    const auto clicked = keys.click(key);
    // The modifier goes up even when the key failed, or it would stay held.
    const auto released = keys.release(Modifier::Shortcut);
    // When both the click and the release fail, the click's error is the one reported; a release
    // error surfaces only after a successful click.
    if (!clicked)
        return std::unexpected(key_failure + clicked.error());
    if (!released)
        return std::unexpected(QStringLiteral("release modifier failed: ") + released.error());
    return {};
}

}  // namespace

std::expected<void, QString> send_paste_keystroke(platform::InputSynthesis &input)
{
    return send_shortcut(input, U'v', QStringLiteral("press v failed: "));
}

std::expected<void, QString> send_copy_keystroke(platform::InputSynthesis &input)
{
    return send_shortcut(input, U'c', QStringLiteral("press c failed: "));
}

}  // namespace orvik::native
