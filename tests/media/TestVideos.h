#pragma once

// Small AVI files made with FFmpeg's own encoders for the tests: every frame
// a plain colour that tells its number, so a test can see which frame a
// reader returned.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace testvideo {

enum class Codec { Mjpeg, RawBgr };

// The colour of frame `index` (distinct for 0..59, far apart for neighbours).
QColor frameColour(int index);

// Writes `frames` frames of `size` at `fps` frames per second into `path`.
// False, with a reason in `error`, when FFmpeg refused.
// `container` is the FFmpeg muxer ("avi" unless a test wants another).
bool writeAvi(const QString& path, int frames, Codec codec = Codec::Mjpeg,
              QSize size = QSize(160, 120), int fps = 10, QString* error = nullptr,
              const char* container = "avi");

// The frame number whose colour is nearest the picture's centre pixel.
int frameOf(const QImage& picture);

} // namespace testvideo
