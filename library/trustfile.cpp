// The trust file of the original platform's browser plug-in: a byte-order mark and one folder
// a line.
#include "library/trustfile.h"

#include "platform/brevik/bstring.h"
#include "platform/system/platform_desktop.h"
#include "platform/system/platform_file.h"

#include <cstdio>
#include <cstring>

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const int kTrustLineSize = 1024;

// The trust file was written in text mode on the original platform, where every "\n" became
// "\r\n": the lines keep the "\r\r\n" endings that gave.
void WriteTrustLine(std::FILE* file, const char* line)
{
    Platform::WriteText(file, line, std::strlen(line));
    Platform::WriteText(file, "\r\n", 2);
}

bool CreateTrustFile(const char* path, const char* line)
{
    std::FILE* file = Platform::OpenFile(path, "wb");
    if (!file)
        return false;
    Platform::WriteText(file, kByteOrderMark, 3);
    WriteTrustLine(file, line);
    std::fclose(file);
    return true;
}

void AppendTrustLine(const char* path, const char* line)
{
    std::FILE* file = Platform::OpenFile(path, "ab");
    if (!file)
        return;
    WriteTrustLine(file, line);
    std::fclose(file);
}

bool SameTextIgnoringCase(const char* a, const char* b)
{
    return BString(a).IsSameAs(b, false);
}

// Whether a trust file that begins with the byte-order mark lists the line already; false when
// it has no mark (or is empty), so that it is made anew.
bool ListsLine(std::FILE* file, const char* line, bool* hasMark)
{
    char buffer[kTrustLineSize];
    *hasMark = std::fgets(buffer, sizeof buffer, file) && std::strlen(buffer) >= 3
        && std::memcmp(buffer, kByteOrderMark, 3) == 0;
    if (!*hasMark)
        return false;
    std::fseek(file, 3, SEEK_SET);
    while (std::fgets(buffer, sizeof buffer, file)) {
        if (std::strlen(buffer) <= 1 || buffer[0] == '\r')
            continue;
        buffer[std::strcspn(buffer, "\r\n")] = 0;
        if (SameTextIgnoringCase(buffer, line))
            return true;
    }
    return false;
}

} // namespace

void AddTrustFileLine(const char* path, const char* line)
{
    if (!path || !*path || !line)
        return;
    Platform::PathKind kind = Platform::ResolvePath(path, nullptr);
    if (kind == Platform::PATH_MISSING || kind == Platform::PATH_FOLDER) {
        CreateTrustFile(path, line); // fails on a folder, which is left alone
        return;
    }
    if (kind != Platform::PATH_FILE)
        return; // a pipe or device is never opened
    std::FILE* file = Platform::OpenFile(path, "rb");
    if (!file) {
        AppendTrustLine(path, line);
        return;
    }
    bool hasMark = false;
    bool listed = ListsLine(file, line, &hasMark);
    std::fclose(file);
    if (listed)
        return;
    if (hasMark) {
        AppendTrustLine(path, line);
        return;
    }
    Platform::RemoveFile(path);
    CreateTrustFile(path, line);
}
