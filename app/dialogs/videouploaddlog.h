// VideoUploadDlog: the video upload dialog of 3123 (video service) or 3124 (social service),
// run modally; it may change the movie path preference.
#pragma once

#include <cstdint>

class QV_Wnd;

class VideoUploadDlog {
public:
    VideoUploadDlog(QV_Wnd* owner, int32_t command);
    // MSG_OK (-1006) when the upload should go ahead. The dialog comes with the dialogs' work;
    // until then it answers Cancel, so nothing is uploaded.
    int32_t DoModal();
    int32_t Command() const { return fCommand; }

private:
    int32_t fCommand;
};
