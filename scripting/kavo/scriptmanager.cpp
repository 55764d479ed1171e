// ScriptManager: the interpreter's modules, the reload and shut-down cycle, the preferences and
// the relevant tools.
#include "scripting/kavo/scriptmanager.h"

#include <cstring>

#include <lua.hpp>

#include "framework/core/application/qv_app.h"
#include "framework/core/application/scriptmutex.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/gui/qv_simpledialog.h"
#include "scripting/kavo/kavomodule.h"
#include "scripting/kavo/kavomodulefunctions.h"
#include "scripting/kavo/kavoscript.h"
#include "scripting/kavo/scriptprefs.h"
#include "scripting/modules/qvguimodule.h"
#include "scripting/modules/qvmodule.h"

namespace {

// Only the literal goes through Localize. The folder is the lookup key and is compared byte for
// byte.
struct CategoryLiteral {
    const char* folder;
    const char* literal;
};

const CategoryLiteral kCategoryLiterals[] = {
    { "3D", "/Scripts/Menu/Categories/3D=3D" },
    { "Camera", "/Scripts/Menu/Categories/Camera=Camera" },
    { "Draw", "/Scripts/Menu/Categories/Draw=Draw" },
    { "Image", "/Scripts/Menu/Categories/Image=Image" },
    { "Layer Effects", "/Scripts/Menu/Categories/LayerEffects=Layer Effects" },
    { "Other", "/Scripts/Menu/Categories/Other=Other" },
    { "Particle Effects", "/Scripts/Menu/Categories/ParticleEffects=Particle Effects" },
    { "Script Writing", "/Scripts/Menu/Categories/ScriptWriting=Script Writing" },
    { "Sound", "/Scripts/Menu/Categories/Sound=Sound" },
    { "Visibility", "/Scripts/Menu/Categories/Visibility=Visibility" },
    { "Warp", "/Scripts/Menu/Categories/Warp=Warp" },
};

// The scripts keep their preferences in the user's settings; without an application they get
// a record that keeps nothing.
ScriptPrefs MakeScriptPrefs()
{
    return ScriptPrefs(gApp ? &gApp->fUserSettings : nullptr);
}

} // namespace

// A null name gives an empty label.
QV_String MenuCategoryLabel(const char* name)
{
    if (!name)
        return QV_String();
    // The match is case-sensitive: "Camera" yields its localised label, while "camera" matches no
    // row and comes back as "camera".
    for (const CategoryLiteral& category : kCategoryLiterals) {
        if (std::strcmp(category.folder, name) == 0)
            return QV_String(Localize(category.literal));
    }
    return QV_String(name);
}

bool IsScriptFileName(const char* name)
{
    // The last dot decides, so "Tool.LUA" counts as a script but "tool.lua.bak" does not. A name
    // without a dot is no script either, and LoadMenuScripts then tries it as a category folder.
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot)
        return false;
    QV_String extension(dot + 1);
    extension.ToLower();
    return extension == "lua";
}

ScriptManager::ScriptManager()
{
    fMenuScripts.SetCapacity(4);
    fToolScripts.SetCapacity(4);
    fBeginnerTools.SetCapacity(4);
    fShownTools.SetCapacity(4);
}

// No script is loaded here. With no interpreter both setup steps return early, and the manager is
// still handed back.
ScriptManager* ScriptManager::Init()
{
    ScriptManager* manager = new ScriptManager();
    manager->OpenModules();
    manager->AddModuleFolderToSearchPath();
    return manager;
}

ScriptManager::~ScriptManager()
{
    // The records must go while the base class still holds the interpreter. After an explicit
    // Shutdown the lists are already empty, so this second pass saves and deletes nothing.
    Shutdown();
}

void ScriptManager::Shutdown()
{
    SavePrefs();
    fBeginnerTools.fCount = 0;
    fShownTools.fCount = 0;
}

void ScriptManager::OpenModules()
{
    lua_State* interpreter = Interpreter();
    if (!interpreter)
        return;
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    OpenQvModule(interpreter);
    OpenQvGuiModule(interpreter);
    // Follows the QV.GUI module because the function it registers lives under that name.
    RegisterSimpleDialogFunction(this);
    OpenKavoModule(interpreter);
}

void ScriptManager::AddModuleFolderToSearchPath()
{
    lua_State* interpreter = Interpreter();
    if (!interpreter)
        return;
    // Set as a value, never run as source text, so the folder's own characters cannot change
    // what runs. A folder that is not absolute would be searched from the current folder, and
    // ';' or '?' would split or rewrite the pattern: such a folder adds nothing.
    const QV_String modules = ScriptsSubfolder("modules");
    if (modules.Buffer()[0] != '/' || std::strpbrk(modules.Buffer(), ";?"))
        return;
    // Lua puts the module's name in place of the "?", so a folder "/opt/app/scripts/modules" gives
    // "/opt/app/scripts/modules/?.so".
    const QV_String pattern = QV_Path::Joined(modules.Buffer(), "?.so");
    std::lock_guard<std::recursive_mutex> lock(ScriptMutex());
    lua_getglobal(interpreter, "package");
    if (lua_istable(interpreter, -1)) {
        lua_getfield(interpreter, -1, "cpath");
        // The constructor left only the system's absolute entries.
        QV_String path(lua_isstring(interpreter, -1) ? lua_tostring(interpreter, -1) : "");
        // The text was copied into path first, because Lua may free a string once it has left the
        // stack. The package table is on top again.
        lua_pop(interpreter, 1);
        if (!path.IsEmpty())
            path.AppendChar(';');
        // Lua tries the entries from left to right, so a module found through an earlier entry
        // wins over one in this folder.
        path.Append(pattern);
        lua_pushstring(interpreter, path.Buffer());
        // Takes the string off the stack and stores it in the table below it, at -2. The pop after
        // the block then removes the package value, whether or not it was a table.
        lua_setfield(interpreter, -2, "cpath");
    }
    lua_pop(interpreter, 1);
}

QV_String ScriptManager::ScriptsFolder()
{
    return QV_Path::Joined(QV_App::ProgramFolder().Buffer(), "scripts");
}

QV_String ScriptManager::ScriptsSubfolder(const char* name)
{
    return QV_Path::Joined(ScriptsFolder().Buffer(), name);
}

void ScriptManager::ReloadScripts()
{
    // The loaders append to the lists, so the old records must be gone first or every script would
    // appear twice. Pointers to menu or tool scripts held elsewhere do not survive a reload.
    SavePrefs();
    // The old scripts' previews that no dialog took would belong to nobody.
    if (lua_State* interpreter = Interpreter())
        DeleteUnplacedPreviews(interpreter);
    // Utility scripts run first because the menu and tool scripts share their interpreter and may
    // use what they define.
    LoadUtilityScripts();
    LoadMenuScripts();
    LoadToolScripts();
    ScriptPrefs prefs = MakeScriptPrefs();
    for (int32_t i = 0; i < fMenuScripts.CountItems(); ++i)
        static_cast<MenuScript*>(fMenuScripts.ItemAt(i))->LoadPrefs(&prefs);
    for (int32_t i = 0; i < fToolScripts.CountItems(); ++i)
        static_cast<ToolScript*>(fToolScripts.ItemAt(i))->LoadPrefs(&prefs);
}

// This empties the manager as well as saving: afterwards all four lists have a count of zero.
void ScriptManager::SavePrefs()
{
    ScriptPrefs prefs = MakeScriptPrefs();
    // The beginner and shown lists point into the tool list: emptied first so they never hold
    // a deleted record.
    fBeginnerTools.fCount = 0;
    fShownTools.fCount = 0;
    while (fMenuScripts.CountItems() > 0) {
        MenuScript* script = static_cast<MenuScript*>(fMenuScripts.ItemAt(fMenuScripts.CountItems() - 1));
        script->SavePrefs(&prefs);
        // The count drops before the delete, so the list never reaches a freed record. Working
        // from the end means no entries have to be moved.
        --fMenuScripts.fCount;
        delete script;
    }
    while (fToolScripts.CountItems() > 0) {
        ToolScript* script = static_cast<ToolScript*>(fToolScripts.ItemAt(fToolScripts.CountItems() - 1));
        script->SavePrefs(&prefs);
        --fToolScripts.fCount;
        delete script;
    }
}

bool ScriptManager::UpdateRelevantTools(ScriptInterface* scriptInterface)
{
    // Here the answer is false even if the refill altered the list, and no tool is asked whether
    // it is relevant.
    if (KavoGlobals::BeginnerMode) {
        fShownTools.fCount = 0;
        for (int32_t i = 0; i < fToolScripts.CountItems(); ++i)
            fShownTools.Add(fToolScripts.ItemAt(i));
        return false;
    }
    // Holds the old pointers only for the comparison below; it owns none of them.
    QV_ArrayList before;
    for (int32_t i = 0; i < fShownTools.CountItems(); ++i)
        before.Add(fShownTools.ItemAt(i));
    fShownTools.fCount = 0;
    for (int32_t i = 0; i < fToolScripts.CountItems(); ++i) {
        ToolScript* tool = static_cast<ToolScript*>(fToolScripts.ItemAt(i));
        if (tool->IsRelevant(scriptInterface))
            fShownTools.Add(tool);
    }
    // Equal lengths also keep the index valid in both lists in the loop below. Going from A, B, C
    // to A, C answers true here; going from A, B to A, C is caught at index 1.
    if (before.CountItems() != fShownTools.CountItems())
        return true;
    for (int32_t i = 0; i < before.CountItems(); ++i) {
        if (before.ItemAt(i) != fShownTools.ItemAt(i))
            return true;
    }
    return false;
}
