// AudioRecordingWnd: an empty window.
#include "app/exportwindows/audiorecordingwnd.h"

#include "framework/core/text/localize.h"

AudioRecordingWnd::AudioRecordingWnd(KavoWnd* owner)
    : ClosableWnd(owner, Localize("/Windows/AudioRecording/Title=Audio Recording"), 320, 200)
{
}
