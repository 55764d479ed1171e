// VideoUploadDlog: confirms the movie about to be uploaded (3123 video service, 3124 social
// service), showing its file name and a frame of it, and offers to choose another movie.
#pragma once

#include <cstdint>

#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/dialogs/qv_dialog.h"

class QV_StaticPicture;
class QV_StaticText;
class QV_Wnd;

// The movie is the one KavoPrefs::PreviousExportedMovie names.
class VideoUploadDlog : public QV_Dialog {
public:
    static constexpr int32_t kChangeMovie = 9201;
    // The longer side of a picture scaled down.
    static constexpr int32_t kPictureSide = 640;

    VideoUploadDlog(QV_Wnd* owner, int32_t command);

    // kChangeMovie: ends the dialog with Cancel, forgets the stored movie and sends the upload
    // command again, so that the main window asks for a movie.
    void HandleMessage(QV_Message* message) override;

    // Frame n / 4 of the movie, scaled down to fit 640 × 640; a 32 × 32 red picture when the
    // movie opened but no image could be had for it. false when the movie cannot be opened
    // (the picture is then left empty).
    static bool MakePicture(const char* path, QV_BaseImage& picture);

    int32_t Command() const { return fCommand; }
    const QV_BaseImage& Picture() const { return fPicture; }
    QV_StaticText* FileNameLabel() const { return fFileName; }
    // Null when the movie could not be opened.
    QV_StaticPicture* PictureView() const { return fPictureView; }

private:
    int32_t fCommand;
    QV_BaseImage fPicture;
    QV_StaticText* fFileName = nullptr;
    QV_StaticPicture* fPictureView = nullptr;
};
