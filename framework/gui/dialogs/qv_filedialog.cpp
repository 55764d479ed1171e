// QV_FileDialog: lists a folder, moves between folders and picks the file or folder to answer.
#include "framework/gui/dialogs/qv_filedialog.h"

#include <algorithm>

#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/qv_wnd.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/lists/qv_scrollbar.h"
#include "framework/gui/widgets/buttons/qv_shortbutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "platform/media/platform_beep.h"
#include "platform/system/platform_desktop.h"
#include "platform/system/platform_file.h"
#include "platform/system/platform_process.h"

namespace {

// Shows one folder at a time and turns a picked row, a typed path or a save name into the path to
// answer. HandleMessage holds OK back until TakeInput reports a chosen path; then the message goes
// on to the window, which ends the dialog, and OnClose copies fChoice to the caller's variables.
// An attempt has one of three outcomes: refused beeps, stay keeps the dialog open and chosen ends
// it. FillList rebuilds the rows, fNames and fFolderCount together, so a row number is also an
// index into fNames.
const int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
const int32_t kSpacing = 6;
const int32_t kMargin = 8;
const int32_t kListWidth = 440;
const int32_t kListHeight = 260;
const int32_t kButtonWidth = 64;
// More filters than this are not offered: their codes would run into other codes.
const int32_t kMaxFilters = 64;

// A text list that also reports a double click on one of its lines.
class FileListView : public QV_TextList {
public:
    FileListView() : QV_TextList(QV_FileDialog::MSG_FILE_LIST) {}

    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t modifiers, QV_Message* event) override
    {
        // The base class handles the press first, because the open message sent below makes the
        // dialog act on the list's current selection.
        QV_TextList::MouseDown(x, y, button, modifiers, event);
        bool doubleClick = false;
        if (!event || !event->GetBool("doubleclick", doubleClick) || !doubleClick || !IsEnabled())
            return;
        const int32_t count = CountItems();
        // A double click counts only on a row: not below the last one and not in the strip at the
        // right where the scroll bar lies. The count is tested first, so that an empty list is not
        // asked for line -1.
        if (count > 0 && y >= LineTop(0) && y < LineTop(count - 1) + LineHeight() &&
            x < Bounds().right - StandardScrollBarWidth())
            SendWhat(QV_FileDialog::MSG_FILE_LIST_OPEN);
    }
};

char LowerAscii(char c)
{
    // Only A to Z are folded. Other bytes, including those of UTF-8 sequences, are compared as
    // they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsContinuationByte(char c)
{
    // In UTF-8 each byte after the first of a sequence has the top bits 10.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// '*' any run, '?' one character (a whole UTF-8 sequence); letters compared without case.
bool MatchesWildcard(const char* name, const char* pattern, const char* patternEnd)
{
    // The last star seen and the place in the name where its run currently ends. On a mismatch the
    // star takes one more byte and the rest of the pattern is tried again. With "*.gz" and
    // "a.tar.gz", the first dot fits, "t" against "g" fails, and the star grows until the final
    // ".gz" fits.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (pattern < patternEnd && *pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (pattern < patternEnd && *pattern == '?') {
            ++pattern;
            ++name;
            while (IsContinuationByte(*name))
                ++name;
        } else if (pattern < patternEnd && LowerAscii(*pattern) == LowerAscii(*name)) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so only stars may remain, each standing for an empty run: "a*" matches
    // "a", while "a?" does not.
    while (pattern < patternEnd && *pattern == '*')
        ++pattern;
    return pattern == patternEnd;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // The root already ends in a slash, so "/" and "tmp" give "/tmp" and not "//tmp".
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentFolder(const std::string& folder)
{
    // "/home/docs" gives "/home", and "/home" gives "/". The root is its own parent, so going up
    // from there stays put.
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return folder.substr(0, slash);
}

bool HasExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // The dot must lie in the last component and not be its first character. In "/a/b.txt" the
    // slash is at 2 and the dot at 4, which counts; in "/a/.rc" the dot is at 3, which does not.
    return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

const char* DefaultTitle(Platform::FileDialogKind kind)
{
    switch (kind) {
    case Platform::FILE_DIALOG_SAVE: return Localize("/Dialogs/FileDialog/SaveTitle=Save As");
    case Platform::FILE_DIALOG_FOLDER: return Localize("/Dialogs/FileDialog/FolderTitle=Select Folder");
    default: return Localize("/Dialogs/FileDialog/OpenTitle=Open");
    }
}

QV_Wnd* LiveOwner(void* owner)
{
    // The request carries the owner as an untyped pointer, so it is checked against the live
    // windows before use. A window that is gone leaves the dialog without an owner.
    QV_Wnd* window = static_cast<QV_Wnd*>(owner);
    return window && QV_Wnd::IsLiveWindow(window) ? window : nullptr;
}

} // namespace

QV_FileDialog::QV_FileDialog(const Platform::FileDialogRequest& request, std::string* answer, bool* chosen)
    : QV_Dialog(request.title.empty() ? DefaultTitle(request.kind) : request.title.c_str(), LiveOwner(request.owner))
    , fRequest(request)
    , fFolderField(nullptr)
    , fNameField(nullptr)
    , fList(nullptr)
    , fFilterMenu(nullptr)
    , fStatusLine(nullptr)
    , fUpButton(nullptr)
    , fFilterIndex(0)
    , fAnswer(answer)
    , fChosen(chosen)
    , fFolderCount(0)
{
    fName.Set("QV_FileDialog");
    // Cut in the dialog's own copy before the views are built, so that the menu's codes and the
    // filter indexes cover the same entries.
    if (fRequest.filters.size() > static_cast<size_t>(kMaxFilters))
        fRequest.filters.resize(kMaxFilters);
    BuildViews();
}

void QV_FileDialog::BuildViews()
{
    QV_LayoutView* column =
        new QV_LayoutView(kFollow, QV_LayoutView::DIRECTION_COLUMN, kSpacing, kMargin, kMargin);

    column->PushH(QV_View::ALIGN_LEFT, 4);
    fFolderField = new QV_TextControl(kListWidth - 180, "", 0, FIELD_TEXT);
    column->AddChild(fFolderField, QV_View::ALIGN_CENTER);
    fUpButton = new QV_ShortButton(Localize("/Dialogs/FileDialog/Up=Up"), MSG_FOLDER_UP);
    column->AddChild(fUpButton, QV_View::ALIGN_CENTER);
    column->AddChild(new QV_ShortButton(Localize("/Dialogs/FileDialog/Home=Home"), MSG_FOLDER_HOME),
                     QV_View::ALIGN_CENTER);
    column->AddChild(new QV_ShortButton(Localize("/Dialogs/FileDialog/Documents=Documents"), MSG_FOLDER_DOCUMENTS),
                     QV_View::ALIGN_CENTER);
    column->Pop();

    fList = new FileListView();
    fList->SetSize(kListWidth, kListHeight);
    column->AddChild(fList, QV_View::ALIGN_LEFT);

    fStatusLine = new QV_StaticText("");
    fStatusLine->SetSize(kListWidth, StandardWidgetHeight());
    column->AddChild(fStatusLine, QV_View::ALIGN_LEFT);

    // fNameField exists only when saving, so code shared by the other kinds must test it for null.
    if (fRequest.kind == Platform::FILE_DIALOG_SAVE) {
        column->PushH(QV_View::ALIGN_LEFT, 4);
        column->AddChild(new QV_StaticText(Localize("/Dialogs/FileDialog/Name=Name:")), QV_View::ALIGN_CENTER);
        fNameField = new QV_TextControl(kListWidth - 80, "", 0, FIELD_TEXT);
        column->AddChild(fNameField, QV_View::ALIGN_CENTER);
        column->Pop();
    }
    if (fRequest.kind != Platform::FILE_DIALOG_FOLDER && !fRequest.filters.empty()) {
        column->PushH(QV_View::ALIGN_LEFT, 4);
        column->AddChild(new QV_StaticText(Localize("/Dialogs/FileDialog/Type=Type:")), QV_View::ALIGN_CENTER);
        fFilterMenu = new QV_PopupMenu(kListWidth - 80, true, kFollow);
        QV_Menu* menu = new QV_Menu("");
        // Each item's code is MSG_FILTER_FIRST plus its index, and HandleMessage subtracts it
        // again: the third filter sends MSG_FILTER_FIRST + 2 and selects index 2.
        for (size_t i = 0; i < fRequest.filters.size(); ++i)
            menu->AddItem(fRequest.filters[i].name.c_str(), 0, MSG_FILTER_FIRST + static_cast<int32_t>(i), 0);
        // Matches the starting fFilterIndex of 0.
        menu->SetChecked(MSG_FILTER_FIRST, true);
        fFilterMenu->SetMenu(menu);
        column->AddChild(fFilterMenu, QV_View::ALIGN_CENTER);
        column->Pop();
    }

    column->PushH(QV_View::ALIGN_RIGHT, 4);
    QV_Button* cancel = new QV_Button(Localize("/Dialogs/FileDialog/Cancel=Cancel"), MSG_CANCEL, kButtonWidth,
                                      false, kFollow);
    QV_Button* ok = new QV_Button(Localize("/Dialogs/FileDialog/OK=OK"), MSG_OK, kButtonWidth, true, kFollow);
    column->AddChild(cancel, QV_View::ALIGN_LEFT);
    column->AddChild(ok, QV_View::ALIGN_LEFT);
    column->Pop();

    AddView(column);
    // This row is built here and not by AddOkCancelRow, so the two buttons that the keyboard
    // presses must be set by hand.
    fDefaultButton = ok;
    fCancelButton = cancel;
}

void QV_FileDialog::UpdateWidgets(bool toValues)
{
    // Nothing is left to copy back: fChoice was set before OK was passed on to the window.
    if (toValues)
        return;
    std::string folder = fRequest.initialFolder.empty() ? std::string(".") : fRequest.initialFolder;
    // The first folder is shown even when it cannot be listed: the dialog says so and stays usable.
    fFolder = Platform::AbsolutePath(folder.c_str());
    FillList();
    if (fNameField) {
        fNameField->SetValue(fRequest.fileName.c_str());
        fNameField->SelectAll();
        SetFocusView(fNameField);
    }
}

void QV_FileDialog::OnClose(int32_t result)
{
    // After Cancel the caller's variables keep what they held.
    if (result != MSG_OK)
        return;
    if (fAnswer)
        *fAnswer = fChoice;
    if (fChosen)
        *fChosen = true;
}

bool QV_FileDialog::EnterFolder(const std::string& folder)
{
    std::string resolved;
    const std::string absolute = Platform::AbsolutePath(folder.c_str());
    // Checked before fFolder changes, so a failed move beeps and leaves the old folder and its
    // list in place. fFolder then takes the absolute path, not the resolved one.
    if (absolute.empty() || Platform::ResolvePath(absolute.c_str(), &resolved) != Platform::PATH_FOLDER) {
        Platform::MessageBeep();
        return false;
    }
    fFolder = absolute;
    FillList();
    return true;
}

bool QV_FileDialog::IsFolderAt(int32_t index) const
{
    // Folders fill the first fFolderCount places of fNames, so the index alone tells a folder from
    // a file.
    return index >= 0 && static_cast<size_t>(index) < fFolderCount;
}

void QV_FileDialog::FillList()
{
    std::vector<std::string> folders;
    std::vector<std::string> files;
    Platform::FolderListing* listing = Platform::OpenFolder(fFolder.c_str());
    if (listing) {
        const bool foldersOnly = fRequest.kind == Platform::FILE_DIALOG_FOLDER;
        // fFilterIndex can be used unchecked because HandleMessage accepts only indexes below the
        // number of filters. A request without filters lists all kinds of file names.
        const std::string pattern =
            fRequest.filters.empty() ? std::string("*.*") : fRequest.filters[fFilterIndex].pattern;
        while (const char* entry = Platform::NextFolderEntry(listing)) {
            // Skips "." and ".." along with every other name that begins with a dot.
            if (entry[0] == '.')
                continue;
            std::string resolved;
            const Platform::PathKind kind = Platform::ResolvePath(JoinPath(fFolder, entry).c_str(), &resolved);
            // Folders are listed whatever the filter says, or the user could not move through
            // them. Entries that resolve to neither a folder nor a file are left out.
            if (kind == Platform::PATH_FOLDER)
                folders.push_back(entry);
            else if (kind == Platform::PATH_FILE && !foldersOnly && MatchesPattern(entry, pattern.c_str()))
                files.push_back(entry);
        }
        Platform::CloseFolder(listing);
    }
    // Each group is sorted by byte value, so "Zoo" comes before "apple".
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    fFolderCount = folders.size();
    // With two folders and three files, rows 0 and 1 are the folders and rows 2 to 4 the files.
    fNames = folders;
    fNames.insert(fNames.end(), files.begin(), files.end());

    while (fList->CountItems() > 0)
        fList->RemoveItem(fList->CountItems() - 1, false);
    // The slash is added to the shown text only; fNames keeps the bare name for JoinPath.
    for (size_t i = 0; i < fNames.size(); ++i)
        fList->AddItem(i < fFolderCount ? (fNames[i] + "/").c_str() : fNames[i].c_str(), false);
    // Scrolled to the top with nothing selected, so OK does nothing the user did not pick.
    fList->SetSelItem(0, false);
    fList->fSelected = -1;
    fList->Redraw(true);

    // The field must hold exactly fFolder, because TakeInput takes any other text for a path the
    // user typed.
    fFolderField->SetValue(fFolder.c_str());
    // The listing is closed by now; its pointer serves only to tell whether the folder could be
    // opened.
    SetStatus(listing ? "" : Localize("/Dialogs/FileDialog/CannotList=This folder cannot be read."));
}

void QV_FileDialog::SetStatus(const char* text)
{
    fStatusLine->fText.Set(text);
    fStatusLine->Invalidate();
}

std::string QV_FileDialog::Resolve(const std::string& typed) const
{
    // A typed path without a leading slash is relative to the folder on show: "b/c" in "/a"
    // becomes "/a/b/c".
    if (!typed.empty() && typed[0] == '/')
        return Platform::AbsolutePath(typed.c_str());
    return Platform::AbsolutePath(JoinPath(fFolder, typed).c_str());
}

QV_FileDialog::Outcome QV_FileDialog::TakeInput()
{
    const std::string typed = fFolderField->Value();
    // An edited path field goes before the selection and the save name. An emptied field counts as
    // not edited.
    if (!typed.empty() && typed != fFolder)
        return TakeTypedPath(typed);
    switch (fRequest.kind) {
    case Platform::FILE_DIALOG_FOLDER:
        // The answer is the folder on show, not a selected row; a folder in the list has to be
        // opened first to be chosen.
        fChoice = fFolder;
        return OUTCOME_CHOSEN;
    case Platform::FILE_DIALOG_SAVE: return TakeSaveName(fNameField->Value());
    default: return TakeSelection();
    }
}

QV_FileDialog::Outcome QV_FileDialog::TakeTypedPath(const std::string& typed)
{
    const std::string path = Resolve(typed);
    std::string resolved;
    switch (Platform::ResolvePath(path.c_str(), &resolved)) {
    // A typed folder is entered and not answered, even when choosing folders. The field then
    // equals fFolder, so a second OK chooses it.
    case Platform::PATH_FOLDER: return EnterFolder(path) ? OUTCOME_STAY : OUTCOME_REFUSED;
    case Platform::PATH_FILE:
        return fRequest.kind == Platform::FILE_DIALOG_FOLDER ? OUTCOME_REFUSED : Choose(path);
    case Platform::PATH_MISSING:
        // A missing path may be a new file to save. The path is absolute by now, so TakeSaveName
        // resolves it without adding fFolder again.
        if (fRequest.kind == Platform::FILE_DIALOG_SAVE)
            return TakeSaveName(path);
        if (fRequest.kind == Platform::FILE_DIALOG_OPEN && !fRequest.fileMustExist)
            return Choose(path);
        return OUTCOME_REFUSED;
    default: return OUTCOME_REFUSED;
    }
}

QV_FileDialog::Outcome QV_FileDialog::TakeSaveName(const std::string& typed)
{
    if (typed.empty())
        return OUTCOME_REFUSED;
    std::string path = Resolve(typed);
    std::string resolved;
    // Looked at before the extension is added, so that typing the name of an existing folder opens
    // it.
    if (Platform::ResolvePath(path.c_str(), &resolved) == Platform::PATH_FOLDER)
        return EnterFolder(path) ? OUTCOME_STAY : OUTCOME_REFUSED;
    // With the default extension "txt", "report" becomes "report.txt" while "report.pdf" stays as
    // typed.
    if (!fRequest.defaultExtension.empty() && !HasExtension(path))
        path += "." + fRequest.defaultExtension;
    // A file can only be saved into an existing folder; none is created here.
    if (!Platform::FolderExists(ParentFolder(path).c_str()))
        return OUTCOME_REFUSED;
    return Choose(path);
}

QV_FileDialog::Outcome QV_FileDialog::TakeSelection()
{
    const int32_t index = fList->fSelected;
    // FillList leaves fSelected at -1, so OK on a freshly shown folder is refused until a row is
    // picked.
    if (index < 0 || static_cast<size_t>(index) >= fNames.size())
        return OUTCOME_REFUSED;
    const std::string path = JoinPath(fFolder, fNames[index]);
    if (IsFolderAt(index))
        return EnterFolder(path) ? OUTCOME_STAY : OUTCOME_REFUSED;
    return Choose(path);
}

QV_FileDialog::Outcome QV_FileDialog::Choose(const std::string& path)
{
    std::string resolved;
    // Resolved again here because TakeSaveName may have added an extension, and the new name can
    // belong to another file or even a folder.
    const Platform::PathKind kind = Platform::ResolvePath(path.c_str(), &resolved);
    if (kind == Platform::PATH_FOLDER)
        return EnterFolder(path) ? OUTCOME_STAY : OUTCOME_REFUSED;
    if (kind == Platform::PATH_OTHER)
        return OUTCOME_REFUSED;
    if (fRequest.kind == Platform::FILE_DIALOG_OPEN && fRequest.fileMustExist && kind != Platform::PATH_FILE)
        return OUTCOME_REFUSED;
    if (fRequest.kind == Platform::FILE_DIALOG_SAVE && fRequest.confirmOverwrite && kind == Platform::PATH_FILE) {
        const std::string name = path.substr(path.rfind('/') + 1);
        const std::string message = name + Localize("/Dialogs/FileDialog/Exists= already exists.");
        const int answer = Alert(Window(), ALERT_QUESTION, message.c_str(),
                                 Localize("/Dialogs/FileDialog/Replace=Do you want to replace it?"), nullptr,
                                 Localize("/Dialogs/FileDialog/Yes=Yes"), Localize("/Dialogs/FileDialog/No=No"),
                                 nullptr);
        // Answer 0 is the first button, Yes. Anything else keeps the dialog open without a beep,
        // so the user can change the name.
        if (answer != 0)
            return OUTCOME_STAY;
    }
    fChoice = path;
    return OUTCOME_CHOSEN;
}

void QV_FileDialog::Finish()
{
    QV_Message ok(MSG_OK);
    // Goes straight to the base class. This class's own handler would run TakeInput on top of the
    // choice already made, and could ask about replacing a file twice.
    QV_Dialog::HandleMessage(&ok);
}

void QV_FileDialog::HandleMessage(QV_Message* message)
{
    const int32_t what = message->fWhat;
    switch (what) {
    case MSG_OK: {
        const Outcome outcome = TakeInput();
        if (outcome == OUTCOME_REFUSED)
            Platform::MessageBeep();
        // Only a chosen path lets OK through to the window; otherwise the message stops here and
        // the dialog remains.
        if (outcome == OUTCOME_CHOSEN)
            QV_Dialog::HandleMessage(message);
        return;
    }
    case MSG_FILE_LIST: {
        const int32_t index = fList->fSelected;
        // Selecting a folder leaves the name alone, so a name typed for saving survives moving
        // between folders.
        if (fNameField && index >= 0 && static_cast<size_t>(index) < fNames.size() && !IsFolderAt(index))
            fNameField->SetValue(fNames[index].c_str());
        return;
    }
    case MSG_FILE_LIST_OPEN: {
        const Outcome outcome = TakeSelection();
        if (outcome == OUTCOME_REFUSED)
            Platform::MessageBeep();
        if (outcome == OUTCOME_CHOSEN)
            Finish();
        return;
    }
    case MSG_FOLDER_UP: EnterFolder(ParentFolder(fFolder)); return;
    case MSG_FOLDER_HOME: EnterFolder(Platform::HomeFolder()); return;
    case MSG_FOLDER_DOCUMENTS: EnterFolder(Platform::DocumentsFolder()); return;
    default: break;
    }
    // Reached only by codes the switch did not handle. Codes below MSG_FILTER_FIRST give a
    // negative difference and, like those past the last filter, go to the base class.
    const int32_t filter = what - MSG_FILTER_FIRST;
    if (filter >= 0 && static_cast<size_t>(filter) < fRequest.filters.size()) {
        fFilterIndex = filter;
        FillList();
        return;
    }
    QV_Dialog::HandleMessage(message);
}

bool QV_FileDialog::MatchesPattern(const char* name, const char* patterns)
{
    if (!name || !patterns)
        return false;
    const char* start = patterns;
    // Goes through patterns separated by semicolons, with spaces around each dropped: "*.txt;
    // *.md" is tried as "*.txt" and then "*.md". An empty piece matches nothing.
    for (;;) {
        while (*start == ' ')
            ++start;
        const char* end = start;
        while (*end && *end != ';')
            ++end;
        const char* last = end;
        while (last > start && last[-1] == ' ')
            --last;
        const std::string wildcard(start, last);
        // "*.*" stands for every name, including those without a dot: "README" is accepted here
        // although MatchesWildcard would refuse it.
        if (wildcard == "*.*" || (!wildcard.empty() && MatchesWildcard(name, start, last)))
            return true;
        if (!*end)
            return false;
        start = end + 1;
    }
}

bool PresentFileDialog(const Platform::FileDialogRequest& request, std::string* path)
{
    std::string answer;
    bool chosen = false;
    // The dialog is deleted before DoModal returns, so its result arrives in these two locals,
    // which outlive it.
    const int32_t result = (new QV_FileDialog(request, &answer, &chosen))->DoModal();
    // On failure the caller's path is left unchanged.
    if (result != MSG_OK || !chosen)
        return false;
    if (path)
        *path = answer;
    return true;
}

void InstallFileDialog()
{
    Platform::SetFileDialogPresenter(PresentFileDialog);
}
