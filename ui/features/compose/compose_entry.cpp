/*
 * Builds Compose's entry in the settings: a bold heading and a button, both texted from the host's
 * translator only here, when the entry is created. A click asks the host to open Compose.
 */
#include "ui/features/compose/compose_entry.h"

#include "ui/features/settings_screens/settings_host.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {

QWidget *makeComposeEntry(SettingsHost &host, QWidget *parent)
{
    const i18n::Translator &texts = host.texts();
    auto *entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("composeEntry"));
    auto *column = new QVBoxLayout(entry);
    column->setContentsMargins(0, 8, 0, 0);
    auto *heading = new QLabel(texts.t(QStringLiteral("compose.title")), entry);
    heading->setObjectName(QStringLiteral("sectionHeading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto *open = new QPushButton(texts.t(QStringLiteral("compose.open")), entry);
    open->setObjectName(QStringLiteral("openComposeButton"));
    open->setAccessibleName(texts.t(QStringLiteral("compose.open")));
    column->addWidget(heading);
    column->addWidget(open, 0, Qt::AlignLeading);
    // The host is the connection's context object, so the connection ends if the host is destroyed
    // first.
    QObject::connect(open, &QPushButton::clicked, &host, [&host] { host.openCompose(); });
    return entry;
}

}  // namespace orvik::ui
