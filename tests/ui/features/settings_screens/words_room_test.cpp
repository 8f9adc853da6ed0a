// The Words room: the custom dictionary's editor (terms, category chips,
// filter, import and export through real files) and the text snippets'
// editor, each writing the local store and telling the main controller,
// whose room summary follows.

#include "recording_host.h"
#include "settings_fixture.h"
#include "ui/core/postprocess/text_snippets.h"
#include "ui/features/dictionary/custom_dictionary.h"
#include "ui/features/dictionary/dictionary_file.h"
#include "ui/features/settings_screens/dictionary_editor.h"
#include "ui/features/settings_screens/elided_label.h"
#include "ui/features/settings_screens/snippets_editor.h"
#include "ui/features/settings_screens/words_room.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvik::ui;

namespace {

// Adds the Words room and helpers that find its controls by accessible name or button text, read
// its rows back, and drive import and export with the file dialogs replaced by fixed paths.
struct WordsRoomTest : orvik::test::SettingsFixture {
    QWidget *room = nullptr;

    // Builds the controller and screen from stored settings, opens the room, then shows the screen
    // so isVisible checks reflect what the room hides.
    void openWords(const std::function<void(DesktopSettings &)> &edit = {})
    {
        start(edit);
        room = openRoom(QStringLiteral("words"));
        ASSERT_TRUE(room);
        screen->show();
    }

    DictionaryEditor *dictionary() const { return room->findChild<DictionaryEditor *>(); }
    SnippetsEditor *snippets() const { return room->findChild<SnippetsEditor *>(); }
    // Looked up on each call, so after the room is reopened this yields the new room's field.
    QLineEdit *termField() const { return find<QLineEdit>(room, QStringLiteral("New term")); }
    QPushButton *button(const QString &name) const { return find<QPushButton>(room, name); }
    // Only a shown label counts, so a message that has been hidden reads as absent; returns null
    // when none matches.
    QLabel *visibleLabel(const QString &text) const
    {
        for (QLabel *label : room->findChildren<QLabel *>()) {
            if (label->text() == text && label->isVisible())
                return label;
        }
        return nullptr;
    }

    // The terms as the rows show them, in order, with their tags.
    QStringList rows() const
    {
        QStringList out;
        // Only direct children of the term list are treated as rows; a child without an
        // ElidedLabel is skipped.
        for (QWidget *row : room->findChild<QWidget *>(QStringLiteral("dictionaryTerms"))
                                ->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            auto *term = row->findChild<ElidedLabel *>();
            if (!term)
                continue;
            auto *tag = row->findChild<QLabel *>(QStringLiteral("dictionaryTag"));
            // fullText gives the whole term rather than the elided one drawn; a tagged row reads
            // "Technical:Beta", an untagged one just "Alpha".
            out << (tag ? tag->text() + QStringLiteral(":") : QString()) + term->fullText();
        }
        return out;
    }
    bool rowsShown() const { return room->findChild<QWidget *>(QStringLiteral("dictionaryTerms"))->isVisible(); }

    // The chip is clicked first so the term gets that category; Return in the field then adds it.
    void addTerm(const QString &term, const QString &chip)
    {
        button(chip)->click();
        termField()->setFocus();
        termField()->setText(term);
        QTest::keyClick(termField(), Qt::Key_Return);
    }

    // Leaves the room for the home page and reads row 6, Words; afterwards the room is no longer
    // shown, so later steps that need it reopen it.
    QString wordsSummary()
    {
        screen->showHome();
        auto *list = screen->findChild<QListWidget *>(QStringLiteral("settingsRoomList"));
        return list->item(6)->data(Qt::AccessibleDescriptionRole).toString();
    }

    // Runs an import or export and waits for it to finish.
    void runFile(QPushButton *trigger)
    {
        // The spy is attached before the click so a fileDone emitted during the click is still
        // counted; the assert fails if spin_until gives up first.
        QSignalSpy done(dictionary(), &DictionaryEditor::fileDone);
        trigger->click();
        ASSERT_TRUE(orvik::test::spin_until([&] { return !done.isEmpty(); }));
    }
    void importFile(const QString &path)
    {
        // Replaces the open dialog; path is captured by value so it outlives this call.
        dictionary()->chooseImportFile = [path] { return path; };
        runFile(button(QStringLiteral("Import")));
    }
    void exportFile(const QString &path, QString *suggested = nullptr)
    {
        // Stores the name the editor offers when asked, and answers with the test's path whatever
        // was offered.
        dictionary()->chooseExportFile = [path, suggested](const QString &offered) {
            if (suggested)
                *suggested = offered;
            return path;
        };
        runFile(button(QStringLiteral("Export")));
    }
};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A short write would leave a partial file, and the test would check the wrong contents.
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes instead of failing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(WordsRoomTest, AddsTagsFiltersAndRemovesTerms)
{
    openWords();
    // With no terms the empty-state text shows and the filter is hidden.
    EXPECT_TRUE(visibleLabel(QStringLiteral("No custom terms yet.")));
    EXPECT_FALSE(find<QLineEdit>(room, QStringLiteral("Filter dictionary words"))->isVisible());
    EXPECT_FALSE(button(QStringLiteral("Export"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("Add"))->isEnabled());  // the field is blank
    EXPECT_TRUE(button(QStringLiteral("Other"))->isChecked());
    EXPECT_EQ(dictionary()->accessibleName(), "Custom dictionary for dictation");
    EXPECT_EQ(termField()->placeholderText(), "Add a name, place, or jargon term");

    // Each add, re-tag or removal should emit once: three adds, one re-tag and one removal give
    // the 5 checked below, and filtering adds none.
    QSignalSpy told(controller.get(), &SettingsHost::changed);
    // Surrounding spaces are trimmed before storing, as the rows and the store show.
    addTerm(QStringLiteral("  Kubernetes "), QStringLiteral("Technical"));
    EXPECT_EQ(told.count(), 1);  // the controller reads the terms again
    addTerm(QStringLiteral("Dr. Ilana Shapiro"), QStringLiteral("Medical"));
    EXPECT_EQ(termField()->text(), "");
    EXPECT_TRUE(button(QStringLiteral("Medical"))->isChecked());  // the chip stays chosen
    addTerm(QStringLiteral("Orvik"), QStringLiteral("Other"));
    EXPECT_EQ(rows(), (QStringList{"Technical:Kubernetes", "Medical:Dr. Ilana Shapiro", "Other:Orvik"}));
    EXPECT_EQ(loadTerms(local), (QStringList{"Kubernetes", "Dr. Ilana Shapiro", "Orvik"}));
    // Categories are keyed by the lower-cased term.
    EXPECT_EQ(loadCategories(local).value("kubernetes"), "Technical");
    EXPECT_TRUE(button(QStringLiteral("Export"))->isEnabled());

    // Another letter case keeps the listed spelling and re-tags it.
    addTerm(QStringLiteral("KUBERNETES"), QStringLiteral("Personal"));
    // A re-tag changes only the category: still three rows, the first spelling kept.
    EXPECT_EQ(rows(), (QStringList{"Personal:Kubernetes", "Medical:Dr. Ilana Shapiro", "Other:Orvik"}));
    EXPECT_TRUE(visibleLabel(QStringLiteral("“Kubernetes” is already in the dictionary; its category is updated.")));

    // A filter in capitals finds lower case; one that hides all says so.
    auto *filter = find<QLineEdit>(room, QStringLiteral("Filter dictionary words"));
    auto *clear = button(QStringLiteral("Clear filter"));
    EXPECT_EQ(filter->placeholderText(), "Filter words…");
    EXPECT_FALSE(clear->isVisible());
    // Typed key by key, so the filter updates on each edit; matching ignores letter case.
    QTest::keyClicks(filter, QStringLiteral("ILANA"));
    EXPECT_EQ(rows(), QStringList{"Medical:Dr. Ilana Shapiro"});
    EXPECT_TRUE(clear->isVisible());
    filter->setText(QStringLiteral("zzz"));
    // When nothing matches, the rows container hides and a message quoting the filter shows.
    EXPECT_FALSE(rowsShown());
    EXPECT_TRUE(visibleLabel(QStringLiteral("No words match “zzz”.")));
    clear->click();
    EXPECT_EQ(filter->text(), "");
    EXPECT_EQ(rows().size(), 3);

    // Removing drops the term and its tag; the summary on the home page follows.
    button(QStringLiteral("Remove Kubernetes"))->click();
    EXPECT_EQ(loadTerms(local), (QStringList{"Dr. Ilana Shapiro", "Orvik"}));
    EXPECT_FALSE(loadCategories(local).contains("kubernetes"));
    EXPECT_EQ(told.count(), 5);
    EXPECT_EQ(wordsSummary(), "2 terms · 0 snippets");
}

TEST_F(WordsRoomTest, RefusesOverlongTermsAndAFullListWithoutLosingTheText)
{
    openWords();
    // The message below puts kDictionaryTermLimit at 80, so this text has 81 characters.
    const QString tooLong(kDictionaryTermLimit + 1, QLatin1Char('x'));
    termField()->setFocus();
    QTest::keyClicks(termField(), tooLong);
    // Return with an overlong term neither adds it nor clears the field.
    QTest::keyClick(termField(), Qt::Key_Return);
    EXPECT_EQ(termField()->text(), tooLong);  // nothing typed is lost
    EXPECT_FALSE(button(QStringLiteral("Add"))->isEnabled());
    EXPECT_TRUE(visibleLabel(QStringLiteral("A term can be at most 80 characters — this one has 81.")));
    EXPECT_TRUE(loadTerms(local).isEmpty());
    // One Backspace leaves exactly the limit, which is accepted: the limit is inclusive.
    QTest::keyClick(termField(), Qt::Key_Backspace);  // 80 fits
    EXPECT_TRUE(button(QStringLiteral("Add"))->isEnabled());
    EXPECT_FALSE(visibleLabel(QStringLiteral("A term can be at most 80 characters — this one has 81.")));

    // A full list: no more typing or adding, and an import adds nothing.
    QStringList hundred;
    // The list is filled in storage, then the room is reopened so the editor reads it full.
    for (int i = 0; i < kDictionaryCountLimit; ++i)
        hundred << QStringLiteral("term%1").arg(i);
    saveTerms(local, hundred);
    room = openRoom(QStringLiteral("words"));
    EXPECT_FALSE(termField()->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("Add"))->isEnabled());
    const QString full = QStringLiteral("The dictionary is full (100 terms). Remove a term to add another.");
    EXPECT_TRUE(visibleLabel(full));
    QTemporaryDir dir;
    writeFile(dir.filePath("more.txt"), "fresh\nterms\n");
    importFile(dir.filePath("more.txt"));
    EXPECT_EQ(loadTerms(local), hundred);
    // Freeing one slot enables the field again and hides the full message.
    button(QStringLiteral("Remove term0"))->click();
    EXPECT_TRUE(termField()->isEnabled());
    EXPECT_FALSE(visibleLabel(full));
}

TEST_F(WordsRoomTest, ImportsAWordListFromAFile)
{
    openWords();
    // Beta is added first, tagged, so the file's "beta" is a repeat in another case.
    addTerm(QStringLiteral("Beta"), QStringLiteral("Technical"));
    QTemporaryDir dir;
    const QString path = dir.filePath("words.txt");
    // Windows line endings, blank lines, a repeat in another case, an
    // overlong line, and a byte-order mark.
    writeFile(path, "\xEF\xBB\xBF"
                    "Alpha\r\n\r\n\r\nbeta\r\n  ALPHA  \r\n" +
                        QByteArray(81, 'y') + "\r\nGamma ray\r\n\r\n");
    // Byte-order mark and CRLF stripped, blank lines skipped, "ALPHA" trimmed and dropped as a
    // repeat of "Alpha", "beta" dropped against "Beta", the 81-character line dropped: two new
    // terms remain.
    importFile(path);
    EXPECT_EQ(loadTerms(local), (QStringList{"Beta", "Alpha", "Gamma ray"}));
    EXPECT_EQ(rows(), (QStringList{"Technical:Beta", "Alpha", "Gamma ray"}));  // imported terms are untagged
    EXPECT_TRUE(visibleLabel(QStringLiteral("New terms imported: 2.")));
    EXPECT_EQ(wordsSummary(), "3 terms · 0 snippets");

    // The same file again: nothing new. Bad files leave the list as it is.
    room = openRoom(QStringLiteral("words"));
    importFile(path);
    EXPECT_TRUE(visibleLabel(QStringLiteral("No new terms in that file.")));
    // One byte over kImportFileByteLimit, which the message puts at 1 MB.
    QByteArray huge(kImportFileByteLimit + 1, 'a');
    writeFile(dir.filePath("huge.txt"), huge);
    // The explicit length 10 keeps the zero bytes; without it the array would end at the first
    // one.
    writeFile(dir.filePath("binary.txt"), QByteArray("PK\x03\x04\0\0word", 10));
    // A lone high byte is not valid UTF-8, and is refused like binary data.
    writeFile(dir.filePath("latin1.txt"), "caf\xE9\n");
    const struct {
        const char *file;
        const char *message;
    } refused[] = {
        {"missing.txt", "Couldn't read that file. Your dictionary is unchanged."},
        {"huge.txt", "That file is larger than 1 MB, too large for a word list. Your dictionary is unchanged."},
        {"binary.txt", "That file isn't plain text. Your dictionary is unchanged."},
        {"latin1.txt", "That file isn't plain text. Your dictionary is unchanged."},
    };
    // Each refused file must show its message and leave the three stored terms as they were.
    for (const auto &c : refused) {
        importFile(dir.filePath(QString::fromLatin1(c.file)));
        EXPECT_TRUE(visibleLabel(QString::fromUtf8(c.message))) << c.file;
        EXPECT_EQ(loadTerms(local), (QStringList{"Beta", "Alpha", "Gamma ray"})) << c.file;
    }

    // A cancelled dialog does nothing at all.
    QSignalSpy done(dictionary(), &DictionaryEditor::fileDone);
    // An empty path stands for a cancelled dialog; no fileDone may follow the click.
    dictionary()->chooseImportFile = [] { return QString(); };
    button(QStringLiteral("Import"))->click();
    EXPECT_EQ(done.count(), 0);
}

TEST_F(WordsRoomTest, ExportsTheTermsAndImportsThemBackTheSame)
{
    openWords();
    // The en dash in the third term checks that non-ASCII text round-trips through the file as
    // UTF-8.
    for (const char *term : {"Kubernetes", "Dr. Ilana Shapiro", "Tel Aviv–Yafo"})
        addTerm(QString::fromUtf8(term), QStringLiteral("Other"));
    QTemporaryDir dir;
    const QString path = dir.filePath("export.txt");
    QString suggested;
    exportFile(path, &suggested);
    EXPECT_TRUE(suggested.endsWith(QStringLiteral("/orvik-dictionary.txt"))) << suggested.toStdString();
    // One term per line in list order, with no newline after the last.
    EXPECT_EQ(readFile(path), QString::fromUtf8("Kubernetes\nDr. Ilana Shapiro\nTel Aviv–Yafo").toUtf8());
    EXPECT_TRUE(visibleLabel(QStringLiteral("Dictionary saved to %1.").arg(QDir::toNativeSeparators(path))));

    // Clear the list by hand, then bring it back from the file.
    const QStringList before = loadTerms(local);
    // Each remove button is named "Remove " followed by the term.
    for (const QString &term : before)
        button(QStringLiteral("Remove ") + term)->click();
    EXPECT_TRUE(loadTerms(local).isEmpty());
    // Export turns off again once the list is empty.
    EXPECT_FALSE(button(QStringLiteral("Export"))->isEnabled());
    importFile(path);
    // The import restores the same terms in the same order.
    EXPECT_EQ(loadTerms(local), before);

    // A folder that does not exist cannot take the file.
    exportFile(dir.filePath("gone/export.txt"));
    EXPECT_TRUE(
        visibleLabel(QStringLiteral("Couldn't save the dictionary there. Choose another folder and try again.")));
}

TEST_F(WordsRoomTest, AddsAndRemovesSnippetsWithTheirRules)
{
    openWords();
    // Only the two successful adds below should emit; refused attempts emit nothing.
    QSignalSpy told(controller.get(), &SettingsHost::changed);
    auto *trigger = find<QLineEdit>(room, QStringLiteral("When I say"));
    auto *expansion = find<QPlainTextEdit>(room, QStringLiteral("Type this"));
    QPushButton *add = button(QStringLiteral("Add snippet"));
    ASSERT_TRUE(trigger && expansion && add);
    EXPECT_EQ(trigger->placeholderText(), "my email");
    EXPECT_TRUE(visibleLabel(QStringLiteral("No snippets yet. Add one above to start saving keystrokes.")));
    EXPECT_FALSE(add->isEnabled());

    const auto fill = [&](const QString &say, const QString &type) {
        trigger->setText(say);
        expansion->setPlainText(type);
    };
    // Each field's limit, and blanks: Add stays off and says why, and the
    // text stays in its field.
    const struct {
        int triggerLength, expansionLength;
        const char *message;  // empty: no message
    } limits[] = {
        {0, 10, ""},
        {5, 0, ""},
        {3, 3, ""},  // blanks only
        {81, 10, "A phrase can be at most 80 characters — this one has 81."},
        {8, 501, "The text can be at most 500 characters — this one has 501."},
    };
    for (const auto &c : limits) {
        const QChar letter = c.triggerLength == 3 ? QLatin1Char(' ') : QLatin1Char('a');
        fill(QString(c.triggerLength, letter),
             QString(c.expansionLength, c.triggerLength == 3 ? letter : QLatin1Char('b')));
        // A disabled button ignores the click; the checks then show nothing was stored and the
        // text stayed.
        add->click();
        EXPECT_FALSE(add->isEnabled()) << c.triggerLength << "/" << c.expansionLength;
        EXPECT_EQ(trigger->text().size(), c.triggerLength);
        // An empty message means no message is expected, and none is checked for.
        if (*c.message) {
            EXPECT_TRUE(visibleLabel(QString::fromUtf8(c.message))) << c.message;
        }
        EXPECT_TRUE(snippets()->snippets().isEmpty());
    }

    // The trigger's spaces are trimmed when stored, as the saved snippets show.
    fill(QStringLiteral(" my email "), QStringLiteral("ada@example.com"));
    add->click();
    fill(QStringLiteral("sign off"), QStringLiteral("Best,\nAda"));
    expansion->setFocus();
    // Ctrl+Return adds the snippet, and the line break already in the text is kept.
    QTest::keyClick(expansion, Qt::Key_Return, Qt::ControlModifier);  // adds instead of a new line
    EXPECT_EQ(loadSnippets(local), (QList<TextSnippet>{{"my email", "ada@example.com"}, {"sign off", "Best,\nAda"}}));
    EXPECT_EQ(trigger->text(), "");
    EXPECT_EQ(expansion->toPlainText(), "");
    EXPECT_EQ(told.count(), 2);

    // A trigger taken in another case is refused, and both fields are kept.
    fill(QStringLiteral("MY EMAIL"), QStringLiteral("other@example.com"));
    // Triggers are compared ignoring case, so this duplicate is refused and both fields keep their
    // text.
    add->click();
    EXPECT_TRUE(
        visibleLabel(QStringLiteral("You already have a snippet for “MY EMAIL”. Remove it first to change its text.")));
    EXPECT_EQ(trigger->text(), "MY EMAIL");
    EXPECT_EQ(expansion->toPlainText(), "other@example.com");
    EXPECT_EQ(loadSnippets(local).size(), 2);

    QPushButton *remove = button(QStringLiteral("Remove snippet my email"));
    ASSERT_TRUE(remove);
    // The accessible name includes "snippet" while the tooltip does not.
    EXPECT_EQ(remove->toolTip(), "Remove my email");
    remove->click();
    EXPECT_EQ(loadSnippets(local), (QList<TextSnippet>{{"sign off", "Best,\nAda"}}));
    EXPECT_EQ(wordsSummary(), "0 terms · 1 snippets");
}

TEST_F(WordsRoomTest, AHundredSnippetsAreTheMost)
{
    QList<TextSnippet> hundred;
    // The message below puts kSnippetCountLimit at 100; they are stored before the room opens.
    for (int i = 0; i < kSnippetCountLimit; ++i)
        hundred.append({QStringLiteral("say %1").arg(i), QStringLiteral("text %1").arg(i)});
    saveSnippets(local, hundred);
    openWords();
    find<QLineEdit>(room, QStringLiteral("When I say"))->setText(QStringLiteral("one more"));
    find<QPlainTextEdit>(room, QStringLiteral("Type this"))->setPlainText(QStringLiteral("text"));
    // Both fields are valid, so only the count keeps Add off.
    EXPECT_FALSE(button(QStringLiteral("Add snippet"))->isEnabled());
    EXPECT_TRUE(
        visibleLabel(QStringLiteral("You have 100 snippets, the most Orvik keeps. Remove one to add another.")));
    button(QStringLiteral("Remove snippet say 0"))->click();
    EXPECT_TRUE(button(QStringLiteral("Add snippet"))->isEnabled());
}

TEST_F(WordsRoomTest, ARecordingLocksEditingButNotExportOrFilter)
{
    saveTerms(local, {"Orvik"});
    saveSnippets(local, {{"my email", "ada@example.com"}});
    start();
    // The wrapper forwards to the real controller, so the room reads the saved term and snippet,
    // while recordingActive comes from the test.
    orvik::test::RecordingHost host(*controller);
    // The room is built on the wrapper directly, not through the screen, and owned here; host is
    // declared first, so it is destroyed after the room.
    std::unique_ptr<QWidget> words(makeWordsRoom(host, nullptr));
    room = words.get();
    // Text in the field would enable Add, so Add being off below is due to the recording alone.
    termField()->setText(QStringLiteral("Kubernetes"));
    QTemporaryDir dir;
    const auto enabled = [&](const char *name) { return find<QWidget>(room, QString::fromUtf8(name))->isEnabled(); };
    const char *locked[] = {"Add", "Import", "Remove Orvik", "When I say", "Type this", "Remove snippet my email"};
    const char *open[] = {"Export", "Filter dictionary words", "New term"};

    // setRecording emits changed, which is what the room reacts to.
    host.setRecording(true);
    for (const char *name : locked)
        EXPECT_FALSE(enabled(name)) << name;
    for (const char *name : open)
        EXPECT_TRUE(enabled(name)) << name;
    // Export still runs during a recording and writes the single stored term.
    dictionary()->chooseExportFile = [&](const QString &) { return dir.filePath("during.txt"); };
    runFile(button(QStringLiteral("Export")));
    EXPECT_EQ(readFile(dir.filePath("during.txt")), "Orvik");

    // Ending the recording re-enables every locked control.
    host.setRecording(false);
    for (const char *name : locked)
        EXPECT_TRUE(enabled(name)) << name;
}

TEST_F(WordsRoomTest, FitsTheNarrowestWidthAndReadsRightToLeftInHebrew)
{
    // The longest allowed term and trigger and a long expansion push each row to its widest.
    saveTerms(local, {QString(kDictionaryTermLimit, QLatin1Char('W'))});
    saveSnippets(local, {{QString(kSnippetTriggerLimit, QLatin1Char('T')), QString(400, QLatin1Char('E'))}});
    openWords([](DesktopSettings &s) { s.uiLanguage = QStringLiteral("he"); });
    EXPECT_EQ(room->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(find<QLineEdit>(room, QStringLiteral("מונח חדש")));
    EXPECT_TRUE(find<QPushButton>(room, QStringLiteral("הוספת קטע טקסט")));
    EXPECT_TRUE(button(QString::fromUtf8("אחר"))->isChecked());  // the chip of "Other"
    // 340 is the narrowest window width the screenshot test uses.
    EXPECT_LE(room->minimumSizeHint().width(), 340);
}

}  // namespace
