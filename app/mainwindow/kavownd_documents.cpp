// KavoWnd: new, open, close, save and save as, the recent files and autosave.
#include "app/mainwindow/kavownd.h"

#include <cstdio>
#include <cstring>

#include "app/application/kavo.h"
#include "app/application/kavoprefs.h"
#include "app/exportwindows/animdlog.h"
#include "app/mainlayer/mainlayer.h"
#include "app/mainwindow/kavownd_internal.h"
#include "framework/core/application/alert.h"
#include "framework/core/application/filedialog.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/text/localize.h"
#include "framework/media/moviefiles/qv_movie.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/system/platform_file.h"

namespace {

const char kKavoVersion[] = "8.2";
const char kSaveNotice[] = "Velmo Studio documents are plain text; keep a copy before editing one by hand.";
// Documents and movies share one filter because OpenDocumentFile sorts them out itself, from the
// file's MIME category.
const char kOpenPatterns[] = "*.velm;*.kavo;*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";

// What every new document takes from the preferences, after its own size and timing.
void ApplyProjectDefaults(KavoDoc& doc)
{
    doc.SetBackCol(KavoGlobals::ProjBackCol);
    doc.ApplyDofDefaults();
    doc.SetAllow3D(KavoGlobals::ProjEnable3D);
    doc.fDepthSort = KavoGlobals::ProjDepthSort;
    doc.fDistanceSort = KavoGlobals::ProjDistanceSort;
    doc.SetNoiseGrain(KavoGlobals::ProjNoise);
}

// The first layer of a new document, and a movie's layer, start the same way.
void PrepareFirstLayer(KavoLayer& layer)
{
    layer.SetScaleCompensation(KavoGlobals::ScaleCompensation);
    layer.fShadowOffset.SetValue(0, 1.0f / 30.0f);
    layer.fShadowBlur.SetValue(0, 1.0f / 60.0f);
    layer.fShadingOffset.SetValue(0, 1.0f / 30.0f);
    layer.fShadingBlur.SetValue(0, 1.0f / 15.0f);
}

// AskLayerScriptTrust uses this as its gate, so a document without any script never reaches
// LayerScriptsAllowed.
bool DocumentHasLayerScripts(const KavoDoc& doc)
{
    for (int32_t i = 0; i < doc.CountLayers(); ++i) {
        // Only top-level layers are walked here; HasLayerScripts goes down into groups itself.
        if (kavownd::HasLayerScripts(doc.Layer(i)))
            return true;
    }
    return false;
}

} // namespace

namespace kavownd {

// StoreRecentFiles pairs these names with recentFiles by index. Raising kRecentFileCount without
// adding names would leave null keys at the end of the array.
const char* const kRecentFileKeys[KavoWnd::kRecentFileCount] = { "RecentFile1", "RecentFile2", "RecentFile3",
                                                                 "RecentFile4", "RecentFile5" };

// Depth-first search that stops at the first script found. A group's own script is tested before
// its children, and a null layer counts as having none.
bool HasLayerScripts(KavoLayer* layer)
{
    if (!layer)
        return false;
    if (!layer->LayerScript().IsEmpty())
        return true;
    if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
        for (int32_t i = 0; i < group->CountLayers(); ++i) {
            if (HasLayerScripts(group->Layer(i)))
                return true;
        }
    }
    return false;
}

// Hands back a reference, so a Set on the result changes the application's own settings and not a
// copy.
QV_Message& UserSettings()
{
    return TheKavo()->fUserSettings;
}

QV_String SaveComment()
{
    QV_String comment("Created in Kavo version ");
    comment.Append(kKavoVersion);
    comment.Append(", ");
    comment.Append(kSaveNotice);
    return comment;
}

// The result points into the given path and is no copy, so it lives only as long as that buffer. A
// path without a slash comes back whole, and one that ends in a slash gives an empty name.
const char* FileNameOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The detail may be null: it is then passed on as null without going through Localize. The single
// button means there is no answer to return.
void AlertOK(QV_Wnd* owner, const char* message, const char* detail)
{
    Alert(owner, ALERT_EXCLAMATION, Localize(message), detail ? Localize(detail) : nullptr, nullptr,
          Localize("/Strings/OK=OK"), nullptr, nullptr);
}

} // namespace kavownd

using kavownd::AlertOK;
using kavownd::FileNameOf;
using kavownd::SaveComment;
using kavownd::UserSettings;

// Replaces the last extension of the file name or adds one: "/a/clip.mov" becomes "/a/clip.velm".
// A name already ending in "velm", in whatever case, is returned as it was given. A null path
// yields just ".velm", so the result is never empty.
QV_String WithDocumentExtension(const char* path)
{
    QV_String text(path ? path : "");
    const char* whole = text.Buffer();
    // The dot is looked for in the name alone, so a dot in a folder doesn't count: "/v1.2/shot"
    // becomes "/v1.2/shot.velm" and not "/v1.velm".
    const char* name = FileNameOf(whole);
    const char* dot = std::strrchr(name, '.');
    if (dot) {
        QV_String extension(dot + 1);
        extension.ToLower();
        if (extension == "velm")
            return text;
    }
    QV_String result;
    // A name that starts with its only dot (".velm") keeps it: there is no name before it.
    const int32_t keep = dot && dot > name ? static_cast<int32_t>(dot - whole) : text.Length();
    result = text.Left(keep);
    result.Append(".velm");
    return result;
}

void KavoWnd::NewDocument()
{
    CloseDocument();
    // A document that is still here means the close was cancelled or its save didn't finish, so
    // the new one is given up before anything is allocated.
    if (document)
        return;
    auto* doc = new KavoDoc;
    doc->SetShape(KavoGlobals::ProjWidth, KavoGlobals::ProjHeight);
    doc->SetFps(KavoGlobals::ProjFPS);
    doc->SetStartFrame(KavoGlobals::ProjStart);
    doc->SetEndFrame(KavoGlobals::ProjEnd);
    ApplyProjectDefaults(*doc);
    auto* layer = new MeshLayer;
    layer->SetName("Layer 1");
    // The noise values are divided by the document's height, so they shrink as it grows: a height
    // of 480 gives 0.0125 and 0.1. The floor of 1 keeps a zero height from dividing by zero.
    const float height = static_cast<float>(doc->Height() > 0 ? doc->Height() : 1);
    layer->fNoiseAmp = 6.0f / height;
    layer->fNoiseScale = 48.0f / height;
    PrepareFirstLayer(*layer);
    doc->AddLayer(layer);
    doc->SetSelLayer(layer);
    document = doc;
    HandOutDocument();
    if (mainLayer)
        mainLayer->ActivateTool(currentTool);
}

void KavoWnd::AskLayerScriptTrust(KavoDoc* doc)
{
    // With the preference off nothing runs and nothing is asked.
    if (doc && KavoGlobals::AllowLayerScripts && DocumentHasLayerScripts(*doc))
        doc->LayerScriptsAllowed();
}

// Files opened as untitled, such as templates, stay out of the recent files.
void KavoWnd::OpenDocument(const char* path, bool asUntitled)
{
    OpenDocumentFile(path, asUntitled, !asUntitled);
}

void KavoWnd::OpenDocumentFile(const char* path, bool asUntitled, bool remember)
{
    if (!path || !*path)
        return;
    // Shortcuts are symbolic links here, and opening follows them.
    if (!Platform::IsReadableRegularFile(path)) {
        AlertOK(this, "/Windows/Main/FileDoesntExist=The file does not exist.", nullptr);
        return;
    }
    const QV_Path filePath(path);
    CloseDocument();
    if (document)
        return;

    // Everything that isn't video is read as a document, whatever its extension; the reader's own
    // error flag then decides whether it was one.
    if (filePath.MimeCategory() != "video") {
        QV_FileStream stream;
        if (stream.Open(filePath.Buffer(), true) != 0) {
            AlertOK(this, "/Windows/Main/LockedFile1=Could not open file.",
                    "/Windows/Main/LockedFile2=Does another application have it locked?");
            return;
        }
        auto* doc = new KavoDoc(stream);
        stream.Close();
        // A constructor has no result to return, so a failed read shows up in this flag. The
        // half-read document is deleted before it ever reaches the member.
        if (doc->fReadError) {
            const QV_String error = stream.ErrorText();
            delete doc;
            UpdateTitle();
            DetachPalettes();
            Alert(this, ALERT_EXCLAMATION, Localize("/Windows/Main/CantOpenFile1=Could not open file."),
                  Localize("/Windows/Main/CantOpenFile2=Error details:"), error.Buffer(), Localize("/Strings/OK=OK"),
                  nullptr, nullptr);
            return;
        }
        if (asUntitled) {
            // The empty path is what protects the template: SaveDocument sees it and asks for a
            // new place instead of writing over the file that was opened.
            doc->fPath = "";
            doc->fName = "Untitled.velm";
        } else {
            doc->SetPath(filePath.Buffer());
        }
        document = doc;
        AskLayerScriptTrust(doc);
        HandOutDocument();
        if (mainLayer)
            mainLayer->ActivateTool(currentTool);
        if (remember)
            AddRecentFile(filePath.Buffer());
        return;
    }

    QV_Movie movie;
    if (!movie.Open(filePath.Buffer())) {
        AlertOK(this, "/Windows/Main/UnreadableMovie1=Could not open file.",
                "/Windows/Main/UnreadableMovie2=This movie file couldn't be opened.");
        return;
    }
    auto* doc = new KavoDoc;
    doc->SetShape(movie.Width(), movie.Height());
    doc->SetFps(movie.FrameRate());
    // Frames count from 1, so a movie of 240 frames gives a document running from 1 to 240.
    doc->SetStartFrame(1);
    doc->SetEndFrame(movie.FrameCount());
    ApplyProjectDefaults(*doc);
    movie.Close();
    auto* layer = new ImageLayer;
    layer->SetSourceImage(filePath.Buffer());
    layer->SetName(FileNameOf(filePath.Buffer()));
    PrepareFirstLayer(*layer);
    doc->AddLayer(layer);
    doc->SetSelLayer(layer);
    if (asUntitled) {
        doc->fName = "Untitled.velm";
    } else {
        doc->fName = FileNameOf(filePath.Buffer());
        // The movie's own extension stays in the name: "clip.mov" becomes "clip.mov.velm".
        // WithDocumentExtension later accepts that as it is.
        doc->fName.Append(".velm");
    }
    // The document has no file of its own yet. With the movie's path here, a plain save would
    // write over the movie.
    doc->fPath = "";
    document = doc;
    HandOutDocument();
    if (mainLayer)
        mainLayer->SelectToolByName("QV_VideoTracking");
}

// May refuse: callers must test the document member afterwards, and only null means it closed.
// With no document open it returns at once, so calling it twice does no harm.
void KavoWnd::CloseDocument()
{
    if (!document)
        return;
    if (document->fDirty) {
        const int answer = Alert(this, ALERT_QUESTION,
                                 Localize("/Windows/Main/SaveChangesToDocument=Save changes to this document?"), nullptr,
                                 nullptr, Localize("/Strings/Yes=Yes"), Localize("/Strings/No=No"),
                                 Localize("/Strings/Cancel=Cancel"));
        // Answers follow the order of the buttons: 0 is Yes, 1 is No and 2 is Cancel. No falls
        // through and drops the changes.
        if (answer == 2)
            return;
        if (answer == 0) {
            SaveDocument();
            // Catches a failed save as well as an untitled document whose save went to the dialog
            // and isn't done. Either way the changes exist only in memory, so the document must
            // stay open.
            if (!document || document->fDirty)
                return;
        }
    }
    // The member is cleared first, so the title, palettes and main layer are updated with no
    // document in place. The delete comes after they have let go; any earlier and they could hold
    // a dangling pointer.
    KavoDoc* closing = document;
    document = nullptr;
    UpdateTitle();
    DetachPalettes();
    if (mainLayer) {
        mainLayer->SetDocument(nullptr);
        mainLayer->ActivateTool(nullptr);
        mainLayer->ResetToolState();
    }
    delete closing;
    AnimDlog::ForgetDocument();
    // The shape's texts and numbers may point into the document that has gone.
    if (KavoGlobals::NewShapeProperties)
        KavoGlobals::NewShapeProperties = nullptr;
}

void KavoWnd::SaveDocument()
{
    if (!document)
        return;
    if (document->fPath.IsEmpty()) {
        // An untitled document takes the Save As route: the message reaches HandleFileCommand
        // without a path, which opens the dialog.
        SendWhat(3114);
        return;
    }
    if (document->Save(SaveComment().Buffer()) != 0) {
        AlertOK(this, "/Windows/Main/FailedSave1=The document wasn't saved properly.",
                "/Windows/Main/FailedSave2=The file may be marked read-only, or you may be trying to save to a read-only disk.");
        return;
    }
    AddRecentFile(document->fPath.Buffer());
    UpdateTitle();
}

void KavoWnd::SaveAs(const char* path)
{
    if (!document)
        return;
    const QV_Path oldPath = document->fPath;
    const QV_Path oldName = document->fName;
    // The path has to be set before SaveDocument, which would otherwise ask for one again or write
    // to the old file.
    document->SetPath(WithDocumentExtension(path).Buffer());
    SaveDocument();
    // A failed save leaves the document where it was, not without a path and a name.
    if (document && document->fDirty) {
        document->fPath = oldPath;
        document->fName = oldName;
        UpdateTitle();
    }
}

void KavoWnd::ShowSaveDialog(int32_t what)
{
    if (!document)
        return;
    QV_String name(document->fName.Buffer());
    const int32_t dot = name.FindLast('.');
    // A document with the "kavo" extension is offered under the current one, so "scene.kavo" is
    // suggested as "scene.velm".
    if (dot >= 0 && name.Mid(dot + 1, name.Length()) == "kavo")
        name = name.Left(dot) + ".velm";
    QV_String folder;
    if (!document->fPath.IsEmpty())
        folder = document->fPath.Folder();
    // The command code goes along with the dialog, and the same command arriving with a path is
    // what leads to SaveAs.
    ShowSaveFileDialog(Localize("/Windows/Main/SaveAs=Save As"), this, this, what, name.Buffer(),
                       folder.IsEmpty() ? nullptr : folder.Buffer());
}

// Commands 3111 and 3114 each have two forms: with a path they act on it, without one they show a
// dialog.
void KavoWnd::HandleFileCommand(QV_Message* message)
{
    QV_String path;
    const bool hasPath = message->GetStringCopy("path", path);
    switch (message->fWhat) {
    case 3110:
        NewDocument();
        break;
    case 3111:
        if (hasPath) {
            bool asTemplate = false;
            message->GetBool("template", asTemplate);
            OpenDocument(path.Buffer(), asTemplate);
            break;
        }
        // The old document is dealt with before the dialog appears, and a refused close means no
        // dialog. The close inside OpenDocumentFile then finds nothing left to do.
        CloseDocument();
        if (!document) {
            QV_String filter(TheKavo()->Title());
            filter.Append(" Files");
            ShowOpenFileDialog(Localize("/Windows/Main/Open=Open"), this, this, 3111, filter.Buffer(), kOpenPatterns);
        }
        break;
    case 3112:
        CloseDocument();
        break;
    case 3113:
        SaveDocument();
        break;
    case 3114:
        if (!document)
            break;
        if (hasPath)
            SaveAs(path.Buffer());
        else
            ShowSaveDialog(3114);
        break;
    }
}

void KavoWnd::AddRecentFile(const char* path)
{
    if (!path || !*path || StartupDocumentPath() == path)
        return;
    int32_t found = -1;
    for (int32_t i = 0; i < kRecentFileCount; ++i) {
        if (recentFiles[i] == path) {
            found = i;
            break;
        }
    }
    // Moves the entries above the found slot down by one and leaves the rest alone. With A B C D
    // E, reopening C gives C A B D E; a new F starts from the last slot, drops E and gives F A B C
    // D.
    for (int32_t i = found >= 0 ? found : kRecentFileCount - 1; i > 0; --i)
        recentFiles[i] = recentFiles[i - 1];
    recentFiles[0] = path;
    StoreRecentFiles();
    if (mainLayer)
        mainLayer->FillRecentFilesMenu();
}

void KavoWnd::StoreRecentFiles()
{
    for (int32_t i = 0; i < kRecentFileCount; ++i) {
        if (!recentFiles[i].IsEmpty())
            UserSettings().Set(kavownd::kRecentFileKeys[i], recentFiles[i]);
    }
}

bool KavoWnd::AutosaveAllowed() const
{
    if (!document || !KavoPrefs::AutoSave || busy || (mainLayer && mainLayer->fPlaying))
        return false;
    // A second instance leaves the first one's autosave alone.
    if (TheKavo()->fAlreadyRunning)
        return false;
    // The two bone tools block autosave only while the document is at frame 0; on other frames
    // they don't matter.
    const bool boneTool = document->fCurrentTool == "QV_ManipulateBones" || document->fCurrentTool == "QV_BoneStrength";
    return !(document->CurFrame() == 0 && boneTool);
}

void KavoWnd::Autosave()
{
    if (AutosaveAllowed())
        WriteAutosaveFile(*document, autosavePath.Buffer());
}

// Writes to the path it is given and doesn't touch the recent files or the title, unlike
// SaveDocument. WriteFile reports success as 0, which becomes true here.
bool WriteAutosaveFile(KavoDoc& doc, const char* path)
{
    // Through a file beside the old one, so a crash midway keeps the last autosave.
    return doc.WriteFile(path, "Autosave") == 0;
}
