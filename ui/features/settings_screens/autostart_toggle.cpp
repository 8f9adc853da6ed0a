/*
 * Drives a start-at-login check box from the bridge's launch-at-login facility. Showing the widget
 * sends a query, and a user click sends Enable or Disable followed by a fresh query; showState
 * paints the box, hint and failure line from the stored fields. Each request gets a number from
 * begin(), and a callback drops its answer when the widget is gone or a newer number has been
 * issued. busy_ disables the box while a request runs. answered_ stays false until the first
 * answer, so the box cannot be clicked before the real state is known.
 */
#include "ui/features/settings_screens/autostart_toggle.h"

#include "ui/core/widgets/view_style.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvik::ui {

// Only Windows gets its own wording; every other platform value falls to the login key.
QString autostartLabelKey(HostPlatform platform)
{
    return platform == HostPlatform::Windows ? QStringLiteral("autostart.label_windows")
                                             : QStringLiteral("autostart.label_login");
}

AutostartToggle::AutostartToggle(SettingsHost &host, QWidget *parent)
    : QWidget(parent), host_(host), available_(host.bridge() != nullptr)
{
    setObjectName(QStringLiteral("autostartToggle"));
    const i18n::Translator &texts = host_.texts();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    box_ = new QCheckBox(texts.t(autostartLabelKey(currentHostPlatform())), this);
    box_->setObjectName(QStringLiteral("autostartBox"));
    box_->setAccessibleName(box_->text());
    column->addWidget(box_);

    const auto hint = [this, column](const char *objectName) {
        auto *label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(objectName));
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        setStyleProperty(label, "subdued", true);
        column->addWidget(label);
        return label;
    };
    hint_ = hint("autostartHint");
    failure_ = hint("autostartFailure");

    // Only the user's own click changes the facility; showing the queried
    // state does not.
    connect(box_, &QCheckBox::clicked, this, &AutostartToggle::change);
    // Painted before any query: answered_ is still false, so the box starts unchecked and disabled
    // until the query sent from showEvent answers.
    showState();
}

void AutostartToggle::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A change in flight queries by itself when it ends.
    if (!busy_)
        query();
}

std::uint64_t AutostartToggle::begin()
{
    // busy_ is set before repainting so the box disables at once. The pre-increment means the
    // first request is 1 and request_ always holds the latest number: a query numbered 3 that
    // answers after a change took 4 is ignored.
    busy_ = true;
    showState();
    return ++request_;
}

void AutostartToggle::query()
{
    bridge::Bridge *bridge = host_.bridge();
    // With no bridge there is nothing to ask, so the state is settled here as answered and
    // unavailable, leaving the box off and disabled without a request.
    if (!bridge) {
        answered_ = true;
        available_ = false;
        on_ = false;
        showState();
        return;
    }
    const std::uint64_t number = begin();
    QPointer<AutostartToggle> self(this);
    bridge->launchAtLogin(bridge::LaunchAtLogin::Query, [self, number](bridge::LaunchAtLoginResult result) {
        if (!self || number != self->request_)
            return;
        self->busy_ = false;
        self->answered_ = true;
        // An error result means unavailable, and value_or(false) then reads as off, so a failed
        // query disables the box rather than keeping an old state.
        self->available_ = result.has_value();
        self->on_ = result.value_or(false);
        self->showState();
    });
}

void AutostartToggle::change(bool on)
{
    bridge::Bridge *bridge = host_.bridge();
    // A refused click still repaints, undoing the checkmark Qt already toggled, because the box
    // only shows what the facility reported.
    if (!bridge || !answered_ || !available_ || busy_) {
        showState();
        return;
    }
    // Cleared before the new request so an earlier failure line goes away as soon as the user
    // tries again.
    failureReason_.clear();
    const std::uint64_t number = begin();
    QPointer<AutostartToggle> self(this);
    const auto action = on ? bridge::LaunchAtLogin::Enable : bridge::LaunchAtLogin::Disable;
    bridge->launchAtLogin(action, [self, number](bridge::LaunchAtLoginResult result) {
        if (!self || number != self->request_)
            return;
        // The reason survives the follow-up query, which never clears it, so the failure line
        // stays until the next change. query() calls begin() again, so only that query's answer is
        // accepted.
        if (!result)
            self->failureReason_ = result.error();
        // Whether it worked or not, the facility says what is true now.
        self->query();
    });
}

void AutostartToggle::showState()
{
    const i18n::Translator &texts = host_.texts();
    {
        // Signals are blocked so the programmatic check state emits nothing back into the
        // connected slots.
        const QSignalBlocker quiet(box_);
        box_->setChecked(available_ && on_);
    }
    box_->setEnabled(answered_ && available_ && !busy_);
    // Until the first answer the facility counts as there when a bridge is.
    hint_->setText(texts.t(available_ ? QStringLiteral("autostart.hint_available")
                                      : QStringLiteral("autostart.hint_unavailable")));
    box_->setAccessibleDescription(hint_->text());
    // The failure line is filled only when a reason exists and is hidden otherwise. The reason is
    // wrapped by i18n::isolated before it goes into the template.
    failure_->setText(failureReason_.isEmpty()
                          ? QString()
                          : i18n::fillTemplate(texts.t(QStringLiteral("autostart.failed")), QStringLiteral("{reason}"),
                                               i18n::isolated(failureReason_)));
    failure_->setAccessibleName(failure_->text());
    failure_->setVisible(!failureReason_.isEmpty());
}

}  // namespace orvik::ui
