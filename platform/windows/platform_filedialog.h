// The open, save and folder dialogs: one request, answered by whoever presents the dialog.
#pragma once

#include <string>
#include <vector>

namespace Platform {

enum FileDialogKind {
    FILE_DIALOG_OPEN = 0,
    FILE_DIALOG_SAVE = 1,
    FILE_DIALOG_FOLDER = 2,
};

// One entry of a dialog's type list; the pattern lists wildcards separated by ';' ("*.wav;*.aif").
struct FileFilter {
    std::string name;
    std::string pattern;
};

struct FileDialogRequest {
    FileDialogKind kind = FILE_DIALOG_OPEN;
    // The owner window (the window layer's own object), null for none.
    void* owner = nullptr;
    std::string title;
    // Open and save dialogs: the type list; the first entry is selected.
    std::vector<FileFilter> filters;
    // The file name proposed at first; empty for none.
    std::string fileName;
    // The folder shown at first; empty for the current folder.
    std::string initialFolder;
    // Save dialogs: added, after a '.', to a typed name without an extension, before the
    // presenter asks about overwriting.
    std::string defaultExtension;
    // Open dialogs: only an existing file is accepted.
    bool fileMustExist = false;
    // Save dialogs: choosing an existing file asks first whether to replace it.
    bool confirmOverwrite = false;
};

// Shows the dialog and answers true with the chosen path, or false when it was cancelled.
using FileDialogPresenter = bool (*)(const FileDialogRequest& request, std::string* path);

// The window layer installs the dialog it draws; tests install scripted answers. Null removes it.
void SetFileDialogPresenter(FileDialogPresenter presenter);

// Runs the installed presenter; without one the dialog counts as cancelled. An answer that
// breaks the request (an empty path, a missing file where one must exist, a folder dialog
// answered with no folder) counts as cancelled too.
bool RunFileDialog(const FileDialogRequest& request, std::string* path);

} // namespace Platform
