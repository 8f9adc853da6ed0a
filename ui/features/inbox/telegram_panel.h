#pragma once
// The Telegram section of the Connected & advanced room: links the account
// to the bot with a one-time code the user sends it from the phone, shows
// the link once the bot confirmed it, and unlinks. The steps are
// TelegramLink's; this is how they look.

#include "ui/features/inbox/telegram_link.h"
#include "ui/features/settings_screens/settings_host.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvik::ui {

class TelegramPanel final : public QWidget {
    Q_OBJECT
public:
    explicit TelegramPanel(SettingsHost &host, QWidget *parent = nullptr,
                           IntervalTimerFactory timers = makeQtIntervalTimer);

    const TelegramLink &link() const { return *link_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Takes the account's base URL and token; asks again when they changed
    // while the panel shows.
    void followSession();
    void render();
    void copyCommand();

    SettingsHost &host_;
    TelegramLink *link_;
    QLabel *title_;
    QLabel *tag_;
    QLabel *about_;
    QLabel *progress_;
    QPushButton *linkButton_;
    QWidget *codeBox_;
    QLabel *instruction_;
    QLabel *command_;
    QPushButton *copy_;
    QLabel *expires_;
    QWidget *linkedBox_;
    QLabel *linkedAs_;
    QLabel *forward_;
    QLabel *linkedAt_;
    QLabel *lastUsed_;
    QPushButton *unlink_;
    QWidget *errorBox_;
    QLabel *error_;
    QPushButton *retry_;
    TelegramLinkState shownState_ = TelegramLinkState::Loading;
    bool copied_ = false;
};

}  // namespace orvik::ui
