#pragma once
// The interface texts in English, Hebrew and Russian. Keys are lower-case
// dot paths (area, optional sub-area, name); every table carries the same
// keys.
//
// How texts are put together:
// - A sentence is one text, with named placeholders for what is set into it
//   ("{value}", "{hotkey}", "{email}", "{count}", ...), filled by
//   fillTemplate, so the word order belongs to each language. A value that
//   is not the sentence's own language (a hotkey, an address, a version)
//   goes in through Translator::embedded, as an isolate in right-to-left
//   text.
// - A counted text is a family of keys "key#<category>", one per plural
//   form the language has (English one and other, Hebrew one, two and
//   other, Russian one, few, many and other), read by Translator::plural
//   with "{count}" filled. English may give "#other" alone when its text
//   does not change with the number; a form may leave out "{count}" where
//   the language spells the number out.
// - kNoText ("{none}") as a text means "no words here in this language".
// - Messages the program keeps in English and compares (error reasons,
//   statuses, sign-in messages: error.*, status.*, account.message.*) are
//   shown through Translator::fromEnglish, which finds their key by the
//   English text.
// - A sentence is one template (history.empty.press, slip.hint.press_line,
//   slip.onboarding.lesson_*, settings.hotkey.current_aria, ...), never a
//   prefix and a suffix glued around a value.
// - error.slip.audio_not_available starts with its own blank: it is appended
//   directly to the body of a transcription card.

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
