// The file dialogs over the platform's dialog interface.
#include "framework/core/application/filedialog.h"

#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "platform/windows/platform_filedialog.h"

#include <string>
#include <vector>

namespace {

// Each dialog function fills a Platform::FileDialogRequest, replacing null texts with defaults,
// and passes it to Answer. Answer runs the dialog and, if a path comes back, dispatches it to the
// handler as a short-lived record. The calls share no state and finish before they return, so the
// handler runs inside the caller's own call.
const char kAllFilesName[] = "All Files";
const char kAllFilesPattern[] = "*.*";
const char kUntitled[] = "Untitled";

// "name!pattern!name!pattern!..." into pairs; a name left without a pattern is dropped.
std::vector<Platform::FileFilter> ParseFilters(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('!', start);
        if (end == std::string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // Empty parts are kept, so names and patterns stay in step. "All Files!*.*!" has 14
    // characters: the second '!' at 13 sets start to 14, which ends the loop with two parts and
    // one pair.
    std::vector<Platform::FileFilter> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
        filters.push_back(Platform::FileFilter { parts[i], parts[i + 1] });
    return filters;
}

void Answer(const Platform::FileDialogRequest& request, QV_Handler* handler, int32_t what)
{
    std::string path;
    // The dialog is tested first, so it opens even with a null handler; the chosen path is then
    // discarded.
    if (!Platform::RunFileDialog(request, &path) || !handler)
        return;
    QV_Message* answer = new QV_Message(what);
    answer->Set("path", path.c_str());
    handler->DispatchMessage(answer);
    // The record is gone after the dispatch, so a handler that needs the path later must copy it.
    delete answer;
}

} // namespace

void ShowOpenFileDialog(const char* title, QV_Handler* handler, QV_Wnd* parent, int32_t what,
                        const char* filterName, const char* filterPattern)
{
    std::string filterText = filterName ? filterName : kAllFilesName;
    filterText += '!';
    filterText += filterPattern ? filterPattern : kAllFilesPattern;
    filterText += '!';

    Platform::FileDialogRequest request;
    request.kind = Platform::FILE_DIALOG_OPEN;
    request.owner = parent;
    request.title = title ? title : "";
    request.filters = ParseFilters(filterText);
    request.fileMustExist = true;
    Answer(request, handler, what);
}

void ShowSaveFileDialog(const char* title, QV_Handler* handler, QV_Wnd* parent, int32_t what,
                        const char* suggestedName, const char* initialFolder)
{
    Platform::FileDialogRequest request;
    request.kind = Platform::FILE_DIALOG_SAVE;
    request.owner = parent;
    request.title = title ? title : "";
    request.filters.push_back(Platform::FileFilter { kAllFilesName, kAllFilesPattern });
    request.fileName = suggestedName ? suggestedName : kUntitled;
    if (suggestedName) {
        std::string name(suggestedName);
        size_t dot = name.rfind('.');
        // Takes the text after the last dot, without the dot: "walk.final.png" gives "png". A name
        // with no dot sets no default extension.
        if (dot != std::string::npos)
            request.defaultExtension = name.substr(dot + 1);
    }
    request.initialFolder = initialFolder ? initialFolder : "";
    request.confirmOverwrite = true;
    Answer(request, handler, what);
}

void ShowFolderDialog(QV_Wnd* parent, const char* title, QV_Handler* handler)
{
    Platform::FileDialogRequest request;
    request.kind = Platform::FILE_DIALOG_FOLDER;
    request.owner = parent;
    request.title = title ? title : "";
    Answer(request, handler, kFolderChosen);
}
