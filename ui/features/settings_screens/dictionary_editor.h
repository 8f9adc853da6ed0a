#pragma once
// The custom dictionary's editor in the Words room: add a term with a
// category chip, filter and remove the saved terms, import a word list from
// a text file and export the list to one. Every change is saved through at
// once and announced to the host, which hands the terms to the dictation.

#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace orvik::ui {

class DictionaryEditor final : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryEditor(SettingsHost &host, QWidget *parent = nullptr);

    // Ask where to read a word list from and where to write the export
    // (suggesting a path); an empty answer cancels. They open file dialogs;
    // tests put answers of their own in their place.
    std::function<QString()> chooseImportFile;
    std::function<QString(const QString &suggestedPath)> chooseExportFile;

    const DictionaryState &state() const { return state_; }

Q_SIGNALS:
    // An import or export has finished, whatever its outcome.
    void fileDone();

private:
    QWidget *buildHeader();
    QWidget *buildForm();
    void add();
    void remove(const QString &term);
    void startImport();
    void startExport();
    QCoro::Task<> importFrom(QString path);
    QCoro::Task<> exportTo(QString path);
    void save();
    void validate();
    void refreshEnabled();
    void renderList();
    void showFieldMessage(const QString &text, bool problem);
    void showFileMessage(const QString &text, bool problem);
    QString currentCategory() const;
    QString t(const char *key) const;

    SettingsHost &host_;
    DictionaryState state_;
    bool fileBusy_ = false;

    QPushButton *exportButton_;
    QPushButton *importButton_;
    QLabel *fileMessage_;
    QLineEdit *termField_;
    QPushButton *addButton_;
    QLabel *fieldMessage_;
    QButtonGroup *chips_;
    QWidget *filterRow_;
    QLineEdit *filter_;
    QPushButton *clearFilter_;
    QWidget *list_;
    QVBoxLayout *rows_;
    QLabel *empty_;
};

}  // namespace orvik::ui
