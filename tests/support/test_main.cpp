// One QApplication for every test program, so that widgets, the clipboard
// and queued replies work exactly as in the app, drawn in the app's style.

#include "ui/core/widgets/interface_text_style.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setStyle(new orvik::ui::InterfaceTextStyle);
    return RUN_ALL_TESTS();
}
