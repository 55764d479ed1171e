// ScriptManager: loading the utility and menu scripts, and one menu or tool script with its
// pictures.
#include "scripting/kavo/scriptmanager.h"

#include <cstring>
#include <mutex>

#include <lua.hpp>

#include "framework/core/application/scriptmutex.h"
#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_path.h"
#include "framework/graphics/filters/imagecopy.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/gui/qv_cursor.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/scriptconsole.h"

namespace {

// The text after the last separator of the path.
const char* FileNamePart(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return name;
}

// The large icon is the icon at twice its size when the script ships none.
void MakeLargeIcon(ToolScript* tool)
{
    const int32_t width = tool->fIcon.Width();
    const int32_t height = tool->fIcon.Height();
    if (width <= 0 || height <= 0 || tool->fLargeIcon.Allocate(width * 2, height * 2, 32) != 0)
        return;
    QV_PixelBuffer source;
    QV_PixelBuffer destination;
    if (tool->fIcon.GetPixelBuffer(source) != 0 || tool->fLargeIcon.GetPixelBuffer(destination) != 0)
        return;
    StretchCopyImage(source, destination, 0, 0, width * 2, height * 2);
}

void LoadToolPictures(ToolScript* tool, const char* path)
{
    QV_String stem(path);
    const char* dot = std::strrchr(path, '.');
    if (dot)
        stem = stem.Left(static_cast<int32_t>(dot - path));
    // Missing pictures are no error: the palette draws the label instead.
    LoadImageFile((stem + ".png").Buffer(), tool->fIcon, 0, false);
    if (LoadImageFile((stem + "_cursor.png").Buffer(), tool->fCursorPicture, 0, false) == 0)
        tool->fCursor = new QV_Cursor(tool->fCursorPicture, 1, 1);
    if (LoadImageFile((stem + "_large.png").Buffer(), tool->fLargeIcon, 0, false) != 0)
        MakeLargeIcon(tool);
}

} // namespace

void ScriptManager::LoadUtilityScripts()
{
    const QV_String folder = ScriptsSubfolder("utility");
    DirectoryIterator listing(folder.Buffer());
    // A failing script prints its error in RunFile and the next one runs all the same; what
    // the scripts define stays for every later script.
    while (const char* name = listing.Next()) {
        if (!IsScriptFileName(name))
            continue;
        std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
        PushMark();
        RunFile(QV_Path::Joined(folder.Buffer(), name).Buffer());
        PopMark();
    }
}

void ScriptManager::LoadMenuScripts()
{
    const QV_String folder = ScriptsSubfolder("menu");
    DirectoryIterator listing(folder.Buffer());
    while (const char* name = listing.Next()) {
        const QV_String path = QV_Path::Joined(folder.Buffer(), name);
        if (!IsScriptFileName(name)) {
            // A plain file lists as empty and adds nothing.
            LoadMenuCategory(path.Buffer());
            continue;
        }
        if (MenuScript* script = LoadMenuScript(path.Buffer()))
            fMenuScripts.Add(script);
    }
}

void ScriptManager::LoadMenuCategory(const char* folder)
{
    if (!folder)
        return;
    QV_String category(FileNamePart(folder));
    category.RemoveChar('/');
    category.RemoveChar('\\');
    const QV_String label = MenuCategoryLabel(category.Buffer());
    DirectoryIterator listing(folder);
    // One level only: folders inside a category are not scripts and are passed over.
    while (const char* name = listing.Next()) {
        if (!IsScriptFileName(name))
            continue;
        if (MenuScript* script = LoadMenuScript(QV_Path::Joined(folder, name).Buffer())) {
            script->fCategoryLabel = label;
            fMenuScripts.Add(script);
        }
    }
}

int32_t ScriptManager::RunScriptFile(const char* path, QV_String& tableName)
{
    // Each file names its own table: one without ScriptName must not take over the name the
    // previous script left in the globals and be loaded as that script again.
    if (lua_State* interpreter = Interpreter()) {
        lua_pushnil(interpreter);
        lua_setglobal(interpreter, "ScriptName");
    }
    if (RunFile(path) != 0)
        return -5;
    if (ScriptName(tableName) != 0) {
        QV_String message(FileNamePart(path));
        message.Append(": ScriptName not found");
        ScriptConsolePrint(message.Buffer(), kScriptErrorColor);
        return -4;
    }
    return 0;
}

MenuScript* ScriptManager::LoadMenuScript(const char* path)
{
    if (!path)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    // The mark is taken before the file runs, so values the chunk returns go as well.
    PushMark();
    QV_String tableName;
    MenuScript* script = nullptr;
    if (RunScriptFile(path, tableName) == 0) {
        script = new MenuScript(this, path);
        if (script->LoadInfo(tableName.Buffer()) != 0) {
            delete script;
            script = nullptr;
        }
    }
    PopMark();
    return script;
}

ToolScript* ScriptManager::LoadToolScript(const char* path)
{
    if (!path)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    PushMark();
    QV_String tableName;
    ToolScript* script = nullptr;
    if (RunScriptFile(path, tableName) == 0) {
        script = new ToolScript(this, path);
        if (script->LoadInfo(tableName.Buffer()) != 0) {
            delete script;
            script = nullptr;
        }
    }
    PopMark();
    if (script)
        LoadToolPictures(script, path);
    return script;
}
