// AudioRecordingWnd: the audio recording window.
#pragma once

#include "app/exportwindows/closablewnd.h"

class AudioRecordingWnd : public ClosableWnd {
public:
    // The recorder comes with the import and export windows' work: this window never records.
    explicit AudioRecordingWnd(KavoWnd* owner);
    // While it records, the soundtrack is left as it is.
    bool IsRecording() const { return fRecording; }
    bool fRecording = false;
};
