#pragma once
// The lookup index over the app catalogue: identifier maps and the title
// patterns, compiled once.

#include "ui/features/catalogue/app_catalogue.h"

#include <QHash>
#include <QRegularExpression>

#include <vector>

namespace orvik::ui {

struct TitleMatcher {
    QRegularExpression pattern;
    const AppEntry *entry;
    // Most patterns are plain words; those are found by a substring search
    // (in case-folded form unless case-sensitive), which keeps a lookup that
    // tries every pattern well within a frame.
    QString literal;
    bool literalCaseSensitive = false;

    // `folded` is the title's case-folded form.
    bool matches(const QString &title, const QString &folded) const;
};

struct AppIndex {
    // Lower-cased identifier → row; a later row replaces an earlier one.
    QHash<QString, const AppEntry *> byProcess;
    QHash<QString, const AppEntry *> byBundle;
    QHash<QString, const AppEntry *> byPackage;
    // Every (pattern, row) pair in catalogue order.
    std::vector<TitleMatcher> titleMatchers;
    QHash<QString, const AppEntry *> byKey;
};

AppIndex buildAppIndex(std::span<const AppEntry> entries);

// The index over the built-in catalogue, built on first use and then kept.
const AppIndex &appIndex();

}  // namespace orvik::ui
