/*
 * Builds the Telegram settings panel and redraws it from TelegramLink. The constructor creates
 * every widget once: a heading with a tag, an about line, a progress line, the link button, and
 * one box each for the code, the link and the failure. It connects the buttons to TelegramLink,
 * the link's changed signal and language changes to render(), and the account's signals to
 * followSession(). render() sets every text and every visibility on each call, so a language
 * change or any state change redraws the panel completely. A status check runs when the panel is
 * shown, and after a session change only while it is visible.
 */
#include "ui/features/inbox/telegram_panel.h"

#include "ui/core/base/build_config.h"
#include "ui/core/widgets/alert_label.h"
#include "ui/core/widgets/view_style.h"
#include "ui/features/inbox/telegram_texts.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// Word-wrapped and aligned to the leading edge, so the label follows the panel's layout direction.
QLabel *label(const QString &objectName, QWidget *parent)
{
    auto *text = new QLabel(parent);
    text->setObjectName(objectName);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    return text;
}

// A column of the panel shown in one state only.
QWidget *stateBox(const QString &objectName, QWidget *parent, QVBoxLayout *&column)
{
    auto *box = new QWidget(parent);
    box->setObjectName(objectName);
    column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return box;
}

QPushButton *button(const QString &objectName, QWidget *parent)
{
    auto *push = new QPushButton(parent);
    push->setObjectName(objectName);
    return push;
}

void setButtonText(QPushButton *button, const QString &text, const QString &accessibleName = QString())
{
    button->setText(text);
    // With no separate name, the visible text is used. The copy button passes a fixed name while
    // its text switches between copy and copied.
    button->setAccessibleName(accessibleName.isEmpty() ? text : accessibleName);
}

// A text whose "{bot}" is the bot's handle as a link to it in Telegram; its
// accessible name is the plain text.
void setBotText(QLabel *label, const QString &templateText)
{
    const QString bot = telegramBot();
    // Only the first "{bot}" becomes a link. Each part is escaped on its own, so markup in a
    // translation shows as text, and at + 5 skips the five characters of "{bot}". A text without
    // the placeholder is shown escaped as a whole.
    const qsizetype at = templateText.indexOf(QLatin1StringView("{bot}"));
    QString html = templateText.toHtmlEscaped();
    if (at >= 0) {
        html = templateText.left(at).toHtmlEscaped() +
               QStringLiteral("<a href=\"%1\">%2</a>").arg(telegramBotUrl().toHtmlEscaped(), bot.toHtmlEscaped()) +
               templateText.mid(at + 5).toHtmlEscaped();
    }
    label->setText(html);
    QString plain = templateText;
    // The accessible name replaces every "{bot}" with the plain handle; replace() changes plain in
    // place.
    label->setAccessibleName(plain.replace(QLatin1StringView("{bot}"), bot));
}

}  // namespace

TelegramPanel::TelegramPanel(SettingsHost &host, QWidget *parent, IntervalTimerFactory timers)
    : QWidget(parent), host_(host), link_(new TelegramLink(host.network(), std::move(timers), this))
{
    setObjectName(QStringLiteral("telegramPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // Created with no text; render() fills it, so a language change reaches it too.
    title_ = addHeading(top, QString());
    title_->setObjectName(QStringLiteral("telegramTitle"));
    tag_ = new QLabel(this);
    tag_->setObjectName(QStringLiteral("telegramTag"));
    // The second rule applies while the tag's accent property is true, which render() sets only in
    // Linked.
    tag_->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid palette(mid); border-radius: 8px; padding: 1px 8px; }"
                       " QLabel[accent=\"true\"] { background: palette(highlight);"
                       " color: palette(highlighted-text); border-color: palette(highlight); }"));
    top->addWidget(tag_);
    top->addStretch(1);
    column->addLayout(top);

    about_ = label(QStringLiteral("telegramAbout"), this);
    // Rich text so that setBotText's link is drawn, and opening it goes to the system browser.
    about_->setTextFormat(Qt::RichText);
    about_->setOpenExternalLinks(true);
    setStyleProperty(about_, "subdued", true);
    column->addWidget(about_);

    progress_ = label(QStringLiteral("telegramProgress"), this);
    column->addWidget(progress_);

    linkButton_ = button(QStringLiteral("telegramLink"), this);
    setStyleProperty(linkButton_, "primary", true);
    column->addWidget(linkButton_, 0, Qt::AlignLeading);

    QVBoxLayout *code = nullptr;
    codeBox_ = stateBox(QStringLiteral("telegramCodeBox"), this, code);
    instruction_ = label(QStringLiteral("telegramInstruction"), codeBox_);
    instruction_->setTextFormat(Qt::RichText);
    instruction_->setOpenExternalLinks(true);
    code->addWidget(instruction_);
    auto *commandRow = new QHBoxLayout;
    command_ = new QLabel(codeBox_);
    command_->setObjectName(QStringLiteral("telegramCommand"));
    // Plain text, so a code from the service is never read as markup.
    command_->setTextFormat(Qt::PlainText);
    // Selectable and focusable, so the command can be copied by hand, also from the keyboard.
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    command_->setFocusPolicy(Qt::StrongFocus);
    command_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A command reads left to right in any interface language.
    command_->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute makes AlignLeft mean the left side even when the panel is laid out right to
    // left.
    command_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    command_->setStyleSheet(QStringLiteral("QLabel { background: palette(alternate-base);"
                                           " border: 1px solid palette(mid); border-radius: 4px; padding: 6px 8px; }"));
    commandRow->addWidget(command_, 1);
    copy_ = button(QStringLiteral("telegramCopy"), codeBox_);
    commandRow->addWidget(copy_);
    code->addLayout(commandRow);
    expires_ = label(QStringLiteral("telegramExpires"), codeBox_);
    setStyleProperty(expires_, "subdued", true);
    code->addWidget(expires_);
    column->addWidget(codeBox_);

    QVBoxLayout *linked = nullptr;
    linkedBox_ = stateBox(QStringLiteral("telegramLinkedBox"), this, linked);
    linkedAs_ = label(QStringLiteral("telegramLinkedAs"), linkedBox_);
    QFont bold = linkedAs_->font();
    bold.setBold(true);
    linkedAs_->setFont(bold);
    linked->addWidget(linkedAs_);
    forward_ = label(QStringLiteral("telegramForward"), linkedBox_);
    linked->addWidget(forward_);
    linkedAt_ = label(QStringLiteral("telegramLinkedAt"), linkedBox_);
    setStyleProperty(linkedAt_, "subdued", true);
    linked->addWidget(linkedAt_);
    lastUsed_ = label(QStringLiteral("telegramLastUsed"), linkedBox_);
    setStyleProperty(lastUsed_, "subdued", true);
    linked->addWidget(lastUsed_);
    unlink_ = button(QStringLiteral("telegramUnlink"), linkedBox_);
    linked->addWidget(unlink_, 0, Qt::AlignLeading);
    column->addWidget(linkedBox_);

    QVBoxLayout *failed = nullptr;
    errorBox_ = stateBox(QStringLiteral("telegramErrorBox"), this, failed);
    error_ = makeMessageLabel(QStringLiteral("telegramError"), MessageTone::Failure, errorBox_);
    failed->addWidget(error_);
    retry_ = button(QStringLiteral("telegramRetry"), errorBox_);
    failed->addWidget(retry_, 0, Qt::AlignLeading);
    column->addWidget(errorBox_);

    connect(linkButton_, &QPushButton::clicked, link_, &TelegramLink::link);
    connect(unlink_, &QPushButton::clicked, link_, &TelegramLink::unlink);
    connect(retry_, &QPushButton::clicked, link_, &TelegramLink::retry);
    connect(copy_, &QPushButton::clicked, this, &TelegramPanel::copyCommand);
    connect(link_, &TelegramLink::changed, this, &TelegramPanel::render);
    AccountSession &account = host_.account();
    // All three account signals lead to the same slot; setSession() returns false when nothing
    // changed, so repeated signals do not restart anything.
    connect(&account, &AccountSession::sessionTokenChanged, this, &TelegramPanel::followSession);
    connect(&account, &AccountSession::backendUrlChanged, this, &TelegramPanel::followSession);
    connect(&account, &AccountSession::changed, this, &TelegramPanel::followSession);
    connect(&host_, &SettingsHost::languageChanged, this, &TelegramPanel::render);
    // The session is set before the first render so that signedIn() is right from the start. The
    // first check waits for showEvent.
    link_->setSession(account.backendUrl(), account.sessionToken());
    render();
}

void TelegramPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window coming back from the task bar is no reason to ask again.
    if (!event->spontaneous())
        link_->check();
}

void TelegramPanel::followSession()
{
    const AccountSession &account = host_.account();
    // While hidden, a new session waits in Loading until the next show calls check().
    if (link_->setSession(account.backendUrl(), account.sessionToken()) && isVisible())
        link_->check();
}

void TelegramPanel::copyCommand()
{
    // The result of the copy is kept, and the button reads "copied" until the state changes.
    copied_ = host_.copyText(command_->text());
    render();
}

void TelegramPanel::render()
{
    const i18n::Translator &texts = host_.texts();
    const auto t = [&texts](const char *key) { return texts.t(QString::fromLatin1(key)); };
    const TelegramLinkState state = link_->state();
    // Cleared on any change of state, so a freshly shown code offers "copy" again.
    if (state != shownState_)
        copied_ = false;
    // True only on the redraw that first enters Error, not on later redraws in that state.
    const bool failedNow = state == TelegramLinkState::Error && shownState_ != TelegramLinkState::Error;
    shownState_ = state;
    const bool signedIn = link_->signedIn();
    const QLocale locale(texts.locale());

    setLayoutDirection(texts.layoutDirection());
    setAccessibleName(t("telegram.section"));
    title_->setText(t("settings.capability.telegram"));

    // Whether the account is linked, once that is known.
    const char *tagKey = !signedIn                            ? "telegram.tag.sign_in"
                         : state == TelegramLinkState::Linked ? "telegram.tag.linked"
                         : state == TelegramLinkState::Loading || state == TelegramLinkState::Error
                             ? nullptr
                             : "telegram.tag.not_linked";
    tag_->setVisible(tagKey != nullptr);
    if (tagKey)
        tag_->setText(t(tagKey));
    setStyleProperty(tag_, "accent", state == TelegramLinkState::Linked);
    setBotText(about_, t(signedIn ? "telegram.about" : "telegram.about.signed_out"));

    const bool busyText = state == TelegramLinkState::Loading || state == TelegramLinkState::Minting;
    progress_->setVisible(busyText);
    // The text is set even when hidden; only Minting uses the minting key.
    progress_->setText(t(state == TelegramLinkState::Minting ? "telegram.minting" : "telegram.loading"));

    linkButton_->setVisible(signedIn && state == TelegramLinkState::Unlinked);
    setButtonText(linkButton_, t("telegram.link"));

    codeBox_->setVisible(state == TelegramLinkState::CodeVisible);
    setBotText(instruction_, t("telegram.code.instruction"));
    // Set on every redraw, even while the box is hidden; code() keeps the last code the service
    // gave.
    command_->setText(QStringLiteral("/link ") + link_->code().code);
    command_->setAccessibleName(t("telegram.code.command"));
    setButtonText(copy_, t(copied_ ? "telegram.code.copied" : "telegram.code.copy"), t("telegram.code.copy_name"));
    // The plural form is chosen by the minutes the service gave, or 10 by default.
    expires_->setText(texts.plural(QStringLiteral("telegram.code.expires"), link_->code().ttlMinutes));

    const TelegramLinkStatus &status = link_->status();
    linkedBox_->setVisible(state == TelegramLinkState::Linked);
    linkedAs_->setText(
        status.username ? i18n::fillTemplate(t("telegram.linked.as_user"), QStringLiteral("{user}"), *status.username)
                        : t("telegram.linked.plain"));
    forward_->setText(t("telegram.linked.forward"));
    linkedAt_->setText(
        i18n::fillTemplate(t("telegram.linked.at"), QStringLiteral("{time}"), telegramTime(status.linkedAt, locale)));
    // The last-used row is hidden when the service sent no such time.
    lastUsed_->setVisible(status.lastUsedAt.has_value());
    lastUsed_->setText(status.lastUsedAt ? i18n::fillTemplate(t("telegram.linked.last_used"), QStringLiteral("{time}"),
                                                              telegramTime(*status.lastUsedAt, locale))
                                         : QString());
    // Disabled only while an unlink is under way; busy_ is cleared by the next state change.
    unlink_->setEnabled(!link_->busy());
    setButtonText(unlink_, t("telegram.unlink"));

    errorBox_->setVisible(state == TelegramLinkState::Error);
    const char *errorKey = nullptr;
    switch (link_->failure()) {
    case TelegramLinkFailure::LoadStatus: errorKey = "telegram.error.status"; break;
    case TelegramLinkFailure::GenerateCode: errorKey = "telegram.error.code"; break;
    case TelegramLinkFailure::Unlink: errorKey = "telegram.error.unlink"; break;
    case TelegramLinkFailure::None: break;
    }
    const QString error = errorKey ? asOneSentence(t(errorKey)) : QString();
    // Announced when the failure comes, not on every redraw.
    if (failedNow || error != error_->text())
        setMessage(error_, error);
    setButtonText(retry_, t("telegram.retry"));
}

}  // namespace orvik::ui
