#pragma once
// The codecs of the media module, built on FFmpeg.

#include "ui/core/audio/webm_opus_encoder.h"

#include <QString>

#include <expected>
#include <memory>
#include <vector>

namespace orvik::ui::media {

// "what: FFmpeg's description of `code`".
QString avError(const QString &what, int code);

std::expected<std::unique_ptr<WebmOpusEncoder>, QString> createWebmOpusWriter(int inputRate, int bitRate);
std::expected<std::vector<float>, QString> decodeAudioFile(const QString &path, int rate);

}  // namespace orvik::ui::media
