// QV_FileDialog: the open, save and folder dialog, drawn with the framework's widgets and
// installed as the presenter of the platform's file-dialog request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/gui/dialogs/qv_dialog.h"
#include "platform/windows/platform_filedialog.h"

class QV_PopupMenu;
class QV_ShortButton;
class QV_StaticText;
class QV_TextControl;
class QV_TextList;

// The list shows the current folder: sub-folders first (with a trailing '/'), then the files
// that match the selected filter, each group in byte order; names starting with '.' are left
// out. OK (and Return) acts on what the user gave last: a path typed into the folder field is
// entered (a folder) or chosen (a file); else, in a save dialog, the name field; else the
// selected line (a folder is entered, a file chosen). A folder dialog answers the current folder.
//
// The chosen path is absolute, in UTF-8, and goes into *answer when the dialog closes with OK;
// the dialog belongs to its window as every modal dialog does.
class QV_FileDialog : public QV_Dialog {
public:
    // Codes of the dialog's own controls.
    enum {
        MSG_FILE_LIST = -1200,
        MSG_FILE_LIST_OPEN = -1201,
        MSG_FOLDER_UP = -1202,
        MSG_FOLDER_HOME = -1203,
        MSG_FOLDER_DOCUMENTS = -1204,
        // The filter menu's items: this code + the filter's index.
        MSG_FILTER_FIRST = -1300,
    };

    // answer and chosen belong to the caller and outlive the dialog.
    QV_FileDialog(const Platform::FileDialogRequest& request, std::string* answer, bool* chosen);

    void HandleMessage(QV_Message* message) override;
    void UpdateWidgets(bool toValues) override;
    void OnClose(int32_t result) override;

    // Shows the folder; false (and a beep) when the path names no folder. A folder that cannot
    // be listed is shown empty, with a line saying so.
    bool EnterFolder(const std::string& folder);
    // The folder shown, absolute.
    const std::string& Folder() const { return fFolder; }
    // The names listed, in list order (folders without their '/').
    const std::vector<std::string>& Names() const { return fNames; }
    bool IsFolderAt(int32_t index) const;

    // Whether the name matches one of the ';'-separated wildcards ('*' and '?'), compared
    // case-insensitively; "*.*" matches every name.
    static bool MatchesPattern(const char* name, const char* patterns);

    Platform::FileDialogRequest fRequest;
    // Widgets, owned by the dialog's views.
    QV_TextControl* fFolderField;
    QV_TextControl* fNameField;
    QV_TextList* fList;
    QV_PopupMenu* fFilterMenu;
    QV_StaticText* fStatusLine;
    QV_ShortButton* fUpButton;
    int32_t fFilterIndex;

private:
    enum Outcome { OUTCOME_STAY, OUTCOME_REFUSED, OUTCOME_CHOSEN };

    void BuildViews();
    void FillList();
    void SetStatus(const char* text);
    // What OK does now, and with what.
    Outcome TakeInput();
    Outcome TakeTypedPath(const std::string& typed);
    Outcome TakeSaveName(const std::string& typed);
    Outcome TakeSelection();
    // A file to answer: checks must-exist and asks before replacing.
    Outcome Choose(const std::string& path);
    // A typed path made absolute against the current folder.
    std::string Resolve(const std::string& typed) const;
    void Finish();

    std::string* fAnswer;
    bool* fChosen;
    std::string fFolder;
    std::string fChoice;
    std::vector<std::string> fNames;
    // Count of folders at the start of fNames.
    size_t fFolderCount;
};

// Shows a QV_FileDialog for the request; the platform's presenter signature.
bool PresentFileDialog(const Platform::FileDialogRequest& request, std::string* path);

// Makes the dialog the presenter of the platform's file-dialog request.
void InstallFileDialog();
