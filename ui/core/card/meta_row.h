#pragma once
// The meta line of the main card: "<mode>, <spoken language>" with
// "→ <output language>" in translate mode and ", <time> ago" when the
// dictation's time is known. In the idle states the spoken language is the
// language picker; while dictating it is plain text.

#include "ui/i18n/translator.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace orvik::ui {

class LanguagePicker;

struct MetaRowContent {
    QString mode;
    QString inputLanguage;
    QString outputLanguage;
    std::optional<QString> timeAgo;
    bool dictating = false;  // plain language text instead of the picker
};

class MetaRow : public QWidget {
    Q_OBJECT
public:
    explicit MetaRow(QWidget *parent = nullptr);

    void setContent(const MetaRowContent &content, const i18n::Translator &texts);

    LanguagePicker *picker() const { return picker_; }
    // The line as read, with the picker's or the plain language text.
    QString text() const;

Q_SIGNALS:
    void languageChosen(const QString &code);
    void languageSettingsRequested();

private:
    QLabel *before_;
    LanguagePicker *picker_;
    QLabel *plainLanguage_;
    QLabel *after_;
};

}  // namespace orvik::ui
