/*
 * Turns the two built-in raw RGBA resources into 32 x 32 tray images, decoding each once on first
 * use and returning copies of the cached result afterwards.
 */
#include "src/shell/tray_images.h"

#include <QFile>

#include <cstring>

namespace orvik::native {
namespace {

constexpr int kSide = 32;

QImage load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pixels = file.readAll();
    // Only exactly 32 × 32 × 4 = 4096 bytes pass; any other size yields a null image rather than a
    // partly filled one.
    if (pixels.size() != kSide * kSide * 4)
        return {};
    QImage image(kSide, kSide, QImage::Format_RGBA8888);
    for (int y = 0; y < kSide; ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + y * kSide * 4, kSide * 4);
    return image;
}

}  // namespace

QImage tray_image(TrayImage which)
{
    // Decoded once; QImage copies share the pixels.
    static const QImage idle = load(QStringLiteral(":/orvik/tray/tray_idle.rgba"));
    static const QImage recording = load(QStringLiteral(":/orvik/tray/tray_recording.rgba"));
    // Any value other than Idle returns the recording image.
    return which == TrayImage::Idle ? idle : recording;
}

}  // namespace orvik::native
