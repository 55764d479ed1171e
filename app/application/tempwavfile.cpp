// WriteTempWavFile: a new exclusive temporary file that the document's mix fills.
#include "app/application/tempwavfile.h"

#include "framework/core/application/tempfilepath.h"
#include "lib_kavo/document/kavodoc.h"
#include "platform/system/platform_file.h"

// The path is made before the mix starts, and each failure ends in an empty string, so a caller
// needs just one test.
QV_String WriteTempWavFile(KavoDoc* document, int32_t startFrame, int32_t endFrame)
{
    if (!document)
        return QV_String();
    QV_String path = MakeTempFilePath("wav");
    if (path.IsEmpty())
        return path;
    if (!document->MixAudio(startFrame, endFrame, path.Buffer())) {
        // With no path answered, nobody could remove the file later.
        Platform::RemoveFile(path.Buffer());
        return QV_String();
    }
    return path;
}
