/*
 * Shows one receipt per dictation drawn from privacyReceipts over the host's loaded History, with
 * a note, an empty-state line and a button that copies the privacy report and shows whether that
 * worked. History and settings changes call render(), which rebuilds the rows only when the
 * receipts or the history switch differ from what is shown. A language change calls retranslate(),
 * which rewrites every text, sets the layout direction and forces a rebuild. The status line keeps
 * a text key rather than text, so it can be translated again later.
 */
#include "ui/features/settings_screens/privacy_receipts_panel.h"

#include "ui/core/widgets/view_style.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// A piece of a receipt. Its text may be in another script than the
// interface (a language code, a date in Hebrew), so it keeps to the
// interface's leading side instead of the side its own script reads from.
QLabel *receiptLabel(const QString &objectName, const QString &text, Qt::LayoutDirection direction, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // The side comes from the interface's direction, and AlignAbsolute stops Qt from mirroring it
    // a second time in a right-to-left widget. For a Hebrew interface this gives AlignRight, and
    // the text sits on the right whatever script it is in.
    const Qt::Alignment side = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    label->setAlignment(side | Qt::AlignAbsolute | Qt::AlignVCenter);
    return label;
}

// One receipt: the time, the language and the word count on a line (laid
// out in the interface's direction), and beneath them whether the service
// still keeps the dictation.
QWidget *makeReceiptRow(const PrivacyReceipt &receipt, const QString &words, const QString &retention,
                        Qt::LayoutDirection direction, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("privacyReceipt"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto *line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(receiptLabel(QStringLiteral("receiptTime"), receipt.time, direction, row));
    QLabel *language = receiptLabel(QStringLiteral("receiptLanguage"), receipt.language, direction, row);
    QFont bold = language->font();
    bold.setBold(true);
    language->setFont(bold);
    line->addWidget(language);
    QLabel *count = receiptLabel(QStringLiteral("receiptWords"), words, direction, row);
    setStyleProperty(count, "subdued", true);
    line->addWidget(count);
    line->addStretch();
    column->addLayout(line);

    QLabel *kept = receiptLabel(QStringLiteral("receiptRetention"), retention, direction, row);
    kept->setWordWrap(true);
    setStyleProperty(kept, "subdued", true);
    column->addWidget(kept);

    // Assistive tools get the whole receipt as one name, its four parts joined by ", " in the
    // order shown: time, language, word count, retention.
    row->setAccessibleName(QStringList{receipt.time, receipt.language, words, retention}.join(QStringLiteral(", ")));
    return row;
}

}  // namespace

PrivacyReceiptsPanel::PrivacyReceiptsPanel(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
{
    setObjectName(QStringLiteral("privacyReceiptsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The heading and note start empty; retranslate() at the end of the constructor fills in every
    // text.
    title_ = addHeading(column, QString());
    note_ = addHint(column, QString());
    note_->setObjectName(QStringLiteral("privacyAudioNote"));

    empty_ = new QLabel(this);
    empty_->setObjectName(QStringLiteral("privacyReceiptsEmpty"));
    empty_->setWordWrap(true);
    column->addWidget(empty_);

    timeline_ = new QWidget(this);
    timeline_->setObjectName(QStringLiteral("privacyReceiptsTimeline"));
    rows_ = new QVBoxLayout(timeline_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(10);
    column->addWidget(timeline_);

    copy_ = new QPushButton(this);
    copy_->setObjectName(QStringLiteral("copyPrivacyReport"));
    column->addWidget(copy_, 0, Qt::AlignLeading);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("privacyReportStatus"));
    status_->setWordWrap(true);
    setStyleProperty(status_, "subdued", true);
    status_->setVisible(false);
    column->addWidget(status_);

    connect(copy_, &QPushButton::clicked, this, &PrivacyReceiptsPanel::copyReport);
    connect(&host_.history(), &HistoryList::changed, this, [this] { render(); });
    connect(&host_, &SettingsHost::changed, this, [this] { render(); });
    connect(&host_, &SettingsHost::languageChanged, this, &PrivacyReceiptsPanel::retranslate);
    // This also runs the first render, forced. shown_ starts empty and shownSaved_ false, so an
    // unforced render with no History and the switch off would return early and leave both the
    // empty line and the timeline showing.
    retranslate();
}

void PrivacyReceiptsPanel::retranslate()
{
    const i18n::Translator &texts = host_.texts();
    setLayoutDirection(texts.layoutDirection());
    const QString title = texts.t(QStringLiteral("privacy.receipts.title"));
    setAccessibleName(title);
    title_->setText(title);
    note_->setText(texts.t(QStringLiteral("privacy.receipts.audio_note")));
    empty_->setText(texts.t(QStringLiteral("privacy.receipts.empty")));
    const QString copy = texts.t(QStringLiteral("privacy.receipts.copy_report"));
    copy_->setText(copy);
    copy_->setAccessibleName(copy);
    // A copy result already on screen is shown again from its key, now in the new language.
    showStatus();
    // Forced because the word counts and the retention text change with the language even when the
    // receipts do not.
    render(true);
}

void PrivacyReceiptsPanel::render(bool force)
{
    // The host announces every change of the window (a second of a
    // recording among them); the receipts are built again only when what
    // they show changed.
    // Times read in this computer's locale, or in Hebrew or Russian when the
    // interface speaks them.
    const QString language = host_.texts().locale();
    QList<PrivacyReceipt> receipts =
        privacyReceipts(host_.history().items(), language == QLatin1StringView("en") ? QLocale() : QLocale(language));
    const bool saved = host_.settings().storeHistory;
    if (!force && receipts == shown_ && saved == shownSaved_)
        return;
    shown_ = std::move(receipts);
    shownSaved_ = saved;

    const i18n::Translator &texts = host_.texts();
    const Qt::LayoutDirection direction = texts.layoutDirection();
    // Every row shares one retention line. With history kept, it is the saved text with {days}
    // replaced by kHistoryRetentionDays. With history off, it is the deleted text.
    const QString retention = saved
                                  ? i18n::fillTemplate(texts.t(QStringLiteral("privacy.receipts.saved")),
                                                       QStringLiteral("{days}"), QString::number(kHistoryRetentionDays))
                                  : texts.t(QStringLiteral("privacy.receipts.deleted"));
    // The old rows are deleted before the new ones are added, so the layout holds exactly one row
    // per receipt in shown_.
    clearRows(rows_);
    for (const PrivacyReceipt &receipt : shown_) {
        const QString words = texts.plural(QStringLiteral("privacy.receipts.words"), receipt.words);
        rows_->addWidget(makeReceiptRow(receipt, words, retention, direction, timeline_));
    }
    empty_->setVisible(shown_.isEmpty());
    timeline_->setVisible(!shown_.isEmpty());
}

void PrivacyReceiptsPanel::copyReport()
{
    HistoryList &history = host_.history();
    // The report is built from counts, not contents: how many items are loaded, whether older ones
    // remain unloaded, and the switch, together with today's date.
    const PrivacyReportFacts facts{
        .loaded = history.items().size(),
        .hasOlder = history.hasOlder(),
        .storeHistory = host_.settings().storeHistory,
    };
    const bool copied = host_.copyText(privacyReport(facts, QDate::currentDate()));
    // The key stays until the next copy, so showStatus() can translate it again after a language
    // change.
    statusKey_ =
        copied ? QStringLiteral("privacy.receipts.report_copied") : QStringLiteral("privacy.receipts.report_failed");
    showStatus();
}

void PrivacyReceiptsPanel::showStatus()
{
    // An empty key means no copy has been made yet, so the line stays blank and hidden.
    status_->setText(statusKey_.isEmpty() ? QString() : host_.texts().t(statusKey_));
    status_->setVisible(!statusKey_.isEmpty());
}

}  // namespace orvik::ui
