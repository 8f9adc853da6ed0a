/*
 * Edits the custom word list, loaded from local storage as terms plus a per-term category map. The
 * user can add a term under one category chip, remove one, filter the list, and import from or
 * export to a text file. Each edit replaces state_; save() writes both parts back and notifies the
 * host. renderList rebuilds the rows, while validate and refreshEnabled set the field message and
 * which controls work. Import and export are coroutines guarded by fileBusy_ and a QPointer, and
 * an active recording blocks adding, removing and importing.
 */
#include "ui/features/settings_screens/dictionary_editor.h"

#include "ui/core/widgets/flow_layout.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/dictionary/dictionary_file.h"
#include "ui/features/settings_screens/elided_label.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QButtonGroup>
#include <QCoroFuture>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// The stored category names are English; the chips and tags show them in
// the interface language.
QString categoryKey(const QString &category)
{
    // A stored name such as "Other" maps to "settings.dictionary.category_other".
    return QStringLiteral("settings.dictionary.category_") + category.toLower();
}

QString fileErrorKey(DictionaryFileError error)
{
    switch (error) {
    case DictionaryFileError::TooLarge: return QStringLiteral("settings.dictionary.import_too_large");
    case DictionaryFileError::NotText: return QStringLiteral("settings.dictionary.import_not_text");
    case DictionaryFileError::Unwritable: return QStringLiteral("settings.dictionary.export_failed");
    // Unreadable breaks out to the shared return, which also covers values outside the enum.
    case DictionaryFileError::Unreadable: break;
    }
    return QStringLiteral("settings.dictionary.import_unreadable");
}

QLabel *wrappedLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    // Plain text, so terms, filters and file paths are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return label;
}

// A problem reads in the warning colour, a note in the notice colour.
void showMessage(QLabel *label, const QString &text, bool problem)
{
    // The object name picks the style, and unpolish/polish makes it apply at once. validate also
    // reads this name to tell a shown problem from a note.
    label->setObjectName(problem ? QStringLiteral("warning") : QStringLiteral("notice"));
    label->style()->unpolish(label);
    label->style()->polish(label);
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
}

}  // namespace

DictionaryEditor::DictionaryEditor(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("dictionaryEditor"));
    setAccessibleName(t("settings.dictionary.section"));
    // Brace order fills terms first, then categories.
    state_ = {loadTerms(host_.localStorage()), loadCategories(host_.localStorage())};

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildHeader());
    addHint(column, t("settings.dictionary.intro"));
    fileMessage_ = wrappedLabel(this);
    fileMessage_->hide();
    column->addWidget(fileMessage_);
    column->addWidget(buildForm());

    filterRow_ = new QWidget(this);
    auto *filterLine = new QHBoxLayout(filterRow_);
    filterLine->setContentsMargins(0, 0, 0, 0);
    filter_ = new QLineEdit(filterRow_);
    filter_->setObjectName(QStringLiteral("dictionaryFilter"));
    filter_->setPlaceholderText(t("settings.dictionary.filter_placeholder"));
    filter_->setAccessibleName(t("settings.dictionary.filter"));
    clearFilter_ = new QPushButton(t("settings.words.cross"), filterRow_);
    clearFilter_->setAccessibleName(t("settings.dictionary.clear_filter"));
    clearFilter_->setToolTip(t("settings.dictionary.clear_filter"));
    setStyleProperty(clearFilter_, "link", true);
    clearFilter_->hide();
    filterLine->addWidget(filter_, 1);
    filterLine->addWidget(clearFilter_);
    column->addWidget(filterRow_);

    list_ = new QWidget(this);
    list_->setObjectName(QStringLiteral("dictionaryTerms"));
    list_->setAccessibleName(t("settings.dictionary.saved"));
    rows_ = new QVBoxLayout(list_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    column->addWidget(list_);
    empty_ = wrappedLabel(this);
    setStyleProperty(empty_, "subdued", true);
    column->addWidget(empty_);

    // Typing first drops any note, such as "already listed", and validate then brings back a
    // problem that still holds.
    connect(termField_, &QLineEdit::textChanged, this, [this] {
        showFieldMessage(QString(), false);
        validate();
    });
    connect(termField_, &QLineEdit::returnPressed, this, &DictionaryEditor::add);
    connect(addButton_, &QPushButton::clicked, this, &DictionaryEditor::add);
    connect(filter_, &QLineEdit::textChanged, this, &DictionaryEditor::renderList);
    connect(clearFilter_, &QPushButton::clicked, this, [this] {
        filter_->clear();
        filter_->setFocus();
    });
    connect(importButton_, &QPushButton::clicked, this, &DictionaryEditor::startImport);
    connect(exportButton_, &QPushButton::clicked, this, &DictionaryEditor::startExport);
    connect(&host_, &SettingsHost::changed, this, &DictionaryEditor::refreshEnabled);

    // Replaceable hooks: a caller can swap the dialogs for its own source of paths. An empty path
    // means cancelled.
    chooseImportFile = [this] {
        return QFileDialog::getOpenFileName(this, t("settings.dictionary.import_chooser"), QString(),
                                            QStringLiteral("*.txt;;*"));
    };
    chooseExportFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, t("settings.dictionary.export_hint"), suggested,
                                            QStringLiteral("*.txt"));
    };

    renderList();
    validate();
}

QWidget *DictionaryEditor::buildHeader()
{
    auto *header = new QWidget(this);
    auto *flow = new FlowLayout(header, 8, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(t("settings.capability.custom_dictionary"), header);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    exportButton_ = new QPushButton(t("settings.dictionary.export"), header);
    exportButton_->setAccessibleName(t("settings.dictionary.export"));
    exportButton_->setAccessibleDescription(t("settings.dictionary.export_hint"));
    exportButton_->setToolTip(t("settings.dictionary.export_hint"));
    importButton_ = new QPushButton(t("settings.dictionary.import"), header);
    importButton_->setAccessibleName(t("settings.dictionary.import"));
    importButton_->setAccessibleDescription(t("settings.dictionary.import_hint"));
    importButton_->setToolTip(t("settings.dictionary.import_hint"));
    flow->addWidget(heading, 1);
    flow->addWidget(exportButton_, 0, Qt::AlignTrailing);
    flow->addWidget(importButton_, 0, Qt::AlignTrailing);
    return header;
}

QWidget *DictionaryEditor::buildForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);

    auto *line = new QHBoxLayout;
    termField_ = new QLineEdit(form);
    termField_->setObjectName(QStringLiteral("dictionaryNewTerm"));
    termField_->setAccessibleName(t("settings.dictionary.new_term"));
    termField_->setPlaceholderText(t("settings.dictionary.new_term_placeholder"));
    // No maxLength: it would cut a pasted text silently. An overlong term is
    // refused with a message instead, and stays in the field to be edited.
    addButton_ = new QPushButton(t("settings.dictionary.add"), form);
    addButton_->setAccessibleName(t("settings.dictionary.add"));
    setStyleProperty(addButton_, "primary", true);
    line->addWidget(termField_, 1);
    line->addWidget(addButton_);
    column->addLayout(line);

    fieldMessage_ = wrappedLabel(form);
    fieldMessage_->hide();
    column->addWidget(fieldMessage_);

    auto *group = new QWidget(form);
    group->setObjectName(QStringLiteral("dictionaryCategory"));
    group->setAccessibleName(t("settings.dictionary.category"));
    auto *flow = new FlowLayout(group, 6, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(t("settings.dictionary.category"), group);
    setStyleProperty(caption, "subdued", true);
    flow->addWidget(caption);
    chips_ = new QButtonGroup(group);
    chips_->setExclusive(true);
    for (const QString &category : dictionaryCategories()) {
        auto *chip = new QPushButton(host_.texts().t(categoryKey(category)), group);
        chip->setCheckable(true);
        chip->setProperty("category", category);
        chip->setAccessibleName(chip->text());
        setStyleProperty(chip, "choice", true);
        // "Other" starts checked. If the categories lack it, no chip is checked and
        // currentCategory still falls back to "Other".
        chip->setChecked(category == QLatin1StringView("Other"));
        chips_->addButton(chip);
        flow->addWidget(chip);
    }
    column->addWidget(group);
    return form;
}

QString DictionaryEditor::t(const char *key) const
{
    return host_.texts().t(QString::fromLatin1(key));
}

QString DictionaryEditor::currentCategory() const
{
    QAbstractButton *chip = chips_->checkedButton();
    return chip ? chip->property("category").toString() : QStringLiteral("Other");
}

void DictionaryEditor::add()
{
    // Revalidating first makes Enter in the field obey the same rules as the button, which may be
    // disabled.
    validate();
    if (!addButton_->isEnabled())
        return;
    const QString term = termField_->text().trimmed();
    const QString key = dictionaryTermKey(term);
    QString listed;
    // The stored spelling of a matching term is captured before addTerm so the note can name it;
    // with several matches, the last one wins.
    for (const QString &existing : state_.terms) {
        if (dictionaryTermKey(existing) == key)
            listed = existing;
    }
    state_ = addTerm(state_, term, currentCategory());
    showFileMessage(QString(), false);  // an edit makes the last file's outcome old news
    save();
    // Clearing fires textChanged, which wipes the field message, so the already-listed note must
    // be shown after this line.
    termField_->clear();
    if (!listed.isEmpty())
        showFieldMessage(i18n::fillTemplate(t("settings.dictionary.already_listed"), QStringLiteral("{term}"), listed),
                         false);
    renderList();
    validate();
}

void DictionaryEditor::remove(const QString &term)
{
    // Ignored during recording, matching the remove buttons that refreshEnabled disables.
    if (host_.recordingActive())
        return;
    state_ = removeTerm(state_, term);
    showFileMessage(QString(), false);
    save();
    renderList();
    validate();
}

void DictionaryEditor::save()
{
    // saveTerms' result replaces state_.terms, so the editor shows what it returned rather than
    // what it was given.
    state_.terms = saveTerms(host_.localStorage(), state_.terms);
    saveCategories(host_.localStorage(), state_.categories);
    host_.wordsChanged();
}

void DictionaryEditor::startImport()
{
    if (host_.recordingActive() || fileBusy_ || !chooseImportFile)
        return;
    const QString path = chooseImportFile();
    if (!path.isEmpty())
        importFrom(path);
}

void DictionaryEditor::startExport()
{
    if (state_.terms.isEmpty() || fileBusy_ || !chooseExportFile)
        return;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    // The suggestion is the documents folder, or the home folder when that is unknown, joined with
    // kDictionaryExportFileName.
    const QString path = chooseExportFile(QDir(folder).filePath(kDictionaryExportFileName));
    if (!path.isEmpty())
        exportTo(path);
}

QCoro::Task<> DictionaryEditor::importFrom(QString path)
{
    QPointer<DictionaryEditor> self(this);
    // Set before the await so refreshEnabled disables import and export for the whole read.
    fileBusy_ = true;
    refreshEnabled();
    const std::expected<QString, DictionaryFileError> text = co_await readImportFile(path);
    // If the editor was destroyed during the read, the coroutine ends without touching any member.
    if (!self)
        co_return;
    fileBusy_ = false;
    if (!text) {
        showFileMessage(host_.texts().t(fileErrorKey(text.error())), true);
    } else {
        // The list as it is now: the user may have edited it while the file
        // was read.
        QSet<QString> before;
        // New terms are counted by key, e.g. before {a, b}, next {a, b, c, d} counts 2 added. The
        // list is only saved when that count is positive.
        for (const QString &term : state_.terms)
            before.insert(dictionaryTermKey(term));
        const QStringList next = importTerms(state_.terms, *text);
        qsizetype added = 0;
        for (const QString &term : next)
            added += before.contains(dictionaryTermKey(term)) ? 0 : 1;
        if (added > 0) {
            state_.terms = next;
            save();
            showFileMessage(
                i18n::fillTemplate(t("settings.dictionary.imported"), QStringLiteral("{n}"), QString::number(added)),
                false);
        } else {
            // When nothing was added, a full list reads as a warning; otherwise it is a plain
            // note.
            const bool full = state_.terms.size() >= kDictionaryCountLimit;
            showFileMessage(t(full ? "settings.dictionary.full" : "settings.dictionary.import_nothing"), full);
        }
        renderList();
    }
    // validate ends in refreshEnabled, which re-enables the file buttons now that fileBusy_ is
    // false. This also runs on the error path.
    validate();
    Q_EMIT fileDone();
}

QCoro::Task<> DictionaryEditor::exportTo(QString path)
{
    QPointer<DictionaryEditor> self(this);
    fileBusy_ = true;
    refreshEnabled();
    const std::expected<void, DictionaryFileError> written =
        co_await writeExportFile(path, exportTermsText(state_.terms));
    if (!self)
        co_return;
    fileBusy_ = false;
    if (written)
        showFileMessage(i18n::fillTemplate(t("settings.dictionary.exported"), QStringLiteral("{path}"),
                                           QDir::toNativeSeparators(path)),
                        false);
    else
        showFileMessage(host_.texts().t(fileErrorKey(written.error())), true);
    // Called directly because an export changes no terms, so no validate is needed.
    refreshEnabled();
    Q_EMIT fileDone();
}

void DictionaryEditor::validate()
{
    const QString term = termField_->text().trimmed();
    // A full list takes priority over an overlong term: with the list full, only "full" is shown
    // whatever is typed.
    if (state_.terms.size() >= kDictionaryCountLimit)
        showFieldMessage(t("settings.dictionary.full"), true);
    else if (term.size() > kDictionaryTermLimit)
        showFieldMessage(
            i18n::fillTemplate(t("settings.dictionary.too_long"), QStringLiteral("{n}"), QString::number(term.size())),
            true);
    else if (fieldMessage_->objectName() == QLatin1StringView("warning"))
        showFieldMessage(QString(), false);  // a problem that is gone
    refreshEnabled();
}

void DictionaryEditor::refreshEnabled()
{
    const bool recording = host_.recordingActive();
    const bool full = state_.terms.size() >= kDictionaryCountLimit;
    const QString term = termField_->text().trimmed();
    termField_->setEnabled(!full);
    // Adding needs a non-empty trimmed term within kDictionaryTermLimit, room in the list and no
    // recording. A full list also disables the field itself.
    addButton_->setEnabled(!recording && !full && !term.isEmpty() && term.size() <= kDictionaryTermLimit);
    importButton_->setEnabled(!recording && !fileBusy_);
    exportButton_->setEnabled(!state_.terms.isEmpty() && !fileBusy_);
    // The remove buttons are the only push buttons inside list_.
    for (QPushButton *button : list_->findChildren<QPushButton *>())
        button->setEnabled(!recording);
}

void DictionaryEditor::renderList()
{
    // Focus is captured before the rows are destroyed. It is restored once the new remove buttons
    // exist, with termField_ also handed to restore.
    const RowFocus focus(list_);
    clearRows(rows_);

    const bool any = !state_.terms.isEmpty();
    // With no terms, the filter is emptied with signals blocked, because its textChanged is
    // connected to renderList and would re-enter it.
    if (!any) {
        const QSignalBlocker quiet(filter_);
        filter_->clear();
    }
    filterRow_->setVisible(any);
    clearFilter_->setVisible(!filter_->text().isEmpty());
    const QStringList shown = filterTerms(state_.terms, filter_->text());
    const QString cross = t("settings.words.cross");
    QList<QPushButton *> removeButtons;
    for (const QString &term : shown) {
        auto *row = new QWidget(list_);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // Categories are keyed by dictionaryTermKey. A term with no entry gets no tag.
        const QString category = state_.categories.value(dictionaryTermKey(term));
        if (!category.isEmpty()) {
            auto *tag = new QLabel(host_.texts().t(categoryKey(category)), row);
            tag->setObjectName(QStringLiteral("dictionaryTag"));
            setStyleProperty(tag, "subdued", true);
            line->addWidget(tag);
        }
        line->addWidget(new ElidedLabel(term, row), 1);
        auto *removeButton = new QPushButton(cross, row);
        const QString name = i18n::fillTemplate(t("settings.dictionary.remove"), QStringLiteral("{term}"), term);
        removeButton->setAccessibleName(name);
        removeButton->setToolTip(name);
        setStyleProperty(removeButton, "link", true);
        // The cross gets a fixed width of twice the font height, so every row lines up.
        removeButton->setFixedWidth(removeButton->fontMetrics().height() * 2);
        // The term is captured by value, so the button removes the term its row showed, even after
        // the list changes.
        connect(removeButton, &QPushButton::clicked, this, [this, term] { remove(term); });
        line->addWidget(removeButton);
        rows_->addWidget(row);
        removeButtons << removeButton;
    }
    list_->setVisible(!shown.isEmpty());
    focus.restore(removeButtons, termField_);

    // With shown terms, empty_ is hidden and keeps its old text. Otherwise it says either that
    // nothing is saved or that the filter matched nothing.
    if (!any)
        empty_->setText(t("settings.dictionary.empty"));
    else if (shown.isEmpty())
        empty_->setText(
            i18n::fillTemplate(t("settings.dictionary.no_match"), QStringLiteral("{filter}"), filter_->text()));
    empty_->setVisible(shown.isEmpty());
    // Rerun so the freshly built remove buttons follow the current recording state.
    refreshEnabled();
}

void DictionaryEditor::showFieldMessage(const QString &text, bool problem)
{
    showMessage(fieldMessage_, text, problem);
}

void DictionaryEditor::showFileMessage(const QString &text, bool problem)
{
    showMessage(fileMessage_, text, problem);
}

}  // namespace orvik::ui
