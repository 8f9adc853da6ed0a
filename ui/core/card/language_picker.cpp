/*
 * A push button names the spoken language and opens a popup LanguageMenu of the picker languages.
 * The picker owns at most one menu at a time through menu_, which is null whenever no menu is
 * open. The menu reports a choice, the settings link and Escape as signals. The picker then closes
 * the menu, returns focus to itself where needed, and re-emits languageChosen or
 * languageSettingsRequested. The menu runs its own arrow-key navigation through an event filter on
 * its buttons, wrapping at both ends.
 */
#include "ui/core/card/language_picker.h"

#include "ui/core/card/card_texts.h"
#include "ui/core/widgets/view_style.h"

#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace orvik::ui {
namespace {

const char kCodeProperty[] = "languageCode";

QString tickedName(const QString &name, bool current)
{
    // The tick leads, so the names stay aligned whichever is current.
    return (current ? QStringLiteral("✓  ") : QStringLiteral("     ")) + name;
}

}  // namespace

LanguagePicker::LanguagePicker(QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("languageButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Each click toggles the menu open or closed.
    connect(this, &QPushButton::clicked, this, [this] { isOpen() ? close() : open(); });
}

LanguagePicker::~LanguagePicker()
{
    if (menu_) {
        // The menu's connections to this picker are cut before the delete, so none of its signals
        // reach the picker while it is being destroyed.
        disconnect(menu_, nullptr, this, nullptr);
        delete menu_;
    }
}

void LanguagePicker::setLanguage(const QString &code, const i18n::Translator &texts)
{
    code_ = code;
    texts_ = texts;
    setText(languageButtonText(code, texts) + QStringLiteral(" ▾"));
    setAccessibleName(texts.t(QStringLiteral("settings.language.spoken_language")) + QStringLiteral(": ") +
                      languageButtonText(code, texts));
    // A picker disabled in the meantime closes any open menu on the next setLanguage.
    if (!isEnabled())
        close();
}

bool LanguagePicker::isOpen() const
{
    return menu_ != nullptr;
}

void LanguagePicker::open()
{
    // Opening does nothing while a menu already exists or the picker is disabled.
    if (menu_ || !isEnabled())
        return;
    menu_ = new LanguageMenu(code_, texts_, this);
    menu_->setLayoutDirection(layoutDirection());
    // A popup also closes by itself (a press outside it): forget it then.
    connect(menu_, &LanguageMenu::hidden, this, [this, menu = menu_] {
        // Only the current menu clears menu_. After close() has already nulled it, or after a
        // newer menu has opened, the pointer is left alone. The hidden menu is always deleted
        // later, never inside its own hide event.
        if (menu_ == menu)
            menu_ = nullptr;
        menu->deleteLater();
    });
    connect(menu_, &LanguageMenu::chosen, this, [this](const QString &code) {
        close();
        setFocus(Qt::OtherFocusReason);
        Q_EMIT languageChosen(code);
    });
    connect(menu_, &LanguageMenu::settingsRequested, this, [this] {
        close();
        Q_EMIT languageSettingsRequested();
    });
    connect(menu_, &LanguageMenu::closedByEscape, this, [this] {
        close();
        setFocus(Qt::OtherFocusReason);
    });

    menu_->adjustSize();
    const QSize size = menu_->sizeHint();
    // The menu goes 4 px below the button, aligned with its leading edge. In right-to-left layouts
    // the menu's right edge meets the button's right edge.
    QPoint at = mapToGlobal(QPoint(layoutDirection() == Qt::RightToLeft ? width() - size.width() : 0, height() + 4));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // x is clamped into the screen's available area. The max keeps the upper bound at least
        // the lower one when the menu is wider than the screen, as std::clamp requires.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        // A menu that would run past the bottom opens above the button instead, with the same 4 px
        // gap.
        if (at.y() + size.height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - size.height() - 4);
    }
    menu_->move(at);
    menu_->show();
    // Focus starts on the current language, or on the first option when none matches.
    menu_->focusLanguage(code_);
}

void LanguagePicker::close()
{
    if (!menu_)
        return;
    // menu_ is cleared before close(), so the hidden handler that the close triggers finds it
    // already null and only schedules the deletion.
    LanguageMenu *menu = menu_;
    menu_ = nullptr;
    menu->close();
}

void LanguagePicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        // Down opens the menu even on auto-repeat. Held repeats of Enter, Return and Space fall
        // through to QPushButton instead.
        if (!event->isAutoRepeat() || event->key() == Qt::Key_Down) {
            open();
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QPushButton::keyPressEvent(event);
}

LanguageMenu::LanguageMenu(const QString &current, const i18n::Translator &texts, QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("languageMenu"));
    setStyleSheet(viewStyleSheet());
    setAccessibleName(texts.t(QStringLiteral("settings.language.spoken_language")));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(1);
    for (const QString &code : pickerLanguageCodes()) {
        auto *option = new QPushButton(tickedName(languageOwnName(code, texts), code == current), this);
        option->setProperty(kCodeProperty, code);
        option->setAccessibleName(languageOwnName(code, texts));
        option->setCheckable(true);
        option->setChecked(code == current);
        option->setFocusPolicy(Qt::StrongFocus);
        // Each option, and the settings link below, sends its key presses through this menu's
        // eventFilter.
        option->installEventFilter(this);
        connect(option, &QPushButton::clicked, this, [this, code] { Q_EMIT chosen(code); });
        layout->addWidget(option);
        options_.append(option);
    }
    settingsLink_ = new QPushButton(texts.t(QStringLiteral("slip.language.settings_link")), this);
    settingsLink_->setProperty("link", true);
    settingsLink_->installEventFilter(this);
    connect(settingsLink_, &QPushButton::clicked, this, &LanguageMenu::settingsRequested);
    layout->addSpacing(4);
    layout->addWidget(settingsLink_);
}

void LanguageMenu::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    Q_EMIT hidden();
}

QString LanguageMenu::focusedLanguage() const
{
    for (QPushButton *option : options_) {
        if (option->hasFocus())
            return option->property(kCodeProperty).toString();
    }
    return QString();
}

void LanguageMenu::focusLanguage(const QString &code)
{
    for (qsizetype i = 0; i < options_.size(); ++i) {
        if (options_[i]->property(kCodeProperty).toString() == code) {
            moveFocus(int(i));
            return;
        }
    }
    moveFocus(0);
}

void LanguageMenu::moveFocus(int index)
{
    const int count = int(options_.size());
    // The index wraps both ways. With 5 options, -1 gives ((-1 % 5) + 5) % 5 = 4, and 5 gives 0.
    options_[((index % count) + count) % count]->setFocus(Qt::OtherFocusReason);
}

bool LanguageMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // indexOf gives -1 when the key came from the settings link, which is not in options_.
    const int index = int(options_.indexOf(qobject_cast<QPushButton *>(watched)));
    switch (key->key()) {
    case Qt::Key_Escape: Q_EMIT closedByEscape(); return true;
    case Qt::Key_Tab:
    // Tab and Backtab close the menu rather than moving focus within the popup.
    case Qt::Key_Backtab: close(); return true;
    // From the link, Down goes to the first option and Up to the last.
    case Qt::Key_Down: moveFocus(index < 0 ? 0 : index + 1); return true;
    case Qt::Key_Up: moveFocus(index < 0 ? int(options_.size()) - 1 : index - 1); return true;
    case Qt::Key_Home: moveFocus(0); return true;
    case Qt::Key_End: moveFocus(int(options_.size()) - 1); return true;
    case Qt::Key_Enter:
    case Qt::Key_Return:
    case Qt::Key_Space:
        // Enter, Return and Space click the focused option or link. The key is consumed either
        // way.
        if (auto *button = qobject_cast<QPushButton *>(watched))
            button->click();
        return true;
    default: break;
    }
    return false;
}

}  // namespace orvik::ui
