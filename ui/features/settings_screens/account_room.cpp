/*
 * Builds the Account room as one widget holding two panes, signed-in and signed-out, and refresh
 * shows exactly one of them. Both panes are built once in the constructor. After that, refresh
 * rewrites the labels, visibility and enabled states from the AccountSession and the SettingsHost
 * whenever the host, the account or its usage changes. The device list is the only part that is
 * torn down and rebuilt, and only when its rows differ from the ones last shown. The buttons
 * forward to the session (retry the keychain save, sign out) or to the host (back to dictation),
 * and the dashboard button opens the web dashboard in the desktop browser.
 */
#include "ui/features/settings_screens/account_room.h"

#include "ui/core/account/account_texts.h"
#include "ui/core/account/account_usage.h"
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

// A word-wrapped, mouse-selectable label. The object name is set only when one is given, so
// unnamed labels keep Qt's empty default.
QLabel *makeLabel(QWidget *parent, const QString &objectName = QString())
{
    auto *label = new QLabel(parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// An address or a device name: one line on the leading side of the
// interface language whatever its script (a label otherwise aligns Latin
// text to the left in Hebrew), and never widening the room past its
// narrowest width.
QLabel *makeNameLabel(QWidget *parent, Qt::LayoutDirection direction, const QString &objectName = QString())
{
    QLabel *label = makeLabel(parent, objectName);
    label->setWordWrap(false);
    // An Ignored horizontal policy lets the layout shrink the label below its text width, so a
    // long name is cut off instead of widening the room.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const Qt::Alignment side = direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // AlignAbsolute makes Left and Right literal, so the side picked from the translator's
    // direction is not mirrored again by the widget's own layout direction.
    label->setAlignment(side | Qt::AlignAbsolute | Qt::AlignVCenter);
    return label;
}

// The accessible name is the button's text.
QPushButton *makeButton(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    return button;
}

class AccountRoom final : public QWidget {
public:
    // The panes are built before refresh runs, because refresh dereferences every child widget
    // that the build methods create.
    AccountRoom(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
    {
        setObjectName(QStringLiteral("accountRoom"));
        const i18n::Translator &texts = host_.texts();
        // The room's own margins, like every other room.
        auto *layout = new QVBoxLayout(this);

        // Each pane widget must exist before its build method runs, since that method parents its
        // layout and children to it.
        signedIn_ = new QWidget(this);
        buildSignedIn(texts);
        signedOut_ = new QWidget(this);
        buildSignedOut(texts);
        layout->addWidget(signedIn_);
        layout->addWidget(signedOut_);
        layout->addStretch();

        AccountSession &account = host_.account();
        // Three sources of change all lead to the same full refresh, so any one of them is enough
        // to bring the room up to date.
        connect(&host_, &SettingsHost::changed, this, [this] { refresh(); });
        connect(&account, &AccountSession::changed, this, [this] { refresh(); });
        connect(&account, &AccountSession::usageChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    void buildSignedIn(const i18n::Translator &texts)
    {
        auto *layout = new QVBoxLayout(signedIn_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);

        // Who: the initials beside the e-mail and the plan.
        auto *profile = new QHBoxLayout;
        avatar_ = new QLabel(signedIn_);
        avatar_->setObjectName(QStringLiteral("accountAvatar"));
        avatar_->setAccessibleName(texts.t(QStringLiteral("settings.account.avatar")));
        avatar_->setAlignment(Qt::AlignCenter);
        // A 40 by 40 label with a 20px border radius draws the initials inside a circle.
        avatar_->setFixedSize(40, 40);
        avatar_->setStyleSheet(QStringLiteral("QLabel { border-radius: 20px; font-weight: 600;"
                                              " background: palette(highlight); color: palette(highlighted-text); }"));
        auto *who = new QVBoxLayout;
        email_ = makeNameLabel(signedIn_, texts.layoutDirection(), QStringLiteral("accountEmail"));
        plan_ = makeLabel(signedIn_, QStringLiteral("planTag"));
        plan_->setWordWrap(false);
        // A tag; the paid plan stands out.
        plan_->setStyleSheet(QStringLiteral(
            "QLabel { border: 1px solid palette(mid); border-radius: 8px; padding: 1px 8px; }"
            " QLabel[accent=\"true\"] { background: palette(highlight); color: palette(highlighted-text);"
            " border-color: palette(highlight); }"));
        who->addWidget(email_);
        // AlignLeading keeps the tag as wide as its text instead of stretching it across the
        // column.
        who->addWidget(plan_, 0, Qt::AlignLeading);
        profile->addWidget(avatar_, 0, Qt::AlignTop);
        profile->addLayout(who, 1);
        layout->addLayout(profile);

        usageText_ = makeLabel(signedIn_, QStringLiteral("accountUsage"));
        usageBar_ = new QProgressBar(signedIn_);
        usageBar_->setObjectName(QStringLiteral("accountUsageBar"));
        usageBar_->setAccessibleName(texts.t(QStringLiteral("settings.account.usage_bar")));
        // The range 0 to 100 matches the barPercent value that refresh writes into the bar.
        usageBar_->setRange(0, 100);
        usageBar_->setTextVisible(false);
        // With its text hidden and a height of at most 8 pixels, the bar is a thin strip under the
        // usage line.
        usageBar_->setMaximumHeight(8);
        layout->addWidget(usageText_);
        layout->addWidget(usageBar_);

        auto *devicesTitle = makeLabel(signedIn_, QStringLiteral("sectionTitle"));
        devicesTitle->setText(texts.t(QStringLiteral("settings.capability.devices")));
        devices_ = new QWidget(signedIn_);
        devices_->setObjectName(QStringLiteral("accountDevices"));
        devices_->setAccessibleName(texts.t(QStringLiteral("settings.account.devices_list")));
        auto *devicesLayout = new QVBoxLayout(devices_);
        devicesLayout->setContentsMargins(0, 0, 0, 0);
        devicesLayout->setSpacing(6);
        layout->addWidget(devicesTitle);
        layout->addWidget(devices_);

        keychainWarning_ = makeLabel(signedIn_, QStringLiteral("warning"));
        retrySave_ = makeButton(signedIn_, QStringLiteral("retryKeychainSave"),
                                texts.t(QStringLiteral("settings.account.try_saving_again")));
        layout->addWidget(keychainWarning_);
        layout->addWidget(retrySave_, 0, Qt::AlignLeading);
        connect(retrySave_, &QPushButton::clicked, this, [this] { host_.account().retryKeychainSave(); });

        dashboard_ = makeButton(signedIn_, QStringLiteral("openWebDashboard"),
                                texts.t(QStringLiteral("settings.capability.web_dashboard")));
        signOut_ =
            makeButton(signedIn_, QStringLiteral("signOut"), texts.t(QStringLiteral("settings.capability.sign_out")));
        layout->addWidget(dashboard_, 0, Qt::AlignLeading);
        layout->addWidget(signOut_, 0, Qt::AlignLeading);
        connect(dashboard_, &QPushButton::clicked, this, [] { QDesktopServices::openUrl(QUrl(webDashboardUrl())); });
        connect(signOut_, &QPushButton::clicked, this, [this] { host_.account().signOut(); });
    }

    void buildSignedOut(const i18n::Translator &texts)
    {
        auto *layout = new QVBoxLayout(signedOut_);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *text = makeLabel(signedOut_, QStringLiteral("accountSignedOut"));
        text->setText(texts.t(QStringLiteral("settings.account.signed_out")));
        auto *back = makeButton(signedOut_, QStringLiteral("backToDictation"),
                                texts.t(QStringLiteral("settings.account.back_to_dictation")));
        layout->addWidget(text);
        layout->addWidget(back, 0, Qt::AlignLeading);
        connect(back, &QPushButton::clicked, this, [this] { host_.showDictation(); });
    }

    // When nobody is signed in, only the visibility of the panes changes; the signed-in widgets
    // keep their last content while they are hidden.
    void refresh()
    {
        const AccountSession &account = host_.account();
        const bool signedIn = account.signedIn();
        signedIn_->setVisible(signedIn);
        signedOut_->setVisible(!signedIn);
        if (!signedIn)
            return;
        const i18n::Translator &texts = host_.texts();
        // Assumes user() is non-null whenever signedIn() is true.
        const QString email = account.user()->user.email;
        avatar_->setText(accountInitials(email));
        email_->setText(email);
        // The tooltip carries the full address, since the label itself may be cut off.
        email_->setToolTip(email);

        const std::optional<AccountUsage> &usage = account.usage();
        const QString plan = usage ? planLabel(usage->plan) : QString();
        plan_->setText(plan);
        plan_->setVisible(!plan.isEmpty());
        // The accent property is true only for the plan "pro"; the tag's style sheet highlights it
        // through its [accent="true"] rule.
        setStyleProperty(plan_, "accent", usage && usage->plan == QLatin1StringView("pro"));

        // No usage text hides the line. The bar is shown only when a percent comes with the text;
        // for example, a barPercent of 40 sets the bar to 40 out of 100.
        const std::optional<UsageRoomText> usageText = usageRoomText(usage, account.usageLoading(), texts);
        usageText_->setText(usageText ? usageText->text : QString());
        usageText_->setVisible(usageText.has_value());
        usageBar_->setVisible(usageText && usageText->barPercent);
        if (usageText && usageText->barPercent)
            usageBar_->setValue(*usageText->barPercent);

        showDevices(account, texts);

        const bool busyOrRecording = account.busy() || host_.recordingActive();
        // When both failures are set, the save-failure message wins, and the warning is shown if
        // either one is set.
        if (account.keychainSaveFailed())
            keychainWarning_->setText(texts.t(QStringLiteral("settings.account.keychain_save_failed")));
        else if (account.keychainLoadFailed())
            keychainWarning_->setText(texts.t(QStringLiteral("settings.account.keychain_load_failed")));
        keychainWarning_->setVisible(account.keychainSaveFailed() || account.keychainLoadFailed());
        // Retrying is offered only for a failed save. It is disabled, like signing out, while the
        // account is busy or a recording runs.
        retrySave_->setVisible(account.keychainSaveFailed());
        retrySave_->setEnabled(!busyOrRecording);
        signOut_->setEnabled(!busyOrRecording);
    }

    // Rebuilt only when the list changed, so a usage update or a tick of
    // the recording clock leaves the rows (and any focus in them) alone.
    void showDevices(const AccountSession &account, const i18n::Translator &texts)
    {
        // Each row is a pair of a name and a detail line. If the account lists no devices, the
        // current device from user() is shown instead, so the list is never empty.
        QList<QPair<QString, QString>> rows;
        for (const DeviceRecord &device : account.devices())
            rows.append({device.name, deviceLine(device, texts)});
        if (rows.isEmpty())
            rows.append({account.user()->device.name, currentDeviceLine(*account.user(), texts)});
        // Equal rows mean nothing changed, so the existing rows and their focus are kept.
        if (rows == shownDevices_)
            return;
        shownDevices_ = rows;
        QLayout *layout = devices_->layout();
        // takeAt(0) empties the layout one item at a time; deleting item->widget() is harmless
        // when the item holds no widget.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto &[name, line] : rows) {
            auto *row = new QWidget(devices_);
            row->setObjectName(QStringLiteral("accountDevice"));
            // The screen reader hears the name and the detail line as one phrase, joined by ", ".
            row->setAccessibleName(name + QStringLiteral(", ") + line);
            auto *rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(0);
            auto *nameLabel = makeNameLabel(row, texts.layoutDirection());
            nameLabel->setToolTip(name);
            nameLabel->setText(name);
            auto *lineLabel = makeLabel(row, QStringLiteral("subdued"));
            lineLabel->setText(line);
            rowLayout->addWidget(nameLabel);
            rowLayout->addWidget(lineLabel);
            layout->addWidget(row);
        }
    }

    SettingsHost &host_;
    QWidget *signedIn_;
    QWidget *signedOut_;
    QLabel *avatar_ = nullptr;
    QLabel *email_ = nullptr;
    QLabel *plan_ = nullptr;
    QLabel *usageText_ = nullptr;
    QProgressBar *usageBar_ = nullptr;
    QWidget *devices_ = nullptr;
    QLabel *keychainWarning_ = nullptr;
    QPushButton *retrySave_ = nullptr;
    QPushButton *dashboard_ = nullptr;
    QPushButton *signOut_ = nullptr;
    // The rows last put on screen. This starts empty, and since the computed rows are never empty,
    // the first showDevices always builds the list.
    QList<QPair<QString, QString>> shownDevices_;
};

}  // namespace

// The concrete class lives in an anonymous namespace, so callers see only a QWidget.
QWidget *makeAccountRoom(SettingsHost &host, QWidget *parent)
{
    return new AccountRoom(host, parent);
}

}  // namespace orvik::ui
