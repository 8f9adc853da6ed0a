#pragma once
// What a widget tree shows a user, for checks that the interface speaks its
// language: every visible label, button, line-edit placeholder, group-box
// title and accessible name, as plain text, and the Latin words among them
// that are not names the interface may show as they are.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextDocument>
#include <QWidget>

namespace orvik::test {

struct ShownText {
    QString where;     // class and object name of the widget, and what of it
    QString text;      // as plain text, without the marks that only steer direction
    bool rightToLeft;  // every renderer reads it right to left (see readsRightToLeft)
};

// `text` made plain, the direction marks and isolates kept.
inline QString plainText(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// Whether `text` reads right to left wherever Qt draws it. A plain label
// takes the direction of its first strong letter outside isolates
// (QString::isRightToLeft); a rich-text or selectable label, drawn by a
// text document, takes it from the first strong letter even inside an
// isolate. Both must say right to left.
inline bool readsRightToLeft(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL: return false;
        case QChar::DirR:
        case QChar::DirAL: return text.isRightToLeft();
        default: break;
        }
    }
    return false;
}

// `text` as the user reads it: rich text made plain, direction marks and
// isolates left out.
inline QString readableText(const QString &text)
{
    static const QRegularExpression marks(QStringLiteral("[\u200E\u200F\u2066-\u2069]"));
    return plainText(text).remove(marks).simplified();
}

// The texts of every widget under `root` (itself included) that is visible
// within it. `skip` holds widgets that show the user's own words.
inline QList<ShownText> shownTexts(QWidget *root, const QSet<const QWidget *> &skip = {})
{
    QList<ShownText> shown;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : widgets) {
        if (widget != root && !widget->isVisibleTo(root))
            continue;
        if (skip.contains(widget))
            continue;
        const QString name =
            QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName() + u' ';
        const auto add = [&](const QString &what, const QString &text) {
            if (const QString plain = readableText(text); !plain.isEmpty())
                shown.append({name + what, plain, readsRightToLeft(plainText(text))});
        };
        if (const auto *label = qobject_cast<QLabel *>(widget))
            add(QStringLiteral("text"), label->text());
        if (const auto *button = qobject_cast<QAbstractButton *>(widget))
            add(QStringLiteral("text"), button->text());
        if (const auto *edit = qobject_cast<QLineEdit *>(widget))
            add(QStringLiteral("placeholder"), edit->placeholderText());
        if (const auto *box = qobject_cast<QGroupBox *>(widget))
            add(QStringLiteral("title"), box->title());
        add(QStringLiteral("accessible name"), widget->accessibleName());
    }
    return shown;
}

// The words of `text` written in Latin letters that the interface may not
// show in Hebrew or Russian: anything but key names, the product's and the
// systems' and apps' own names, web and e-mail addresses and `allowed`.
inline QStringList foreignWords(const QString &text, const QSet<QString> &allowed = {})
{
    // Key names as the hotkey texts spell them, and names that are the same
    // in every language.
    static const QSet<QString> names{
        QStringLiteral("Ctrl"),  QStringLiteral("Alt"),  QStringLiteral("Shift"), QStringLiteral("Space"),
        QStringLiteral("Super"), QStringLiteral("Win"),  QStringLiteral("Esc"),   QStringLiteral("Escape"),
        QStringLiteral("Enter"), QStringLiteral("Cmd"),  QStringLiteral("Orvik"), QStringLiteral("Windows"),
        QStringLiteral("macOS"), QStringLiteral("Word"), QStringLiteral("Slack"), QStringLiteral("Telegram"),
    };
    static const QRegularExpression addresses(QStringLiteral(R"(\b(https?://\S+|[\w.+-]+@[\w-]+(\.[\w-]+)+))"));
    static const QRegularExpression words(QStringLiteral(R"(\p{L}+)"));
    static const QRegularExpression keyName(QStringLiteral(R"(^(F[0-9]{1,2}|[A-Z])$)"));
    QStringList found;
    const QString rest = QString(text).remove(addresses);
    for (const QRegularExpressionMatch &match : words.globalMatch(rest)) {
        const QString word = match.captured();
        if (!std::ranges::any_of(word, [](QChar c) { return c.script() == QChar::Script_Latin; }))
            continue;
        if (names.contains(word) || allowed.contains(word) || keyName.match(word).hasMatch())
            continue;
        found.append(word);
    }
    return found;
}

}  // namespace orvik::test
