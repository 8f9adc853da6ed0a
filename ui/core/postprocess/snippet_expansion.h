#pragma once
// Expanding spoken snippet triggers into their stored text. Triggers match
// whole words in any letter case; a run of blanks in a trigger matches any
// run of spaces or tabs; longer triggers are applied first.

#include "ui/core/postprocess/text_snippets.h"

#include <QList>
#include <QString>

#include <string>
#include <vector>

namespace orvik::ui {

// A snippet list made ready for matching. Preparing once and expanding many
// texts spares the per-call normalising, sorting and case folding.
class SnippetExpander {
public:
    explicit SnippetExpander(const QList<TextSnippet> &snippets);

    QString expand(const QString &text) const;
    bool isEmpty() const { return snippets_.empty(); }

private:
    struct Prepared {
        std::u32string trigger;  // case-folded; a run of blanks is one kBlankRun
        std::u32string expansion;
        bool startsWithWordCharacter = false;
        bool endsWithWordCharacter = false;
    };
    std::vector<Prepared> snippets_;
};

QString expandSnippets(const QString &text, const QList<TextSnippet> &snippets);

}  // namespace orvik::ui
