// ScriptInterface: the clipboard and file commands of the main window, the click, the program
// folder, folder listings, side documents and fonts.
#include "scripting/kavo/scriptinterface.h"

#include <algorithm>
#include <cstring>

#include "framework/core/application/printscripterror.h"
#include "framework/core/application/qv_app.h"
#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/clicksound.h"
#include "scripting/kavo/kavoshell.h"

namespace {

// Turns script calls into numbered messages for the main window or its main layer, and handles
// program folder, side documents and fonts directly. Copy and paste go to the main layer and are
// dropped when there is none. Document commands pass through SendCommand, which sends nothing for
// a layer script. LoadDocument builds a document beside the open one and registers it, which
// DestroyDocument later requires. FillInFontList adds nothing until SetFontLister has supplied a
// function.
ScriptInterface::FontLister gFontLister = nullptr;

const char* const kDocumentType = "application/x-vnd.qv_kavodoc";

QV_Handler* MainLayer()
{
    KavoShell* shell = KavoShell::Installed();
    return shell && shell->MainWindow() ? shell->MainLayer() : nullptr;
}

void DispatchToMainLayer(QV_Message& message)
{
    if (QV_Handler* layer = MainLayer())
        layer->DispatchMessage(&message);
}

// Fills in what both copy commands share. Without a mesh the key is left out rather than set to
// null.
void CopyMessage(QV_Message& message, K_Mesh* mesh)
{
    message.Set("activateTool", "FALSE");
    if (mesh)
        message.SetPtr("mesh", mesh);
}

// b may be null when one extension is enough. The caller passes the extension in lower case, as a
// and b are written.
bool IsOneOf(const QV_String& extension, const char* a, const char* b)
{
    return extension == a || (b && extension == b);
}

} // namespace

bool ScriptInterface::IsCopyable()
{
    KavoShell* shell = KavoShell::Installed();
    // MainLayer() gives null without an installed shell, so testing it first also guards the shell
    // pointer used after it.
    return MainLayer() && shell->IsCopyable();
}

bool ScriptInterface::IsPasteable()
{
    KavoShell* shell = KavoShell::Installed();
    return MainLayer() && shell->IsPasteable();
}

void ScriptInterface::Click()
{
    if (KavoGlobals::DisableAudioFeedback)
        return;
    KavoShell* shell = KavoShell::Installed();
    // Without a window or main layer Play still runs, with a null player.
    QV_AudioPlayer* player = shell && shell->MainWindow() && shell->MainLayer() ? shell->SoundPlayer() : nullptr;
    ProcessClickSound().Play(player);
}

void ScriptInterface::Copy(K_Mesh* mesh)
{
    QV_Message message(3140);
    CopyMessage(message, mesh);
    DispatchToMainLayer(message);
}

void ScriptInterface::CopyAlternate(K_Mesh* mesh)
{
    QV_Message message(3140);
    message.Set("alternate", "TRUE");
    CopyMessage(message, mesh);
    DispatchToMainLayer(message);
}

void ScriptInterface::Paste()
{
    QV_Message message(3141);
    message.Set("abbreviatedPaste", "TRUE");
    DispatchToMainLayer(message);
}

void ScriptInterface::PasteAlternate()
{
    QV_Message message(3141);
    message.Set("alternate", "TRUE");
    message.Set("abbreviatedPaste", "TRUE");
    DispatchToMainLayer(message);
}

void ScriptInterface::SendCommand(int32_t command, const char* path)
{
    // A layer script runs while its document is stepped, perhaps on a render worker: opening,
    // saving or replacing documents then would free the tree under the walk.
    if (fLayerScript)
        return;
    QV_Message message(command);
    // A null path goes out as an empty string, so the message carries the key either way.
    message.Set("path", path ? path : "");
    DispatchToMainWindow(&message);
}

void ScriptInterface::FileOpen(const char* path)
{
    // A file of another type is ignored without a message, unlike in FileImport.
    if (QV_Path(path).GetMimeType() == kDocumentType)
        SendCommand(3111, path);
}

void ScriptInterface::FileSaveAs(const char* path)
{
    SendCommand(3114, path);
}

void ScriptInterface::FileRender(const char* path)
{
    SendCommand(3119, path);
}

// The first match wins: document type, then MIME category, then extension. A file whose category
// is image, video or audio does not reach the extension tests. 0 means that no import command
// fits.
int32_t ScriptInterface::ImportCommand(const char* path)
{
    const QV_Path file(path);
    if (file.GetMimeType() == kDocumentType)
        return 3126;
    const QV_String category = file.MimeCategory();
    if (category == "image")
        return 3127;
    if (category == "video")
        return 3128;
    if (category == "audio")
        return 3133;
    // Scripts pass names as users typed them: "Logo.SVG" is an SVG file.
    QV_String extension = file.Extension();
    extension.ToLower();
    if (IsOneOf(extension, "ai", "eps"))
        return 3130;
    if (IsOneOf(extension, "svg", "xml"))
        return 3129;
    if (IsOneOf(extension, "obj", nullptr))
        return 3134;
    // The figure program's plain scene files are written ".gvs"; older ones ".gv3".
    if (IsOneOf(extension, "gvs", "gvz") || extension == "gv3")
        return 3135;
    return 0;
}

void ScriptInterface::FileImport(const char* path)
{
    // SendCommand would stop a known type anyway; testing here also keeps a layer script from
    // printing the error below for an unknown one.
    if (fLayerScript)
        return;
    const int32_t command = ImportCommand(path);
    if (command != 0) {
        SendCommand(command, path);
        return;
    }
    // Nothing handles command 0: say so rather than let the script believe the file came in.
    QV_String line("FileImport: unsupported file type: ");
    line.Append(path ? path : "");
    PrintScriptError(line.Buffer());
}

const char* ScriptInterface::AppDir()
{
    // Static, so the returned buffer outlives the call. The next call assigns the string again, so
    // a caller that needs the text longer must copy it.
    static QV_String folder;
    folder = QV_App::ProgramFolder();
    return folder.Buffer();
}

KavoDoc* ScriptInterface::LoadDocument(const char* path)
{
    QV_FileStream file;
    if (fLayerScript || !path || file.Open(path, true) != 0)
        return nullptr;
    KavoDoc* document = new KavoDoc(file);
    file.Close();
    // The constructor cannot return a failure, so it is read from the flag. A document that failed
    // is deleted before it is registered.
    if (document->fReadError) {
        delete document;
        return nullptr;
    }
    document->SetPath(path);
    // From here the caller holds the document until it passes it to DestroyDocument, which accepts
    // registered documents only.
    NoteLoadedDocument(document);
    return document;
}

void ScriptInterface::SetFontLister(FontLister lister)
{
    // One pointer serves all interfaces; null turns FillInFontList off.
    gFontLister = lister;
}

void ScriptInterface::FillInFontList(QV_TextList& list)
{
    if (!gFontLister)
        return;
    std::vector<std::string> names;
    gFontLister(names);
    for (const std::string& name : names)
        list.AddItemAlphabetically(name.c_str(), true);
}
