/*
 * Lets the user create a passphrase-protected backup code of the speaker memory and restore from
 * one, through two bridge calls. Both paths check the passphrase length and the bridge locally
 * first. setBusy then locks the buttons until the asynchronous reply arrives and sets the view
 * back to Idle. busy_ also acts as a guard: createCode and restore return at once unless it is
 * Idle, and this holds while the restore confirmation is open too. The confirmation goes through
 * the replaceable confirm_ function, which by default is a system question box.
 */
#include "ui/features/backup/backup_view.h"

#include "ui/core/service/bridge_call.h"
#include "ui/core/widgets/alert_label.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBackup, "orvik.ui.backup")

namespace orvik::ui {
namespace {

// The text is masked, and the input-method hints keep the passphrase out of predictions,
// dictionaries and auto-capitalisation.
QLineEdit *passphraseField(const QString &objectName, const QString &name, const QString &placeholder, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setEchoMode(QLineEdit::Password);
    // Kept from input methods' dictionaries and suggestions.
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                               Qt::ImhNoAutoUppercase);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(name);
    return field;
}

// Tab moves focus instead of inserting a tab. The height is fixed at four lines plus 12 pixels;
// with a line spacing of 16 that is 76.
QPlainTextEdit *codeField(const QString &objectName, const QString &name, QWidget *parent)
{
    auto *field = new QPlainTextEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(name);
    field->setTabChangesFocus(true);
    // A code has no spaces to break at.
    field->setWordWrapMode(QTextOption::WrapAnywhere);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 4 + 12);
    return field;
}

QLabel *fieldLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setBuddy(buddy);
    return label;
}

// Keeps the accessible name in step with the visible text, since setBusy relabels the buttons
// while work runs.
void setButtonText(QPushButton *button, const QString &text)
{
    button->setText(text);
    button->setAccessibleName(text);
}

}  // namespace

BackupView::BackupView(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    // confirm_ is a replaceable member; restore skips confirmation altogether when it is empty.
    confirm_ = [this](QWidget *parent, const QString &title, const QString &question) {
        return askTheSystem(parent, title, question);
    };
    setObjectName(QStringLiteral("backupView"));
    // The placeholder shows the minimum passphrase length filled into {n}.
    const QString atLeast = i18n::fillTemplate(t("backup.passphrase_placeholder"), QStringLiteral("{n}"),
                                               QString::number(kMinimumBackupPassphrase));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Creating a code.
    addHeading(column, t("backup.heading"))->setObjectName(QStringLiteral("backupHeading"));
    addHint(column, t("backup.intro"));
    exportPassphrase_ = passphraseField(QStringLiteral("backupPassphrase"), t("backup.passphrase"), atLeast, this);
    column->addWidget(fieldLabel(t("backup.passphrase"), exportPassphrase_, this));
    column->addWidget(exportPassphrase_);
    create_ = new QPushButton(this);
    create_->setObjectName(QStringLiteral("backupCreate"));
    column->addWidget(create_, 0, Qt::AlignLeading);
    exportError_ = makeMessageLabel(QStringLiteral("backupExportError"), MessageTone::Failure, this);
    column->addWidget(exportError_);

    codeBox_ = new QWidget(this);
    codeBox_->setObjectName(QStringLiteral("backupCodeBox"));
    auto *codeColumn = new QVBoxLayout(codeBox_);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(6);
    auto *saveHint = new QLabel(t("backup.save_hint"), codeBox_);
    saveHint->setWordWrap(true);
    saveHint->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    codeColumn->addWidget(saveHint);
    auto *codeRow = new QHBoxLayout;
    code_ = codeField(QStringLiteral("backupCode"), t("backup.code_name"), codeBox_);
    code_->setReadOnly(true);
    code_->setAccessibleDescription(saveHint->text());
    codeRow->addWidget(code_, 1);
    copy_ = new QPushButton(t("backup.copy"), codeBox_);
    copy_->setObjectName(QStringLiteral("backupCopy"));
    copy_->setAccessibleName(t("backup.copy_name"));
    codeRow->addWidget(copy_, 0, Qt::AlignTop);
    codeColumn->addLayout(codeRow);
    // The code box stays hidden until showExport receives a non-empty code.
    codeBox_->setVisible(false);
    column->addWidget(codeBox_);

    // Restoring from a code.
    column->addSpacing(8);
    addHeading(column, t("backup.restore_heading"));
    pasted_ = codeField(QStringLiteral("backupPastedCode"), t("backup.code"), this);
    pasted_->setPlaceholderText(t("backup.code_placeholder"));
    column->addWidget(fieldLabel(t("backup.code"), pasted_, this));
    column->addWidget(pasted_);
    importPassphrase_ =
        passphraseField(QStringLiteral("backupRestorePassphrase"), t("backup.restore_passphrase"), atLeast, this);
    column->addWidget(fieldLabel(t("backup.restore_passphrase"), importPassphrase_, this));
    column->addWidget(importPassphrase_);
    restore_ = new QPushButton(this);
    restore_->setObjectName(QStringLiteral("backupRestore"));
    column->addWidget(restore_, 0, Qt::AlignLeading);
    importError_ = makeMessageLabel(QStringLiteral("backupImportError"), MessageTone::Failure, this);
    column->addWidget(importError_);
    importStatus_ = makeMessageLabel(QStringLiteral("backupImportStatus"), MessageTone::Success, this);
    column->addWidget(importStatus_);

    connect(create_, &QPushButton::clicked, this, &BackupView::createCode);
    connect(exportPassphrase_, &QLineEdit::returnPressed, this, &BackupView::createCode);
    connect(restore_, &QPushButton::clicked, this, &BackupView::restore);
    connect(importPassphrase_, &QLineEdit::returnPressed, this, &BackupView::restore);
    connect(copy_, &QPushButton::clicked, this, [this] { host_.copyText(code_->toPlainText()); });
    // The two action buttons are created without text, so this call gives them their first labels
    // and enabled states.
    setBusy(Busy::Idle);
}

// Cancel is both the default and the Escape button, so Enter or Escape cancels. Only a click on
// the Restore button returns true.
bool BackupView::askTheSystem(QWidget *parent, const QString &title, const QString &question) const
{
    // The buttons say what they do, in the interface's language.
    QMessageBox box(QMessageBox::Question, title, question, QMessageBox::NoButton, parent);
    box.setLayoutDirection(host_.texts().layoutDirection());
    QPushButton *goOn = box.addButton(t("backup.restore"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(t("backup.cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == goOn;
}

QString BackupView::t(const char *key) const
{
    return host_.texts().t(QString::fromLatin1(key));
}

QString BackupView::tooShort() const
{
    return i18n::fillTemplate(t("backup.too_short"), QStringLiteral("{n}"), QString::number(kMinimumBackupPassphrase));
}

// Any busy state disables both action buttons, but only the fields of the running operation. For
// example, while Exporting the pasted code and restore passphrase stay editable.
void BackupView::setBusy(Busy busy)
{
    busy_ = busy;
    const bool idle = busy == Busy::Idle;
    create_->setEnabled(idle);
    restore_->setEnabled(idle);
    exportPassphrase_->setEnabled(busy != Busy::Exporting);
    pasted_->setEnabled(busy != Busy::Importing);
    importPassphrase_->setEnabled(busy != Busy::Importing);
    setButtonText(create_, t(busy == Busy::Exporting ? "backup.creating" : "backup.create"));
    setButtonText(restore_, t(busy == Busy::Importing ? "backup.decrypting" : "backup.restore"));
}

// An empty code hides the whole code box, along with the copy button.
void BackupView::showExport(const QString &code, const QString &error)
{
    code_->setPlainText(code);
    codeBox_->setVisible(!code.isEmpty());
    setMessage(exportError_, error);
}

void BackupView::showImport(const QString &message, const QString &error)
{
    setMessage(importStatus_, message);
    setMessage(importError_, error);
}

// Clears the earlier code and error first. The passphrase is not trimmed, so spaces count toward
// the minimum, and its length is QString::size in UTF-16 units.
void BackupView::createCode()
{
    if (busy_ != Busy::Idle)
        return;
    showExport(QString(), QString());
    const QString passphrase = exportPassphrase_->text();
    if (passphrase.size() < kMinimumBackupPassphrase) {
        showExport(QString(), tooShort());
        return;
    }
    bridge::Bridge *bridge = host_.bridge();
    if (!bridge) {
        showExport(QString(), t("backup.export_failed"));
        return;
    }
    setBusy(Busy::Exporting);
    const QJsonObject args{{QStringLiteral("passphrase"), passphrase}};
    // A success whose reply has no bytesBase64, or an empty one, shows the same failure text as an
    // error; only a failed call is logged.
    invoke(*bridge, QStringLiteral("speaker_memory_export"), args, this, [this](bridge::Result result) {
        const QString code = result ? result->toObject().value(QStringLiteral("bytesBase64")).toString() : QString();
        if (!result)
            qCWarning(lcBackup) << "creating a backup code failed:" << result.error();
        showExport(code, code.isEmpty() ? t("backup.export_failed") : QString());
        setBusy(Busy::Idle);
    });
}

// The code is trimmed but the passphrase is not. The length check runs first, so when both inputs
// are wrong only the too-short message appears.
void BackupView::restore()
{
    if (busy_ != Busy::Idle)
        return;
    showImport(QString(), QString());
    const QString passphrase = importPassphrase_->text();
    const QString code = pasted_->toPlainText().trimmed();
    if (passphrase.size() < kMinimumBackupPassphrase) {
        showImport(QString(), tooShort());
        return;
    }
    if (code.isEmpty()) {
        showImport(QString(), t("backup.code_missing"));
        return;
    }
    if (confirm_) {
        // The dialog runs its own event loop: the view may be rebuilt, or
        // another press come in, while it waits.
        QPointer<BackupView> self(this);
        // busy_ is set directly rather than through setBusy: the buttons keep their labels and
        // states, yet a second press returns at the top.
        busy_ = Busy::Importing;
        const bool goOn = confirm_(this, t("backup.restore_heading"), t("backup.confirm"));
        // If the view was deleted while the dialog ran, this returns without touching any member.
        if (!self)
            return;
        // busy_ goes back to Idle before the bridge check, so a cancel or a missing bridge leaves
        // the view usable.
        busy_ = Busy::Idle;
        if (!goOn)
            return;
    }
    bridge::Bridge *bridge = host_.bridge();
    if (!bridge) {
        showImport(QString(), t("backup.import_failed"));
        return;
    }
    setBusy(Busy::Importing);
    const QJsonObject args{{QStringLiteral("blobBase64"), code}, {QStringLiteral("passphrase"), passphrase}};
    // On success both inputs are cleared, so the code and the passphrase do not stay on screen. On
    // failure they are kept for another try, and the error is logged.
    invoke(*bridge, QStringLiteral("speaker_memory_import"), args, this, [this](bridge::Result result) {
        if (result) {
            pasted_->clear();
            importPassphrase_->clear();
            showImport(t("backup.restored"), QString());
        } else {
            qCWarning(lcBackup) << "restoring a voice profile failed:" << result.error();
            showImport(QString(), t("backup.import_failed"));
        }
        // Both branches end idle, which re-enables the buttons and restores their normal labels.
        setBusy(Busy::Idle);
    });
}

}  // namespace orvik::ui
