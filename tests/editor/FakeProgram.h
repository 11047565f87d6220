#pragma once

// The program around the editor, as the tests need it: one "unsaved" flag,
// the view still with the file it came from, a saver that records what it
// was given, and scripted answers to questions.

#include "editor/StillHost.h"

#include <QImage>
#include <QString>

#include <vector>

struct FakeProgram {
    bool unsaved = false;
    QImage view;
    QString file = QStringLiteral("/stills/Bmp_20240101_00001.bmp");
    bool saveSucceeds = true;
    std::vector<QImage> savedViews;
    std::vector<QImage> savedPictures;
    std::vector<std::string> questions;
    platform::MsgResult answer = platform::MsgResult::Ok;
    int deletes = 0;
    int publishes = 0;

    editor::StillHost host() {
        editor::StillHost h;
        h.unsaved = [this] { return unsaved; };
        h.publish = [this](const QImage& picture, bool isUnsaved, bool forgetFile) {
            view = picture;
            unsaved = isUnsaved;
            if (forgetFile)
                file.clear();
            ++publishes;
        };
        h.saveView = [this](const QImage& picture) {
            if (!saveSucceeds)
                return false;
            savedViews.push_back(picture);
            unsaved = false;
            file = QStringLiteral("/stills/Bmp_20240101_%1.bmp").arg(savedViews.size() + 1);
            return true;
        };
        h.savePicture = [this](const QImage& picture) {
            if (!saveSucceeds)
                return false;
            savedPictures.push_back(picture);
            return true;
        };
        h.deleteStill = [this] { ++deletes; };
        h.ask = [this](const char* key) {
            questions.emplace_back(key);
            return answer;
        };
        return h;
    }
};

// A picture with a colour that tells it apart.
inline QImage picture(int w, int h, QColor colour = QColor(40, 90, 160)) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(colour);
    return img;
}
