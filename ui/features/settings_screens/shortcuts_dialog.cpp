/*
 * Builds the keyboard-shortcuts list from translated texts and shows it as an overlay child of the
 * given window. The overlay is a dimmed backdrop filling the window, with a centred panel of
 * grouped rows; each row holds a description and its key chips. While visible, the overlay filters
 * key presses for the whole application and keeps its size matched to the window through a filter
 * on the window. Each way of closing goes through dismiss, which emits closed before close(), and
 * WA_DeleteOnClose then deletes the overlay.
 */
#include "ui/features/settings_screens/shortcuts_dialog.h"

#include "ui/core/settings/hotkey.h"
#include "ui/core/widgets/view_style.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvik::ui {

QList<ShortcutGroup> keyboardShortcuts(const QString &hotkey, const i18n::Translator &texts)
{
    // The hotkey is shown through displayHotkey. "Open settings" is listed twice because both
    // Ctrl+, and Ctrl+D open it.
    const auto t = [&texts](const char *key) { return texts.t(QString::fromLatin1(key)); };
    const QString ctrl = QStringLiteral("Ctrl");
    return {
        {t("shortcuts.dictation"), {{t("shortcuts.start_stop"), {displayHotkey(hotkey)}}}},
        {t("shortcuts.navigation"),
         {
             {t("shortcuts.open_settings"), {ctrl, QStringLiteral(",")}},
             {t("shortcuts.open_settings"), {ctrl, QStringLiteral("D")}},
             {t("shortcuts.open_history"), {ctrl, QStringLiteral("H")}},
             {t("shortcuts.open_history_search"), {ctrl, QStringLiteral("K")}},
             {t("shortcuts.open_compose"), {ctrl, QStringLiteral("Shift"), QStringLiteral("C")}},
             {t("shortcuts.back"), {QStringLiteral("Escape")}},
         }},
    };
}

namespace {

// For example, keys {"Ctrl","Shift","C"} give three chips with "+" labels between them and the
// accessible name "Ctrl+Shift+C".
QWidget *keyChips(const QStringList &keys, QWidget *parent)
{
    auto *chips = new QWidget(parent);
    auto *layout = new QHBoxLayout(chips);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("+"), chips));
        auto *chip = new QLabel(keys[i], chips);
        chip->setObjectName(QStringLiteral("keyChip"));
        layout->addWidget(chip);
    }
    // Key combinations read left to right in every language.
    chips->setLayoutDirection(Qt::LeftToRight);
    chips->setAccessibleName(keys.join(QLatin1Char('+')));
    return chips;
}

}  // namespace

ShortcutsDialog::ShortcutsDialog(const QString &hotkey, const i18n::Translator &texts, QWidget *window)
    : QWidget(window)
{
    setObjectName(QStringLiteral("shortcutsDialog"));
    // With this attribute, close() in dismiss also deletes the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(texts.layoutDirection());
    const QString title = texts.t(QStringLiteral("settings.capability.keyboard_shortcuts"));
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);

    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("shortcutsPanel"));
    panel_->setAutoFillBackground(true);
    panel_->setFrameShape(QFrame::StyledPanel);
    // The chips are descendants of the panel, so the keyChip rule in the panel's style sheet
    // reaches them.
    panel_->setStyleSheet(QStringLiteral("QFrame#shortcutsPanel { background: #FFFFFF; border-radius: 12px; }"
                                         "QLabel#keyChip { border: 1px solid #C9D2DA; border-radius: 4px;"
                                         " padding: 1px 6px; background: #F4F6F8; }"));
    auto *outer = new QVBoxLayout(this);
    // Equal stretches above and below centre the panel vertically, and AlignHCenter centres it
    // horizontally.
    outer->addStretch(1);
    outer->addWidget(panel_, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(16, 14, 16, 16);
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(title, panel_);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto *close = new QPushButton(QStringLiteral("×"), panel_);
    close->setObjectName(QStringLiteral("shortcutsClose"));
    close->setAccessibleName(texts.t(QStringLiteral("shortcuts.close")));
    close->setToolTip(close->accessibleName());
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &ShortcutsDialog::dismiss);
    header->addWidget(heading, 1, Qt::AlignLeading);
    header->addWidget(close);
    layout->addLayout(header);

    for (const ShortcutGroup &group : keyboardShortcuts(hotkey, texts)) {
        auto *groupTitle = new QLabel(group.title, panel_);
        groupTitle->setFont(bold);
        groupTitle->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        layout->addSpacing(6);
        layout->addWidget(groupTitle);
        auto *grid = new QGridLayout;
        // The description column takes all spare width, which pushes the chips to the trailing
        // edge.
        grid->setColumnStretch(0, 1);
        int row = 0;
        for (const Shortcut &shortcut : group.shortcuts) {
            auto *description = new QLabel(shortcut.description, panel_);
            description->setWordWrap(true);
            description->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
            grid->addWidget(description, row, 0);
            grid->addWidget(keyChips(shortcut.keys, panel_), row, 1, Qt::AlignTrailing);
            ++row;
        }
        layout->addLayout(grid);
    }

    // The window filter tracks resizes. The application filter sees key presses before any widget
    // of the window does, including the focused one.
    window->installEventFilter(this);
    qApp->installEventFilter(this);
    // The dialog starts at the window's current size. Later resizes are handled in eventFilter.
    setGeometry(window->rect());
    raise();
    show();
    setFocus();
}

bool ShortcutsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Returning false lets the window handle its own resize normally.
        return false;
    }
    // Key presses pass through untouched once the dialog is hidden.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return false;
    // Seen before the window's own keys, which would otherwise take Escape
    // as Back and the Control keys as navigation under the backdrop.
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys aimed at other top-level windows are left alone.
    if (!widget || widget->window() != window())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    // Inside the dialog, plain keys reach its own handlers. Ctrl combinations are swallowed
    // everywhere in the window, and any key aimed outside the dialog is swallowed.
    const bool inside = widget == this || isAncestorOf(widget);
    return !inside || (key->modifiers() & Qt::ControlModifier);
}

void ShortcutsDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    // Nothing under the backdrop takes keys while it is open.
    event->accept();
}

void ShortcutsDialog::mousePressEvent(QMouseEvent *event)
{
    // The panel is a direct child, so its geometry and the event position share this widget's
    // coordinates. Only clicks outside the panel dismiss the dialog.
    if (!panel_->geometry().contains(event->position().toPoint()))
        dismiss();
    event->accept();
}

void ShortcutsDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A translucent dark fill over the whole window forms the backdrop.
    painter.fillRect(rect(), QColor(15, 23, 32, 110));
}

bool ShortcutsDialog::focusNextPrevChild(bool)
{
    // Focus stays inside the dialog while it is open: its only control.
    if (auto *close = findChild<QPushButton *>(QStringLiteral("shortcutsClose")))
        close->setFocus(Qt::TabFocusReason);
    // Returning true reports that focus moved, so Tab and Shift+Tab never leave the dialog.
    return true;
}

void ShortcutsDialog::dismiss()
{
    Q_EMIT closed();
    close();
}

}  // namespace orvik::ui
