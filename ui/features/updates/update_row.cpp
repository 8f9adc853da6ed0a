/*
 * Builds the About room's update row and works out its status text from UpdateState. makeUpdateRow
 * lays out a label and a status line above the check button, and connects the button to checkNow.
 * On every state change it redraws the status through updateRowText and enables or disables the
 * button.
 */
#include "ui/features/updates/update_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {

QString updateRowText(const UpdateState &state, const i18n::Translator &texts)
{
    const auto t = [&texts](const char *key) { return texts.t(QString::fromLatin1(key)); };
    // A running manual check wins over any stored result, so the row reads as checking until the
    // answer is applied.
    if (state.manualCheckRunning())
        return t("update.row.checking");
    const std::optional<CheckResult> &last = state.lastResult();
    if (!last)
        return t("update.row.not_checked");
    switch (last->kind) {
    case CheckResult::Kind::Available: {
        // In a right-to-left language the version is isolated before it fills the template.
        const QString version =
            texts.layoutDirection() == Qt::RightToLeft ? i18n::isolated(last->version) : last->version;
        return i18n::fillTemplate(t("update.row.available"), QStringLiteral("{version}"), version);
    }
    case CheckResult::Kind::NoUpdate: return t("update.row.up_to_date");
    case CheckResult::Kind::NoEndpoint: return t("update.row.not_configured");
    case CheckResult::Kind::Error: return t("update.row.failed");
    }
    return {};
}

QWidget *makeUpdateRow(UpdateState &state, const i18n::Translator &texts, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("updateRow"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    auto *name = new QLabel(texts.t(QStringLiteral("update.row.label")), row);
    name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    auto *status = new QLabel(row);
    status->setObjectName(QStringLiteral("updateRowStatus"));
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    line->addWidget(name);
    line->addWidget(status, 1);
    column->addLayout(line);
    auto *check = new QPushButton(texts.t(QStringLiteral("update.row.check")), row);
    check->setObjectName(QStringLiteral("checkForUpdatesButton"));
    check->setAccessibleName(check->text());
    column->addWidget(check, 0, Qt::AlignLeading);

    QObject::connect(check, &QPushButton::clicked, &state, &UpdateState::checkNow);
    // The translator is copied into the lambda, while the state and the two labels are reached
    // through reference and pointers. The row is the connection's context, so the lambda stops
    // running once the row and its children are gone.
    const auto refresh = [&state, texts, status, check] {
        status->setText(updateRowText(state, texts));
        status->setAccessibleName(status->text());
        // The button stays disabled while a manual check runs, in step with checkNow ignoring
        // repeats.
        check->setEnabled(!state.manualCheckRunning());
    };
    QObject::connect(&state, &UpdateState::changed, row, refresh);
    refresh();
    return row;
}

}  // namespace orvik::ui
