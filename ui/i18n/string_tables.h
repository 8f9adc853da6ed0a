#pragma once
// The interface texts in English, Hebrew and Russian. Keys are lower-case
// dot paths (area, optional sub-area, name); every table carries the same
// keys.
//
// How texts are put together:
// - "{value}", "{action}", "{status}", "{used}" and "{quota}" are
//   placeholders, filled by fillTemplate ("{value} ago", "{action} failed
//   ({status}). ...", "{used} of {quota} min today").
// - A counted text is a family of keys "key#<category>", one per plural
//   form the language has (English one and other, Hebrew one, two and
//   other, Russian one, few, many and other), read by Translator::plural
//   with "{count}" filled. English may give "#other" alone when its text
//   does not change with the number; a form may leave out "{count}" where
//   the language spells the number out.
// - A `_prefix`/`_suffix` pair surrounds a value and carries its own spacing
//   ("Current hotkey " + hotkey + ". Activate to set a new one."), except
//   history.empty.press_prefix/press_suffix, which are joined to the hotkey
//   with single spaces like the hint row (slip.hint.press, hotkey,
//   slip.hint.in_any_app).
// - error.slip.audio_not_available starts with its own blank: it is appended
//   directly to the body of a transcription card.
// - The third first-run lesson reads slip.onboarding.text_lands, a blank, the
//   emphasised slip.onboarding.where_typing, then slip.onboarding.copy_appears
//   (which begins with the full stop).

#include <span>
#include <string_view>

namespace orvik::ui::i18n {

struct StringEntry {
    std::string_view key;
    std::string_view text;  // UTF-8
};

struct LanguageTable {
    std::span<const StringEntry> texts;
    // Replacements used on Linux for the few texts that name the Windows key.
    std::span<const StringEntry> linuxTexts;
};

LanguageTable englishTable();
LanguageTable hebrewTable();
LanguageTable russianTable();

}  // namespace orvik::ui::i18n
