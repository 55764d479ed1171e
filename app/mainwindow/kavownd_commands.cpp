// KavoWnd: gather media, project settings, render, exports, imports, help, web pages and uploads.
#include "app/mainwindow/kavownd.h"
#include "app/help/scriptapireference.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/application/kavo.h"
#include "app/application/kavoprefs.h"
#include "app/dialogs/aboutscripts.h"
#include "app/dialogs/genericprogress.h"
#include "app/charwizard/characterwizarddialog.h"
#include "app/dialogs/insertlayerdlog.h"
#include "app/dialogs/projdlog.h"
#include "app/dialogs/videouploaddlog.h"
#include "app/exportwindows/animdlog.h"
#include "app/exportwindows/animwnd.h"
#include "app/exportwindows/batchwnd.h"
#include "app/exportwindows/renderwnd.h"
#include "app/help/welcomescreen.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd_internal.h"
#include "app/palettes/layerwnd.h"
#include "app/palettes/timelinewnd.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/application/shellopen.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/text/localize.h"
#include "framework/core/text/percentencoding.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/screenquery.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/kavoglobals.h"
#include "platform/system/platform_desktop.h"
#include "platform/system/platform_file.h"
#include "platform/system/platform_program.h"

using kavownd::AlertOK;
using kavownd::FileNameOf;
using kavownd::SaveComment;
using kavownd::UserSettings;

namespace {

// Carries out the commands that bring things into the document or send them out, along with the
// help and web commands. Many arrive twice: without a path they open a file dialog under a command
// number, and the chosen file comes back as a message with "path" set, which does the work. Render
// and ImportVectorFile raise busy while they run, and ChangesDocument names the commands that
// HandleMessage then refuses. Web addresses come from the installation's settings and pass through
// OpenAddress before a browser sees them.
const char kMoviePatterns[] = "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";
const char kAudioPatterns[] = "*.wav;*.aif;*.aiff;*.au;*.snd;*.mp3;*.m4a;*.mid;*.midi;*.m4p;*.m4b";
constexpr int32_t kObjScene = 1;
constexpr int32_t kPovScene = 2;

// The settings of this installation.
QV_Message& InstallationSettings()
{
    return TheKavo()->fAppSettings;
}

// Starts from an empty string, which OpenAddress later treats as a page that is not available.
QV_String InstallationSetting(const char* key)
{
    QV_String value;
    InstallationSettings().GetStringCopy(key, value);
    return value;
}

void ShowNoWebAddress(QV_Wnd* owner)
{
    Alert(owner, ALERT_INFORMATION, Localize("/Windows/Main/NoWebAddress=This page is not available in this installation."),
          nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
}

// The address opens in the browser; one that is empty or no web address is reported instead.
bool OpenAddress(QV_Wnd* owner, const QV_String& address)
{
    if (address.IsEmpty() || !IsWebAddress(address.Buffer())) {
        ShowNoWebAddress(owner);
        return false;
    }
    return OpenUrlInBrowser(address.Buffer());
}

// The name up to its last dot (the whole name without one) and the extension.
QV_String WithExtension(const QV_String& name, const char* extension)
{
    const int32_t dot = name.FindLast('.');
    // The test is for more than 0, so a leading dot is kept: "scene.velm" with ".obj" gives
    // "scene.obj", while ".velm" gives ".velm.obj".
    QV_String result = dot > 0 ? name.Left(dot) : name;
    result.Append(extension);
    return result;
}

// The image write format a MIME type names among the render window's save commands; -1 for none.
int32_t RenderSaveFormat(const QV_String& mimeType)
{
    // Comes first, so that the codecs are in place before their format indices are read.
    EnsureImageCodecs();
    if (mimeType == "image/png")
        return PngFormatIndex;
    if (mimeType == "image/jpeg")
        return JpegFormatIndex;
    if (mimeType == "image/x-targa")
        return TargaFormatIndex;
    if (mimeType == "image/x-bmp")
        return BmpFormatIndex;
    return -1;
}

QV_String Joined(const QV_String& folder, const QV_String& name)
{
    QV_Path path(folder.Buffer());
    path.AppendComponent(name.Buffer());
    return QV_String(path.Buffer());
}

// Writes the scene into a folder of its own beside the target and moves the result into place,
// so a failed export leaves any earlier file whole. The OBJ form names its material file after
// the file it writes and puts it beside it, which the folder keeps right.
bool WriteSceneFile(KavoDoc& doc, const char* path, int32_t mode)
{
    const QV_Path target(path);
    const QV_String folder = target.Folder();
    const QV_String name = target.FileName();
    // Without a file name there is nothing to build the work folder's name from.
    if (name.IsEmpty())
        return false;
    // For a target scene.obj the work folder is .scene.obj.export in the same folder, with
    // scene.obj and possibly scene.mtl inside it.
    QV_String workName(".");
    workName.Append(name);
    workName.Append(".export");
    const QV_String work = Joined(folder, workName);
    const QV_String file = Joined(work, name);
    const QV_String materialName = WithExtension(name, ".mtl");
    const QV_String material = Joined(work, materialName);
    // Removes the two files this export can produce and then the folder if it is empty, so other
    // files found in there are left alone. It runs before the export and again at its end, whether
    // that worked or not.
    auto cleanUp = [&] {
        Platform::RemoveFile(file.Buffer());
        Platform::RemoveFile(material.Buffer());
        Platform::RemoveEmptyFolder(work.Buffer());
    };
    // What an earlier export left behind goes first.
    cleanUp();
    if (!Platform::CreateFolder(work.Buffer()))
        return false;
    QV_FileStream stream;
    bool written = stream.Open(file.Buffer(), false, true) == 0;
    if (written) {
        doc.ExportScene(stream, mode);
        // Closed before the error is read, so a failure while the last data is written out counts
        // too.
        stream.Close();
        written = !stream.HasWriteError();
    }
    // The material goes into place before the scene file. If that move fails, the scene file is
    // not replaced, so a new scene never arrives without its material. An export that writes no
    // material skips this step.
    if (written && Platform::IsReadableRegularFile(material.Buffer()))
        written = Platform::ReplaceFile(material.Buffer(), Joined(folder, materialName).Buffer());
    if (written)
        written = Platform::ReplaceFile(file.Buffer(), target.Buffer());
    cleanUp();
    return written;
}

// The uploader beside the program.
QV_String UploaderPath()
{
    QV_Path path = QV_App::ProgramFolder();
    path.AppendComponent("Tools");
    path.AppendComponent("Video Uploader");
    path.AppendComponent("video_upload.exe");
    return QV_String(path.Buffer());
}

} // namespace

// A new command that replaces or alters the document must be added here, or it gets through during
// a render. The list also holds closing the window (-1008), both render commands (3118 and 3119),
// library files (1010) and the recent files (3300 to 3304). The scene exports 3121 and 3122 are
// not in it.
bool KavoWnd::ChangesDocument(int32_t what)
{
    switch (what) {
    case -1008:
    case 1010:
    case 3110:
    case 3111:
    case 3112:
    case 3117:
    case 3118:
    case 3119:
    case 3120:
    case 3258:
        return true;
    default:
        return (what >= 3126 && what <= 3135) || (what >= 3300 && what <= 3304);
    }
}

void KavoWnd::HandleDocumentCommand(QV_Message* message)
{
    QV_String path;
    // Tells the two passes apart. A first 3121 has no path and opens the save dialog; once a file
    // is chosen, 3121 comes back with its path and ExportScene runs.
    const bool hasPath = message->GetStringCopy("path", path);
    const int32_t what = message->fWhat;
    switch (what) {
    case 3115:
        if (!document)
            break;
        if (hasPath)
            GatherMedia(path.Buffer());
        else
            ShowSaveDialog(3115);
        break;
    case 3117:
        ProjectSettings();
        break;
    case 3118:
    case 3119:
        Render(what, hasPath ? &path : nullptr);
        break;
    case 3120:
        ExportAnimation();
        break;
    case 3121:
    case 3122:
        if (!document)
            break;
        if (hasPath) {
            ExportScene(what, path.Buffer());
        } else {
            QV_String folder;
            if (!document->fPath.IsEmpty())
                folder = document->fPath.Folder();
            // A document named dance.velm is offered as dance.obj for 3121 and as dance.pov for
            // 3122, in the document's own folder if it has one.
            const QV_String name = WithExtension(document->fName, what == 3121 ? ".obj" : ".pov");
            ShowSaveFileDialog(Localize("/Windows/Main/SaveAs=Save As"), this, this, what, name.Buffer(),
                               folder.IsEmpty() ? nullptr : folder.Buffer());
        }
        break;
    case 3123:
    case 3124:
        Upload(what, hasPath ? &path : nullptr);
        break;
    case 3125:
        BatchExport();
        break;
    case 3126:
        if (hasPath) {
            ImportDocument(path.Buffer());
        } else {
            QV_String filter(TheKavo()->Title());
            filter.Append(" Files");
            ShowOpenFileDialog(Localize("/Windows/Main/Import=Import"), this, this, 3126, filter.Buffer(),
                               "*.velm;*.kavo");
        }
        break;
    case 3129:
    case 3130:
    // Differs from 3130 in the dialog's filter. Its dialog answers with 3130, which works because
    // ImportVectorFile reads both kinds through ImportEPS.
    case 3131:
        if (!document)
            break;
        if (hasPath)
            ImportVectorFile(what, path.Buffer());
        else if (what == 3129)
            ShowOpenFileDialog(Localize("/Windows/Main/Import=Import"), this, this, 3129, "SVG Files", "*.svg;*.xml");
        else if (what == 3130)
            ShowOpenFileDialog(Localize("/Windows/Main/Import=Import"), this, this, 3130, "Illustrator Files", "*.ai");
        else
            ShowOpenFileDialog(Localize("/Windows/Main/Import=Import"), this, this, 3130, "EPS Files", "*.eps");
        break;
    case 3127:
    case 3128:
    case 3132:
    case 3133:
        ImportMedia(what, hasPath ? &path : nullptr);
        break;
    case 3258:
        // The wizard needs a document to work on. The second test is there because NewDocument may
        // leave none.
        if (!document)
            NewDocument();
        // The dialog belongs to its window, which deletes it.
        if (document)
            (new CharacterWizardDialog(document, this))->DoModal();
        break;
    default:
        // 3134 and 3135 do nothing.
        break;
    }
}

// Needs an open document, which HandleDocumentCommand checks before calling.
void KavoWnd::GatherMedia(const char* path)
{
    const QV_String target = WithDocumentExtension(path);
    // Nothing happens when the place cannot be written at all.
    QV_String probe(target);
    // For dance.velm the probe is dance.velm.tmp, so testing the folder does not touch a file
    // already at the target.
    probe.Append(".tmp");
    {
        QV_FileStream test;
        if (test.Open(probe.Buffer(), false, true) != 0)
            return;
        // Closed before it is removed, since Windows normally refuses to delete a file that is
        // still open.
        test.Close();
        Platform::RemoveFile(probe.Buffer());
    }
    // A copy read back from memory gathers its media, so the open document keeps its own paths,
    // and only the finished copy lands at the target (beside it first, then renamed).
    bool saved = false;
    // A copy that could not be made is null and leaves saved false, so the user gets the same
    // message as for a failed write.
    if (std::unique_ptr<KavoDoc> copy = document->CopyThroughMemory(SaveComment().Buffer())) {
        // The path must be set before Save, which is given just a comment and no place to write
        // to.
        copy->SetPath(target.Buffer());
        copy->GatherMedia(QV_Path(target.Buffer()).Folder().Buffer());
        saved = copy->Save(SaveComment().Buffer()) == 0;
    }
    if (!saved)
        AlertOK(this, "/Windows/Main/FailedSave1=The document wasn't saved properly.",
                "/Windows/Main/FailedSave2=The file may be marked read-only, or you may be trying to save to a read-only disk.");
}

void KavoWnd::ProjectSettings()
{
    if (!document)
        return;
    // The timeline takes the document again only after OK. The three messages below go out
    // whichever way the dialog ended.
    if ((new ProjDlog(document, this))->DoModal() == MSG_OK && timelinePanel)
        timelinePanel->SetDocument(document);
    SendWhat(1001);
    SendWhat(1006);
    SendWhat(1000);
}

// Shows the render window modally and returns once it is done or closed. With a path, the finished
// picture is also saved there and the window goes; without one, it stays open for the user.
void KavoWnd::Render(int32_t what, const QV_String* path)
{
    if (mainLayer)
        mainLayer->SendWhat(1103);
    if (!document)
        return;
    // The window's thread starts as soon as its view is first drawn.
    busy = true;
    renderingDocument = true;
    auto* window = new RenderWnd(document, what == 3119, this);
    renderWindows.Add(window);
    window->RunModal();
    // A loop ended otherwise (by the quit message) leaves no thread on the document.
    if (IsLiveWindow(window))
        window->StopRender();
    // Both flags come down only after the modal loop has ended and a window still alive has been
    // told to stop. Lowering them earlier would let commands change the document while the thread
    // still reads it.
    renderingDocument = false;
    busy = false;
    if (mainLayer) {
        // The views kept their last picture during the render, so they are rendered again before
        // being redrawn.
        mainLayer->RenderViews();
        mainLayer->InvalidateAll();
        mainLayer->RedrawViews();
    }
    // The user may have closed it before the frame was done.
    if (!path || !IsLiveWindow(window))
        return;
    // The target's type picks the format. Types other than PNG, JPEG, Targa and BMP give -1, and
    // the window then stays open with nothing saved.
    const int32_t format = RenderSaveFormat(QV_Path(path->Buffer()).GetMimeType());
    if (format < 0)
        return;
    // The format index is added to the window's first save command, so index 2 becomes
    // kSaveCommand + 2. The save has to be finished when DispatchMessage returns, because the
    // window is destroyed right after.
    QV_Message save(RenderWnd::kSaveCommand + format);
    save.Set("path", *path);
    window->DispatchMessage(&save);
    window->DestroyWindow();
}

void KavoWnd::ExportAnimation()
{
    if (mainLayer)
        mainLayer->SendWhat(1103);
    if (!document)
        return;
    // Shared by the dialog, which fills it in, and the export window, which is handed it after OK.
    // If the dialog ends otherwise, no window takes it over and it is deleted here.
    auto* settings = new RenderSettings;
    settings->Reset();
    // The dialog belongs to its window once shown.
    if ((new AnimDlog(document, settings, this))->DoModal() != MSG_OK) {
        delete settings;
        return;
    }
    const QV_Rect screen = GetScreenRect();
    const int32_t screenWidth = screen.right - screen.left + 1;
    const int32_t screenHeight = screen.bottom - screen.top + 1;
    // The document's size plus 32, but at least 96 less than the screen. A document 1920 wide on a
    // screen of 1920 gives min(1952, 1824) = 1824, and left becomes 960 - 912 = 48.
    const int32_t width = std::min(document->Width() + 32, screenWidth - 96);
    const int32_t height = std::min(document->Height() + 32, screenHeight - 96);
    const int32_t left = screenWidth / 2 - (width + 1) / 2;
    const int32_t top = screenHeight / 2 - (height + 1) / 2;
    exportWindows.Add(new AnimWnd(settings, document, this, QV_Rect(left, top, left + width - 1, top + height - 1)));
}

// Uses document without a check, so the caller must have made sure there is one, as
// HandleDocumentCommand does. Success is silent; a failure brings up a message that names the
// format.
void KavoWnd::ExportScene(int32_t what, const char* path)
{
    if (WriteSceneFile(*document, path, what == 3121 ? kObjScene : kPovScene))
        return;
    AlertOK(this, what == 3121 ? "/Windows/Main/ErrorExportingOBJ=Error exporting OBJ"
                               : "/Windows/Main/ErrorExportingPOV=Error exporting POV",
            nullptr);
}

void KavoWnd::BatchExport()
{
    if (mainLayer)
        mainLayer->SendWhat(1103);
    // There is one batch window at a time: a second command brings back the existing one, and
    // WindowClosed clears the field when it goes.
    if (batchWindow) {
        batchWindow->Show();
    } else {
        const QV_Rect screen = GetScreenRect();
        // Centres a window of 400 by 300. On a screen of 1280 by 1024, left is 440 and top is 362,
        // and the inclusive right edge is 839.
        const int32_t left = (screen.right - screen.left + 1) / 2 - 200;
        const int32_t top = (screen.bottom - screen.top + 1) / 2 - 150;
        batchWindow = new BatchWnd(this, QV_Rect(left, top, left + 399, top + 299));
    }
    // The batch window is given a path, not the open document. A document without a file, or with
    // unsaved changes, is therefore not added, as the file would not match what is on the screen.
    if (document && !document->fPath.IsEmpty() && !document->fDirty)
        batchWindow->DropFile(document->fPath.Buffer(), 8, 8, 0);
}

void KavoWnd::ImportDocument(const char* path)
{
    QV_FileStream stream;
    // Open returns 0 on success. At this point the current document has not been touched, so
    // giving up costs nothing.
    if (stream.Open(path, true) != 0) {
        AlertOK(this, "/Windows/Main/LockedFile1=Could not open file.",
                "/Windows/Main/LockedFile2=Does another application have it locked?");
        return;
    }
    // Only a source of layers: its own scripts never run, so nothing asks about them.
    auto other = std::make_unique<KavoDoc>();
    other->SetScriptTrust(SCRIPT_TRUST_REFUSED);
    const bool read = other->ReadDocument(stream);
    stream.Close();
    if (!read) {
        const QV_String error = stream.ErrorText();
        // The partly read document is let go before the alert, so it does not stay in memory while
        // the user reads the message.
        other.reset();
        Alert(this, ALERT_EXCLAMATION, Localize("/Windows/Main/CantOpenFile1=Could not open file."),
              Localize("/Windows/Main/CantOpenFile2=Error details:"), error.Buffer(), Localize("/Strings/OK=OK"),
              nullptr, nullptr);
        return;
    }
    // Made only after the file has been read, so a failed import does not leave an empty new
    // document behind.
    if (!document)
        NewDocument();
    if (!document)
        return;
    // A dialog that runs modally belongs to its window, which deletes it.
    KavoLayer* inserted = nullptr;
    auto* dialog = new InsertLayerDlog(document, other.get(), this, &inserted);
    // With a single layer there is nothing to choose, so the dialog is not shown. The two
    // UpdateWidgets calls, false and then true, do its work by hand, and it is deleted here
    // because no window has taken it over. The messages 1005 and 1006 are sent here as well.
    if (other->CountLayers() == 1) {
        dialog->UpdateWidgets(false);
        dialog->UpdateWidgets(true);
        delete dialog;
        SendWhat(1005);
        SendWhat(1006);
    } else {
        dialog->DoModal();
    }
    // Layer scripts the other file brought were never trusted: a document that allowed its own
    // asks again before anything runs.
    if (inserted && document && kavownd::HasLayerScripts(inserted) &&
        document->ScriptTrust() == SCRIPT_TRUST_ALLOWED) {
        document->SetScriptTrust(SCRIPT_TRUST_UNASKED);
        AskLayerScriptTrust(document);
    }
    // The dialog was given a plain pointer to this source document, so it had to live until the
    // dialog was done.
    other.reset();
    document->SetCurFrame(document->CurFrame());
    SendWhat(1001);
}

// Needs an open document, which HandleDocumentCommand checks. While busy is set, HandleMessage
// drops the commands that would replace the document being filled.
void KavoWnd::ImportVectorFile(int32_t what, const char* path)
{
    // The panel lets messages through while the file is read: the document must stay.
    busy = true;
    auto* panel = new GenericProgress(Localize("/Windows/Main/ImportVectorFile=Import Vector File"), this);
    AddLayer(panel);
    if (mainLayer)
        mainLayer->InvalidateAll();
    if (what == 3129)
        document->ImportSVG(path);
    else
        document->ImportEPS(path, true, nullptr, 0, KavoGlobals::AutoScaleVectorImport, GenericProgress::SetProgress, 0);
    // An import that reported nothing leaves its panel: it goes now.
    if (GenericProgress::Current() == panel)
        GenericProgress::SetProgress(true, 1.0f);
    busy = false;
    if (!document)
        return;
    document->SetCurFrame(document->CurFrame());
    SendWhat(1006);
    SendWhat(1005);
}

// Serves four commands in both passes. The limits on layers are tested before the dialog opens and
// again when the path comes back, as layers may have been added in between. The new layers are
// made by the layer panel, so without that panel nothing is imported.
void KavoWnd::ImportMedia(int32_t what, const QV_String* path)
{
    // Sound (3133) may go on without a document; the other three commands stop here.
    if (what != 3133 && !document)
        return;
    if (what == 3128 && document) {
        QV_ArrayList movies;
        document->CollectMovieLayers(movies);
        if (movies.CountItems() > 0) {
            AlertOK(nullptr, "/Windows/Main/MaxVideoLayers=No more than one video layer is allowed.", nullptr);
            return;
        }
    }
    if (what == 3133 && document) {
        QV_ArrayList sounds;
        document->CountAudioLayers(sounds);
        // With one audio layer a second is still let in; with two, the command is refused.
        if (sounds.CountItems() >= 2) {
            AlertOK(nullptr, "/Windows/Main/MaxAudioLayers=No more than 2 audio layers are allowed.", nullptr);
            return;
        }
    }
    if (!path) {
        switch (what) {
        case 3127:
            ShowOpenFileDialog(Localize("/Windows/Main/SelectImage=Select Image"), this, this, what, "Image Files",
                               ImageFileFilter.Buffer());
            break;
        case 3128:
            ShowOpenFileDialog(Localize("/Windows/Main/SelectMovie=Select Movie"), this, this, what, "Movie Files",
                               kMoviePatterns);
            break;
        case 3132:
            ShowOpenFileDialog(Localize("/Windows/Main/SelectTracingImage=Select Tracing Image"), this, this, what,
                               "Image Files", ImageFileFilter.Buffer());
            break;
        default:
            ShowOpenFileDialog(Localize("/Windows/Main/SelectAudioFile=Select Audio File"), this, this, what,
                               "Audio Files", kAudioPatterns);
            break;
        }
        return;
    }
    const QV_String category = QV_Path(path->Buffer()).MimeCategory();
    switch (what) {
    case 3127:
        // The file must really be an image by its type. Another kind is ignored without a message,
        // which can happen because a path may come from elsewhere than the filtered dialog.
        if (category == "image" && layerPanel)
            layerPanel->PostNewImageLayer(path->Buffer());
        break;
    case 3128:
        // Movies take the same route into the layer panel as images; what differs is the category
        // tested.
        if (category == "video" && layerPanel)
            layerPanel->PostNewImageLayer(path->Buffer());
        break;
    case 3132:
        // The tracing image belongs to the canvas view, which comes with the main layer.
        break;
    default:
        if (layerPanel)
            layerPanel->SendNewAudioLayer(path->Buffer());
        break;
    }
}

void KavoWnd::LibraryFile(QV_Message* message)
{
    QV_String path;
    if (!message->GetStringCopy("path", path) || path.IsEmpty() || !mainLayer)
        return;
    // With every link followed, the file must lie in the library: the server is reached over
    // the network, and what it names must not open or import anything else.
    std::string resolved;
    // The answer must be an existing file. A folder or a path that leads nowhere ends the command
    // without a message.
    if (Platform::ResolvePath(path.Buffer(), &resolved) != Platform::PATH_FILE)
        return;
    std::string library;
    const QV_Path folder = UserLibraryFolder(*TheKavo());
    if (Platform::ResolvePath(folder.Buffer(), &library) != Platform::PATH_FOLDER)
        return;
    // A matching start is not enough: with the library at /data/lib, the path /data/lib2/a.png
    // starts the same way, but its next character is 2 and not a slash. The length is tested
    // before that character is read.
    if (resolved.compare(0, library.size(), library) != 0 || resolved.size() <= library.size() ||
        resolved[library.size()] != '/')
        return;
    // Passes on the resolved path that was tested, not the one in the message, so a link cannot
    // lead somewhere else at this step.
    mainLayer->DropFile(resolved.c_str(), QV_Point(0, 0));
}

void KavoWnd::OpenWebPage(const char* settingKey, const char* suffix)
{
    QV_String address = InstallationSetting(settingKey);
    // The suffix is added only to an address that exists. On its own it would make the string
    // non-empty and hide that the page is not set up.
    if (!address.IsEmpty() && suffix)
        address.Append(suffix);
    OpenAddress(this, address);
}

void KavoWnd::OpenSupportPage(const char* part)
{
    QV_String address = InstallationSetting("SupportAddress");
    if (!address.IsEmpty()) {
        address.Append("?p=");
        // Encoded because the code becomes part of a query: an ampersand in it would otherwise
        // start a new parameter.
        address.Append(PercentEncoded(InstallationSetting("ProductCode").Buffer()).c_str());
        address.Append("&v=8.2&o=W");
        // The part brings its own ampersand, so for 3285 the address ends in
        // "&v=8.2&o=W&f=tutorial".
        address.Append(part);
    }
    OpenAddress(this, address);
}

void KavoWnd::OpenManual(const char* nameKey)
{
    QV_Path manual = QV_App::ProgramFolder();
    manual.AppendComponent("Manuals");
    manual.AppendComponent(CurrentLanguageName());
    // The file name is localized as well as the folder, so a translation can name its own file.
    // The text after the equals sign in the key is the English name.
    manual.AppendComponent(Localize(nameKey));
    OpenWithShell(manual.Buffer());
}

void KavoWnd::HandleHelpCommand(QV_Message* message)
{
    switch (message->fWhat) {
    case 3280:
        OpenManual("/Application/ManualDovra=Velmo Studio Dovra 8 Users Manual.pdf");
        break;
    case 3281:
        // The dialog's window deletes it.
        (new AboutScripts(this))->DoModal();
        break;
    case 3283:
        OpenSupportPage("&f=iSupdt");
        break;
    case 3285:
        OpenSupportPage("&f=tutorial");
        break;
    case 3286:
        ShowWelcomeScreen(this);
        break;
    case 3287:
        OpenWithShell(UserLibraryFolder(*TheKavo()).Buffer());
        break;
    case 3289:
        OpenWebPage("BonusContentPage", nullptr);
        break;
    case 3290:
        // The locale code is added directly to the address, so the setting has to end where the
        // code belongs.
        OpenWebPage("VideoGalleryPage", TheKavo()->LocaleCode().Buffer());
        break;
    case 3291: {
        QV_String path;
        // Works in two passes under the same number: the file chosen in the dialog comes back as
        // "path", and the reference is written then.
        if (message->GetStringCopy("path", path))
            WriteScriptApiReference(path.Buffer());
        else
            ShowOpenFileDialog("Select Structure File", this, this, 3291, nullptr, nullptr);
        break;
    }
    case 3292:
        OpenManual("/Application/QuickStartDovra=Velmo Studio Dovra 8 Quick Start.pdf");
        break;
    case 3294:
        OpenSupportPage("&f=iShelp");
        break;
    default:
        break;
    }
}

// Uploads a movie to YouTube for 3123 and to Facebook otherwise. It settles the movie first, then
// the account, and then starts the separate uploader program. Giving up at one of these steps ends
// the command before the uploader starts.
void KavoWnd::Upload(int32_t what, const QV_String* path)
{
    if (path)
        KavoPrefs::PreviousExportedMovie = *path;
    // A given path has already replaced the remembered movie. Without one the remembered movie is
    // used, and the file dialog appears only if there is none.
    if (KavoPrefs::PreviousExportedMovie.IsEmpty()) {
        ShowOpenFileDialog(Localize("/Windows/Main/SelectMovie=Select Movie"), this, this, what, "Movie Files",
                           kMoviePatterns);
        return;
    }
    // The movie is tested again because the dialog may have changed or emptied it.
    if ((new VideoUploadDlog(this, what))->DoModal() != MSG_OK || KavoPrefs::PreviousExportedMovie.IsEmpty())
        return;

    if (what == 3123) {
        if (KavoCredentials::YTU.IsEmpty() || KavoCredentials::YTP.IsEmpty()) {
            Alert(this, ALERT_EXCLAMATION,
                  Localize("/Windows/Main/NoYouTubeAccount1=You have not yet entered your YouTube account details."),
                  Localize("/Windows/Main/NoYouTubeAccount2=Before trying to upload, be sure to set up your YouTube account."),
                  nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
            // Opens the preferences through the main layer with tab 1 in front. The account is
            // tested again afterwards, so the upload goes on if the user has filled it in and
            // stops if not.
            QV_Message preferences(-1010);
            preferences.Set("ActivateTab", 1);
            DispatchMessage(&preferences);
            if (KavoCredentials::YTU.IsEmpty() || KavoCredentials::YTP.IsEmpty())
                return;
        }
    } else {
        bool authorized = false;
        UserSettings().GetBool("AuthorizeFacebook", authorized);
        if (!authorized) {
            Alert(this, ALERT_INFORMATION,
                  Localize("/Windows/Main/FacebookAuthorize1=You must first authorize Velmo Studio to upload to your Facebook account."),
                  Localize("/Windows/Main/FacebookAuthorize2=Please sign in through your web browser, then come back to Velmo Studio."),
                  nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
            QV_String page = InstallationSetting("FacebookAuthorizePage");
            if (!page.IsEmpty()) {
                // Continues a query the address already has, or starts one: "page?lang=en" gets
                // "&api_key=" and "page" gets "?api_key=".
                page.Append(page.FindFirst('?') >= 0 ? "&api_key=" : "?api_key=");
                page.Append(PercentEncoded(InstallationSetting("FacebookApiKey").Buffer()).c_str());
                page.Append("&v=1.0&ext_perm=video_upload");
            }
            if (!OpenAddress(this, page))
                return;
            Alert(this, ALERT_INFORMATION, Localize("/Windows/Main/FacebookAuthorizeDone=OK to continue with the upload."),
                  nullptr, nullptr, Localize("/Strings/OK=OK"), nullptr, nullptr);
            // Remembered so that later uploads skip the sign-in step. If the page could not be
            // opened, the method has already returned and the question comes again next time.
            UserSettings().Set("AuthorizeFacebook", true);
        }
    }

    // An argument vector, no shell; the password travels on standard input, never as an
    // argument every process could read.
    const QV_String movie = KavoPrefs::PreviousExportedMovie;
    std::vector<std::string> arguments = { UploaderPath().Buffer() };
    std::string input;
    if (what == 3123) {
        arguments.insert(arguments.end(), { "YouTube", KavoCredentials::YTU.Buffer(), "-" });
        input = std::string(KavoCredentials::YTP.Buffer()) + "\n";
    } else {
        arguments.insert(arguments.end(), { "Facebook", "U", "P" });
    }
    // Both services fill three places after the program, so these arguments stand at the same
    // positions for both: the movie at 4, its file name at 5, the program's name at 6 and the
    // visibility at 7.
    arguments.insert(arguments.end(), { movie.Buffer(), FileNameOf(movie.Buffer()), TheKavo()->fName.Buffer() });
    // "private" needs both the YouTube command and the preference; a Facebook upload is passed as
    // "public".
    arguments.emplace_back(what == 3123 && KavoPrefs::YouTubePrivateUploads ? "private" : "public");
    Platform::ChildProgram* uploader = Platform::StartProgram(arguments, what == 3123 ? &input : nullptr);
    // The copy of the password goes at once.
    std::fill(input.begin(), input.end(), '\0');
    // Null means that the program could not be started, which is reported as the uploader not
    // being installed.
    if (!uploader) {
        AlertOK(this, "/Windows/Main/UploaderMissing=The video uploader is not installed.", nullptr);
        return;
    }
    // Gives up the handle without waiting, so the window stays usable during the upload. The
    // message below says that the upload has started, not that it has succeeded.
    Platform::ReleaseProgram(uploader);
    Alert(this, ALERT_INFORMATION, Localize("/Windows/Main/YouTubeUploadInProgress1=Video upload in progress."),
          Localize("/Windows/Main/YouTubeUploadInProgress2=You will be informed when upload is complete."), nullptr,
          Localize("/Strings/OK=OK"), nullptr, nullptr);
}
