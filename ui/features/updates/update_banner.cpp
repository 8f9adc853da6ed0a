/*
 * Shows the update banner over UpdateState and an UpdateInstaller it creates on demand. The
 * constructor builds the message row, the link row, the status line and the action row, then wires
 * them up. Every change of the state, the translator or the installer's phase goes through render.
 * render rewrites each text and picks the visible widgets from the current InstallPhase. The
 * banner hides itself whenever the state offers no version.
 */
#include "ui/features/updates/update_banner.h"

#include "ui/core/base/build_config.h"
#include "ui/core/widgets/view_style.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// The banner stands apart from the card below it: a tinted panel in the
// card's colours, its own style so that it looks the same over every view.
const char kBannerStyle[] = R"(
QFrame#updateBanner { background: #E6F1F6; border: 1px solid #B9D7E5; border-radius: 10px; }
QFrame#updateBanner QLabel { background: transparent; color: #1B2430; }
QLabel#updateMessage { font-weight: 600; }
QLabel#updateVersionTag {
    background: #FFFFFF; color: #286A89; border: 1px solid #B9D7E5; border-radius: 8px; padding: 0px 6px;
    font-size: 9pt;
}
QLabel#updateStatus[tone="error"] { color: #B3261E; }
QLabel#updateStatus[tone="done"] { color: #1B6B3A; font-weight: 600; }
QFrame#updateBanner QPushButton {
    background: #FFFFFF; color: #1B2430; border: 1px solid #D3D9E0; border-radius: 7px; padding: 4px 12px;
}
QFrame#updateBanner QPushButton:focus { border: 2px solid #307DA1; padding: 3px 11px; }
QFrame#updateBanner QPushButton#updateInstall, QFrame#updateBanner QPushButton#updateRestart {
    background: #307DA1; color: #FFFFFF; border-color: #307DA1;
}
QFrame#updateBanner QPushButton#updateInstall:hover, QFrame#updateBanner QPushButton#updateRestart:hover {
    background: #286A89;
}
QFrame#updateBanner QPushButton#updateInstall:focus, QFrame#updateBanner QPushButton#updateRestart:focus {
    border: 2px solid #1B4F66;
}
QFrame#updateBanner QPushButton[link="true"] {
    background: transparent; border: none; color: #307DA1; padding: 1px 2px; text-decoration: underline;
}
QFrame#updateBanner QPushButton[link="true"]:focus { border: 1px dashed #307DA1; padding: 0px 1px; }
QFrame#updateBanner QPushButton#updateDismiss {
    background: transparent; border: none; color: #6B7785; font-size: 13pt; padding: 0px 6px;
}
QFrame#updateBanner QPushButton#updateDismiss:hover { color: #1B2430; }
QFrame#updateBanner QPushButton#updateDismiss:focus { border: 1px dashed #307DA1; padding: 0px 5px; }
QProgressBar#updateProgress {
    background: #FFFFFF; border: 1px solid #B9D7E5; border-radius: 6px; text-align: center; min-height: 18px;
}
QProgressBar#updateProgress::chunk { background: #7FB8D3; border-radius: 5px; }
)";

// Makes a flat button that the style sheet targets through its link property. render sets its text
// later.
QPushButton *linkButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("link", true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

UpdateBanner::UpdateBanner(UpdateState &state, bridge::Bridge *bridge, QWidget *parent)
    : QFrame(parent), state_(state), bridge_(bridge)
{
    setObjectName(QStringLiteral("updateBanner"));
    // The sheet is set on the banner itself, so its selectors reach only the banner and its
    // children.
    setStyleSheet(QString::fromLatin1(kBannerStyle));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 8);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("updateMessage"));
    message_->setWordWrap(true);
    tag_ = new QLabel(this);
    tag_->setObjectName(QStringLiteral("updateVersionTag"));
    // The cross carries no words, so render gives it a translated accessible name and tooltip.
    dismiss_ = new QPushButton(QStringLiteral("×"), this);
    dismiss_->setObjectName(QStringLiteral("updateDismiss"));
    dismiss_->setCursor(Qt::PointingHandCursor);
    top->addWidget(message_, 1);
    top->addWidget(tag_, 0, Qt::AlignTop);
    top->addWidget(dismiss_, 0, Qt::AlignTop);
    column->addLayout(top);

    auto *links = new QHBoxLayout;
    releaseNotes_ = linkButton(QStringLiteral("updateReleaseNotes"), this);
    viewRelease_ = linkButton(QStringLiteral("updateViewRelease"), this);
    links->addWidget(releaseNotes_);
    links->addWidget(viewRelease_);
    links->addStretch();
    column->addLayout(links);

    auto *actions = new QHBoxLayout;
    install_ = new QPushButton(this);
    install_->setObjectName(QStringLiteral("updateInstall"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("updateProgress"));
    progress_->setTextVisible(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("updateStatus"));
    status_->setWordWrap(true);
    restart_ = new QPushButton(this);
    restart_->setObjectName(QStringLiteral("updateRestart"));
    // The status sits on its own line above the actions row, with the full width to wrap in.
    column->addWidget(status_);
    actions->addWidget(progress_, 1);
    actions->addWidget(install_, 0, Qt::AlignTop);
    actions->addWidget(restart_, 0, Qt::AlignTop);
    // The trailing stretch keeps the buttons at the start of the row while the progress bar is
    // hidden.
    actions->addStretch();
    column->addLayout(actions);

    // The state records the dismissal and emits changed; render then hides the banner.
    connect(dismiss_, &QPushButton::clicked, &state_, &UpdateState::dismiss);
    connect(releaseNotes_, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(changelogUrl())); });
    // The version is read at click time, so the link follows the version the banner shows now.
    connect(viewRelease_, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl(releasePageUrl(state_.bannerVersion()))); });
    connect(install_, &QPushButton::clicked, this, &UpdateBanner::install);
    // This guard covers a press before any installer exists. The installer itself ignores restart
    // outside Ready.
    connect(restart_, &QPushButton::clicked, this, [this] {
        if (installer_)
            installer_->restart();
    });
    connect(&state_, &UpdateState::changed, this, &UpdateBanner::render);
    // One render up front, so the banner starts hidden or filled before the first change signal.
    render();
}

void UpdateBanner::setTranslator(const i18n::Translator &texts)
{
    texts_ = texts;
    render();
}

InstallPhase UpdateBanner::phase() const
{
    // Before the first install there is no installer, and a default InstallPhase is Idle.
    return installer_ ? installer_->phase() : InstallPhase{};
}

void UpdateBanner::install()
{
    // The installer is made once and then reused, so Retry after an error goes through the same
    // object and the same connection.
    if (!installer_) {
        installer_ = new UpdateInstaller(bridge_, this);
        // Each phase or percentage change redraws the banner and is passed on as the banner's own
        // phaseChanged.
        connect(installer_, &UpdateInstaller::phaseChanged, this, [this] {
            render();
            Q_EMIT phaseChanged();
        });
    }
    installer_->install();
}

QString UpdateBanner::t(const char *key) const
{
    return texts_.t(QString::fromLatin1(key));
}

QString UpdateBanner::fill(const char *key, const QString &placeholder, const QString &value) const
{
    return i18n::fillTemplate(t(key), placeholder,
                              texts_.layoutDirection() == Qt::RightToLeft ? i18n::isolated(value) : value);
}

void UpdateBanner::render()
{
    const QString version = state_.bannerVersion();
    // The banner hides when bannerVersion is empty: nothing is offered, or the offer was dismissed
    // this run or for good. The texts below are still refreshed.
    setVisible(!version.isEmpty());
    const QString versionPlaceholder = QStringLiteral("{version}");
    message_->setText(fill("update.banner.available", versionPlaceholder, version));
    tag_->setText(fill("update.banner.tag", versionPlaceholder, version));
    dismiss_->setAccessibleName(t("update.banner.dismiss"));
    dismiss_->setToolTip(dismiss_->accessibleName());
    releaseNotes_->setText(t("update.banner.release_notes"));
    releaseNotes_->setAccessibleName(releaseNotes_->text());
    viewRelease_->setText(t("update.banner.view_release"));
    viewRelease_->setAccessibleName(viewRelease_->text());
    restart_->setText(t("update.banner.restart"));
    restart_->setAccessibleName(restart_->text());

    const InstallPhase now = phase();
    using Kind = InstallPhase::Kind;
    // Install shows in Idle, and in Error where it reads Retry. Restart shows only in Ready.
    // During Installing and UpToDate neither button shows.
    install_->setVisible(now.kind == Kind::Idle || now.kind == Kind::Error);
    install_->setText(t(now.kind == Kind::Error ? "update.banner.retry" : "update.banner.install"));
    install_->setAccessibleName(install_->text());
    restart_->setVisible(now.kind == Kind::Ready);

    progress_->setVisible(now.kind == Kind::Installing);
    // A known percentage gives a determinate bar. For example, 42 fills the bar to 42 and puts
    // "42" in place of {percent}.
    if (now.percent) {
        progress_->setRange(0, 100);
        progress_->setValue(*now.percent);
        progress_->setFormat(
            fill("update.banner.progress", QStringLiteral("{percent}"), QString::number(*now.percent)));
        progress_->setAccessibleName(progress_->format());
    } else {
        progress_->setRange(0, 0);  // indeterminate
        progress_->setFormat(QString());
        // A busy bar has no format text, so screen readers get a fixed downloading name instead.
        progress_->setAccessibleName(t("update.banner.downloading_name"));
    }

    switch (now.kind) {
    case Kind::Ready: status_->setText(t("update.banner.installed")); break;
    case Kind::UpToDate: status_->setText(t("update.banner.up_to_date")); break;
    case Kind::Error: status_->setText(fill("update.banner.failed", QStringLiteral("{detail}"), now.detail)); break;
    // A busy bar draws no text in every style, so the words go beside it.
    case Kind::Installing: status_->setText(now.percent ? QString() : t("update.banner.downloading")); break;
    case Kind::Idle: status_->clear(); break;
    }
    // The label hides when its text is empty, as in Idle, or during Installing while a percentage
    // is shown.
    status_->setVisible(!status_->text().isEmpty());
    // The tone value selects the error or done rule in the style sheet. An empty tone matches
    // neither rule.
    setStyleProperty(status_, "tone",
                     now.kind == Kind::Error                                 ? QStringLiteral("error")
                     : now.kind == Kind::Ready || now.kind == Kind::UpToDate ? QStringLiteral("done")
                                                                             : QString());
    status_->setAccessibleName(status_->text());
}

}  // namespace orvik::ui
