#pragma once
// Expanding spoken snippet triggers into their stored text. Triggers match
// whole words in any letter case; a run of blanks in a trigger matches any
// run of spaces or tabs; longer triggers are applied first.

#include "ui/core/postprocess/text_snippets.h"

#include <QList>
#include <QString>

#include <memory>

namespace orvik::ui {

// A snippet list made ready for matching. Preparing once and expanding many
// texts spares the per-call normalising, sorting and case folding. Copies
// share the prepared list.
class SnippetExpander {
public:
    explicit SnippetExpander(const QList<TextSnippet> &snippets);

    QString expand(const QString &text) const;
    bool isEmpty() const;

    struct Prepared;

private:
    std::shared_ptr<const Prepared> prepared_;
};

QString expandSnippets(const QString &text, const QList<TextSnippet> &snippets);

}  // namespace orvik::ui
