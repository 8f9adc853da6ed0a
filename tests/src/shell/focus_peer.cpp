// Another application's text field for the desktop tests: shows a focused
// line edit and prints its window id once the window is on screen.

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("orvik focus peer"));
    field.resize(320, 40);
    field.move(200, 300);
    field.show();
    field.activateWindow();
    QTimer::singleShot(0, [&field] {
        std::printf("%llu\n", static_cast<unsigned long long>(field.winId()));
        std::fflush(stdout);
    });
    return app.exec();
}
