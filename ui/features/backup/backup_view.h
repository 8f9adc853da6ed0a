#pragma once
// The voice-profile backup view of the Connected & advanced room: creates a
// passphrase-protected backup code of the speaker memory and restores the
// profile from a pasted code. Encryption, the code's format and the profile
// itself are the native layer's ("speaker_memory_export",
// "speaker_memory_import"); the view checks the passphrase's length, shows
// the code and hands a pasted one back. Nothing it is given is stored or
// logged.

#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace orvik::ui {

// The shortest passphrase the view accepts, in UTF-16 code units as typed.
inline constexpr int kMinimumBackupPassphrase = 8;

class BackupView final : public QWidget {
    Q_OBJECT
public:
    enum class Busy { Idle, Exporting, Importing };

    // Asks the user whether to go on; true to go on.
    using Confirmation = std::function<bool(QWidget *parent, const QString &title, const QString &question)>;

    BackupView(SettingsHost &host, QWidget *parent);

    // Replaces the confirmation dialog, a system message box (tests answer
    // it themselves); an empty one goes on without asking.
    void setConfirmation(Confirmation confirm) { confirm_ = std::move(confirm); }

    Busy busy() const { return busy_; }

    void createCode();
    void restore();

private:
    void setBusy(Busy busy);
    void showExport(const QString &code, const QString &error);
    void showImport(const QString &message, const QString &error);
    QString tooShort() const;
    QString t(const char *key) const;
    bool askTheSystem(QWidget *parent, const QString &title, const QString &question) const;

    SettingsHost &host_;
    Confirmation confirm_;
    Busy busy_ = Busy::Idle;

    QLineEdit *exportPassphrase_;
    QPushButton *create_;
    QLabel *exportError_;
    QWidget *codeBox_;
    QPlainTextEdit *code_;
    QPushButton *copy_;

    QPlainTextEdit *pasted_;
    QLineEdit *importPassphrase_;
    QPushButton *restore_;
    QLabel *importError_;
    QLabel *importStatus_;
};

}  // namespace orvik::ui
