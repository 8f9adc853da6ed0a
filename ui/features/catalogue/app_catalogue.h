#pragma once
// The built-in catalogue of applications and web sites that the window-aware
// suggestions recognise, with the rules each one is matched by.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace orvik::ui {

enum class AppCategory {
    Email,
    Chat,
    Social,
    Ai,
    Code,
    Docs,
    Pm,
    Spreadsheet,
    Crm,
    Meeting,
    Design,
    Browser,
    Forum,
};

// "email", "chat", ..., as the app map shows them.
QString appCategoryName(AppCategory category);

struct TitlePattern {
    QString source;              // a regular expression, matched anywhere in the title
    bool caseSensitive = false;  // most patterns ignore letter case
};

struct AppEntry {
    QString key;  // lower case with underscores, unique
    AppCategory category;
    QString caption;        // shown as "Because you're in {caption}"
    QStringList processes;  // executable names, compared case-insensitively
    QStringList bundles;    // application ids, compared case-insensitively
    QStringList packages;   // mobile package names, compared case-insensitively
    QList<TitlePattern> titlePatterns;
    QStringList suggest;    // one to three preset ids, most fitting first
    bool fallback = false;  // weak row, used only when nothing else matched
};

// The catalogue rows in their fixed order; the order decides ties. Built on
// first use and kept for the life of the process.
std::span<const AppEntry> appEntries();

// The caption of a catalogue key, or nothing for an unknown key.
std::optional<QString> getCaptionLabel(const QString &key);

}  // namespace orvik::ui
