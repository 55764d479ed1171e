// The file dialog entry: hands the request to the installed presenter and checks its answer.
#include "platform/windows/platform_filedialog.h"

#include <sys/stat.h>

#include <atomic>

namespace Platform {

namespace {

// A request goes to whichever presenter is installed at that moment, and its answer reaches the
// caller only after it has been checked against the request and the file system.
std::atomic<FileDialogPresenter> gPresenter { nullptr };

bool IsKind(const std::string& path, mode_t kind)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

} // namespace

void SetFileDialogPresenter(FileDialogPresenter presenter)
{
    gPresenter = presenter;
}

bool RunFileDialog(const FileDialogRequest& request, std::string* path)
{
    // One load serves both the null test and the call, so a presenter removed in between by
    // another thread cannot become a call through null.
    FileDialogPresenter presenter = gPresenter;
    std::string answer;
    if (!presenter || !presenter(request, &answer) || answer.empty())
        return false;
    if (request.kind == FILE_DIALOG_OPEN && request.fileMustExist && !IsKind(answer, S_IFREG))
        return false;
    if (request.kind == FILE_DIALOG_FOLDER && !IsKind(answer, S_IFDIR))
        return false;
    if (path)
        *path = answer;
    return true;
}

} // namespace Platform
