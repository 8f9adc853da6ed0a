/*
 * Builds the Privacy & History settings room: a switch for keeping dictations in History with its
 * hint, then two slots, one holding the receipts panel and one holding the privacy and data panel.
 * The switch mirrors the host's live settings both ways. A user click sends an edit through
 * updateSettings, and each changed() from the host reads the value back into the switch.
 */
#include "ui/features/settings_screens/privacy_history_room.h"

#include "ui/features/consent/privacy_data_panel.h"
#include "ui/features/settings_screens/privacy_receipts_panel.h"
#include "ui/features/settings_screens/room_parts.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

// An empty place, taking no room, where a panel of its own is mounted.
QWidget *addSlot(QVBoxLayout *column, const QString &name, QWidget *parent)
{
    // The slot gets its own vertical layout here, so callers can rely on slot->layout() being
    // non-null when they add the panel.
    auto *slot = new QWidget(parent);
    slot->setObjectName(name);
    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    column->addWidget(slot);
    return slot;
}

class PrivacyHistoryRoom final : public QWidget {
public:
    PrivacyHistoryRoom(SettingsHost &host, QWidget *parent) : QWidget(parent), host_(host)
    {
        setObjectName(QStringLiteral("privacyHistoryRoom"));
        const i18n::Translator &texts = host_.texts();
        auto *column = new QVBoxLayout(this);
        column->setSpacing(8);

        const QString label = texts.t(QStringLiteral("settings.privacy.save_history"));
        const QString hint = texts.t(QStringLiteral("settings.privacy.save_history_hint"));
        storeHistory_ = new QCheckBox(label, this);
        storeHistory_->setObjectName(QStringLiteral("storeHistory"));
        storeHistory_->setAccessibleName(label);
        storeHistory_->setAccessibleDescription(hint);
        column->addWidget(storeHistory_);
        addHint(column, hint);

        QWidget *receipts = addSlot(column, QStringLiteral("privacyReceiptsSlot"), this);
        receipts->layout()->addWidget(new PrivacyReceiptsPanel(host_, receipts));
        QWidget *actions = addSlot(column, QStringLiteral("privacyActionsSlot"), this);
        // Without a consent state the actions slot is left empty.
        if (ConsentState *consent = host_.consent())
            actions->layout()->addWidget(
                new PrivacyDataPanel(texts, host_.localStorage(), host_.bridge(), *consent, actions));
        column->addStretch();

        // clicked fires for the user's own toggle, not for setChecked, so refresh() never writes
        // the shown value back into the settings.
        connect(storeHistory_, &QCheckBox::clicked, this,
                [this](bool on) { host_.updateSettings([on](DesktopSettings &s) { s.storeHistory = on; }); });
        connect(&host_, &SettingsHost::changed, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh() { storeHistory_->setChecked(host_.settings().storeHistory); }

    SettingsHost &host_;
    QCheckBox *storeHistory_ = nullptr;
};

}  // namespace

QWidget *makePrivacyHistoryRoom(SettingsHost &host, QWidget *parent)
{
    return new PrivacyHistoryRoom(host, parent);
}

}  // namespace orvik::ui
