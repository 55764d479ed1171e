// MakeTempFilePath and GetTempFolder over the platform's private temporary folder.
#include "framework/core/application/tempfilepath.h"

#include "framework/core/application/qv_app.h"
#include "platform/platform_tempfile.h"

#include <string>

QV_String GetTempFolder()
{
    if (gApp)
        return gApp->TempFolder();
    return QV_String(Platform::PrivateTempFolder(nullptr).c_str());
}

QV_String MakeTempFilePath()
{
    QV_String folder = GetTempFolder();
    if (folder.IsEmpty())
        return QV_String();
    return QV_String(Platform::CreateTempFile(folder.Buffer(), "qv_temp_").c_str());
}
