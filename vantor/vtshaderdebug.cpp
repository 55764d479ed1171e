// The shader log: opened and closed for every write, so it can be read or deleted meanwhile.
#include "vantor/vtshaderdebug.h"

#include "platform/brevik/bfile.h"
#include "platform/brevik/bpath.h"
#include "vantor/vtscene.h"
#include "vantor/vtscenedelegate.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

const char kSeparator[] = "============================================================================";
constexpr std::size_t kWorkBuffer = 1024;

// Set by VTShaderDebugSetLogFile; until then the default is looked up at each write, so that it
// follows the cache folder of the moment.
bool gLogFileSet = false;
BString gLogFile;

BString LogFile()
{
    return gLogFileSet ? gLogFile : BGorvePath("debugShaderPreview.log", 0).GetFullPath();
}

void WriteText(BFile& file, const char* text)
{
    file.Write(text, std::strlen(text));
}

void Write(const char* format, va_list arguments)
{
    BFile* file = BFile::OpenFile(LogFile().c_str(), BFile::msAppend, BFile::msPlain);
    if (!file)
        return;
    if (file->IsOpen()) {
        if (std::strlen(format) <= kWorkBuffer) {
            // An expansion longer than the work buffer is cut there.
            char buffer[kWorkBuffer];
            std::vsnprintf(buffer, sizeof buffer, format, arguments);
            WriteText(*file, buffer);
        } else {
            WriteText(*file, format);
            WriteText(*file, "\n");
            WriteText(*file, kSeparator);
            WriteText(*file, "\n");
        }
    }
    delete file;
}

} // namespace

void VTShaderDebugSetLogFile(const BPath& path)
{
    gLogFile = path.GetFullPath();
    gLogFileSet = !gLogFile.IsEmpty();
}

void VTShaderFileDebugReset()
{
    BFile* file = BFile::OpenFile(LogFile().c_str(), BFile::msWrite, BFile::msPlain);
    if (!file)
        return;
    if (file->IsOpen()) {
        WriteText(*file, "shader preview log file of gorve session started at ");
        WriteText(*file, VTShaderFileDebugTime().c_str());
        WriteText(*file, kSeparator);
        WriteText(*file, "\n");
    }
    delete file;
}

void VTShaderDebug(const char* format, ...)
{
    VTScene* scene = VTScene::mCurrentScene;
    VTSceneDelegate* delegate = scene ? scene->SceneDelegate() : nullptr;
    if (!format || !delegate || !delegate->WantsShaderLog())
        return;
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

void VTShaderFileDebug(const char* format, ...)
{
    if (!format)
        return;
    va_list arguments;
    va_start(arguments, format);
    Write(format, arguments);
    va_end(arguments);
}

BString VTShaderFileDebugTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The asctime form, line break included.
    std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &local);
    return BString(text);
}
