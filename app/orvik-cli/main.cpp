// orvik-cli: the native commands from a terminal or a script.

#include "app/display_platform.h"
#include "app/orvik-cli/cli.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    orvik::app::choose_display_platform();
    // A GUI application object: commands such as the clipboard copy need one.
    QApplication application(argc, argv);
    return orvik::cli::run(QCoreApplication::arguments(), stdout, stderr);
}
