#pragma once

// The picture library in the main window: taking stills (the capture
// button, Space, the camera's own still button), the view still beside the
// video, saving under the day's numbers (Auto Save, JPG quality, the save
// button and "Save File"), deleting the still on show, the image-size
// factor, printing, the image viewer and the About window. It also gives
// the other parts the still service of the workbench.
//
// The camera's still button reaches this part through the camera
// component's signal, so taking stills does not depend on the gallery.

#include "app/Part.h"
#include "app/Workbench.h"
#include "app/services/StillService.h"

#include "library/AboutKQDlg.h"
#include "library/ImageViewForm.h"
#include "library/NamingRules.h"
#include "library/StillSaving.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPrinter;
class QTimer;

namespace camera {
class TVideoCameraDS;
}

namespace app {

class LibraryPart final : public QObject, public Part, public StillService {
    Q_OBJECT
public:
    // The save dialog asks where a still goes when Auto Save is off; tests
    // answer it instead of a person.
    explicit LibraryPart(library::SaveDialog saveDialog = {});
    ~LibraryPart() override;

    const char* name() const override { return "library"; }
    void attach(Workbench& bench) override;
    void start() override;
    SaveOffer offerToSave() override;
    bool shutdown(ShutdownStep step) override;

    // --- taking stills ---
    void CaptureImage_BtnClick();
    // A snapshot from the camera into the view (scaled by the image-size
    // factor), then the capture step. False when no still was taken.
    bool SnapshotToView();
    // The capture step for a still that is now the view picture: auto save,
    // the viewer outside the Normal size.
    void CaptureImageCom(const QImage& picture);
    // The camera's still button was pressed.
    void consumeStillTrigger();

    // --- the still service ---
    std::optional<QString> saveStill(const QImage& picture,
                                     const std::optional<QString>& scalePrefix) override;
    void captureStill(const QImage& picture) override { CaptureImageCom(picture); }
    SaveOffer offerToSaveView() override { return WhetherSaveImageMessage(); }

    // --- saving ---
    // Save_ImageFile: saves `picture` under the naming rules; the path
    // written, or nothing (the user was told why, or cancelled). A
    // measurement drawing carries `scalePrefix` in its name. `isView`: the
    // picture is the view still, whose unsaved state a success clears.
    std::optional<QString> Save_ImageFile(const QImage& picture,
                                          const std::optional<QString>& scalePrefix, bool isView);
    void SaveImage_BtnClick();
    // WhetherSaveImageMessage: offers to save an unsaved view still.
    SaveOffer WhetherSaveImageMessage();
    void DeleteImage();
    // Initial_ViewImageParameter: places the view still in its panel.
    void Initial_ViewImageParameter();

    // --- printing, viewer, About ---
    void PrintViewImage();
    void PrintSetClick();
    void ImageViewer_ToolClick();
    void ShowViewer();
    void AboutClick();

    // State the tests and the later parts read.
    int jpegQuality() const { return jpegQuality_; }
    int jpegQualityIndex() const { return jpegQualityIndex_; }
    double imageSizeFactor() const { return imageSizeFactor_; }
    // While timed capture of stills runs, stills save as with Auto Save.
    void setTimedStillCapture(bool on) { timedStills_ = on; }
    library::TImageViewForm* viewer() const { return viewer_.data(); }
    library::TAboutKQDlg* aboutDialog() const { return about_.data(); }
    QPrinter& printer();

private:
    camera::TVideoCameraDS* camera() const;
    void bindMenus();
    void chooseJpegQuality(int index);
    void chooseImageSize(int factor);
    void writeCounters();
    void loadCounters();
    void applyViewerRules(const ActionTable& table);
    void viewChanged();
    void showSaveFailure(const library::SaveOutcome& outcome);

    Workbench* bench_ = nullptr;
    QLabel* viewImage_ = nullptr;
    QWidget* viewPanel_ = nullptr;
    QAction* autoSaveItem_ = nullptr;
    QAction* qualityItems_[3] = {};
    QAction* resizeItems_[10] = {};
    QTimer* stillRetry_ = nullptr; // a press that met a busy moment
    QPointer<library::TImageViewForm> viewer_;
    QPointer<library::TAboutKQDlg> about_;
    std::unique_ptr<QPrinter> printer_;
    library::SaveDialog saveDialog_;
    library::PhotoCounters counters_;
    std::unique_ptr<library::StillSaving> saving_;
    int jpegQualityIndex_ = 1;
    int jpegQuality_ = 90;
    double imageSizeFactor_ = 1.0;
    int lastPictureWidth_ = 0;
    bool timedStills_ = false;
    bool busy_ = false; // a save or a question waits for the user
};

} // namespace app
