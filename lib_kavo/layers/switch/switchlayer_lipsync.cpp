// SwitchLayer: the lip-sync data file, "KavoSwitch1" and then lines of a frame number and a name.
#include "lib_kavo/layers/switch/switchlayer.h"

#include <cstring>

#include "framework/core/streams/qv_filestream.h"
#include "platform/system/platform_file.h"

namespace {

// Lines are read into this many bytes, the line end not counted.
constexpr int32_t kLineBytes = 128;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

// The text between the first and the last non-blank byte, in place.
char* Trimmed(char* text)
{
    while (IsBlank(*text))
        ++text;
    size_t length = std::strlen(text);
    while (length > 0 && IsBlank(text[length - 1]))
        text[--length] = 0;
    return text;
}

} // namespace

// A line whose number cannot be read is skipped; a name longer than the line buffer is cut there
// and the rest of its line skipped, so the rest is never taken for a line of its own.
void ReadSwitchPairs(QV_FileStream& file, AnimString& keys)
{
    char line[kLineBytes];
    for (;;) {
        int32_t frame = 0;
        if (!file.ReadInt(frame)) {
            if (file.AtEnd() || !file.SkipLine())
                return;
            continue;
        }
        const bool whole = file.ReadLine(kLineBytes, line);
        if (!whole && std::strlen(line) == static_cast<size_t>(kLineBytes - 1))
            file.SkipLine();
        const char* name = Trimmed(line);
        if (*name) {
            QV_String value;
            value.Set(name);
            keys.SetValue(frame, value);
        }
    }
}

bool SwitchLayer::SetSourceFile(const char* path)
{
    fSourceFile = path ? path : "";
    return LoadSourceFile();
}

bool SwitchLayer::LoadSourceFile()
{
    // The path comes from a document: a pipe or a device must not be opened.
    if (fSourceFile.Length() == 0 || !Platform::IsReadableRegularFile(fSourceFile.Buffer()))
        return false;
    QV_FileStream file;
    if (file.Open(fSourceFile.Buffer(), true) != 0)
        return false;
    char header[kLineBytes];
    file.ReadLine(kLineBytes, header);
    if (std::strcmp(header, "KavoSwitch1") != 0)
        return false;
    // Only a file that is ours replaces the keys, so a wrong or missing file loses none.
    fSwitchKeys.Clear(TotalTimingOffset());
    ReadSwitchPairs(file, fSwitchKeys);
    file.Close();
    SetCurFrame(LocalFrame());
    return true;
}
