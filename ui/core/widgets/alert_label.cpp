/*
 * Builds message labels tagged with a tone property that both the style sheet and an accessibility
 * factory read, and sets their text so screen readers hear it. makeMessageLabel installs the
 * factory once per process, the first time a label is made. setMessage then raises an alert event
 * for a failure label and a name-change event for a success label.
 */
#include "ui/core/widgets/alert_label.h"

#include "ui/core/widgets/view_style.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace orvik::ui {
namespace {

constexpr char kToneProperty[] = "message";  // "failure" or "success", styled in views.qss

QAccessibleInterface *alertAccessible(const QString &className, QObject *object)
{
    // Only labels tagged as failures get the alert role; returning null lets Qt build its usual
    // accessible interface for every other object.
    if (className == QLatin1StringView("QLabel") && object &&
        object->property(kToneProperty).toString() == QLatin1StringView("failure"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::AlertMessage);
    return nullptr;
}

}  // namespace

QLabel *makeMessageLabel(const QString &objectName, MessageTone tone, QWidget *parent)
{
    // The function-local static runs the installation on the first call only, however many labels
    // are made afterwards.
    static const bool installed = [] {
        QAccessible::installFactory(alertAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setProperty(kToneProperty,
                       tone == MessageTone::Failure ? QStringLiteral("failure") : QStringLiteral("success"));
    label->setVisible(false);
    return label;
}

void setMessage(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setAccessibleName(text);
    label->setVisible(!text.isEmpty());
    if (text.isEmpty())
        return;
    // The tone is read back from the property set at creation, so a label made by makeMessageLabel
    // needs nothing else to pick its event.
    const bool failure = label->property(kToneProperty).toString() == QLatin1StringView("failure");
    QAccessibleEvent event(label, failure ? QAccessible::Alert : QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

}  // namespace orvik::ui
