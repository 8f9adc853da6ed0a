#include "ui/core/base/clipboard_writer.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvik::ui {

bool writeClipboardText(const QString &text)
{
    QClipboard *clipboard =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Reading back our own selection answers at once, without a round trip.
    return clipboard->text() == text;
}

}  // namespace orvik::ui
