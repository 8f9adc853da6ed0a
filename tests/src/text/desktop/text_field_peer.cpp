// A small text-editing application for desktop tests: one window with one
// text field, in a process of its own, like any application the user types
// into. Its window title is the first argument.
//
// Commands on standard input, one per line:
//   set BASE64            replace the field's text (UTF-8, base64)
//   select START LENGTH   select part of the field's text
//   offer                 put a clipboard content of several formats
//                         (plain text, HTML and a PNG image) on the clipboard
//   offer-large MIB       put plain text and a format of MIB mebibytes on it
// Reports on standard output, one per line:
//   ready                 the window is active and the field has the focus
//   text BASE64           the field's text changed
//   offered               the clipboard content of "offer" is in place

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

void report(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray png_image()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 40));
    image.setPixelColor(1, 1, QColor(10, 200, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void run_command(QLineEdit &field, const QByteArray &line)
{
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.value(0) == "set") {
        field.setText(QString::fromUtf8(QByteArray::fromBase64(words.value(1))));
    } else if (words.value(0) == "select") {
        field.setSelection(words.value(1).toInt(), words.value(2).toInt());
    } else if (words.value(0) == "offer") {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("Quarterly plan"));
        data->setHtml(QStringLiteral("<b>Quarterly</b> plan"));
        data->setData(QStringLiteral("image/png"), png_image());
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        report("offered");
    } else if (words.value(0) == "offer-large") {
        auto *data = new QMimeData;
        data->setText(QStringLiteral("Quarterly plan"));
        data->setData(QStringLiteral("application/x-large-drawing"), QByteArray(words.value(1).toInt() << 20, 'x'));
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
        report("offered");
    }
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("org.orvik.TextFieldPeer"));

    QLineEdit field;
    field.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Text field peer"));
    field.resize(420, 60);
    QObject::connect(&field, &QLineEdit::textChanged,
                     [](const QString &text) { report("text " + text.toUtf8().toBase64()); });
    field.show();
    field.activateWindow();
    field.setFocus();

    QTimer ready_check;
    QObject::connect(&ready_check, &QTimer::timeout, [&] {
        if (field.isActiveWindow() && field.hasFocus()) {
            ready_check.stop();
            report("ready");
        }
    });
    ready_check.start(20);

    std::thread([&app, &field] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(&field,
                                      [&field, bytes = QByteArray::fromStdString(line)] { run_command(field, bytes); });
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit);
    }).detach();

    return app.exec();
}
