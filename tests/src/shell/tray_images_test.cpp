// The two tray pictures.

#include "src/shell/tray_images.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

TEST(TrayImages, AreTwoDistinct32By32Images)
{
    const QImage idle = native::tray_image(native::TrayImage::Idle);
    const QImage recording = native::tray_image(native::TrayImage::Recording);
    ASSERT_FALSE(idle.isNull());
    EXPECT_EQ(idle.size(), QSize(32, 32));
    EXPECT_EQ(recording.size(), QSize(32, 32));
    EXPECT_TRUE(idle.hasAlphaChannel());
    EXPECT_NE(idle, recording);
}

}  // namespace
