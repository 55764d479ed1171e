// ScriptManager: the program's script host. It owns the interpreter every installed script
// shares, loads the utility, menu and tool scripts from the folder "scripts" beside the program
// and keeps the lists the menus and the tools palette read.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/rgb_color.h"
#include "scripting/kavo/forward.h"
#include "scripting/qv_luastate.h"

class MenuScript;
class QV_IoStream;
class ToolScript;

// Call order: Init, then ReloadScripts once the preferences and interface colours are read
// (and again on every reload), Shutdown at the end, then delete. Command 3400 + n is the n-th
// menu script, 3600 + n the n-th shown tool.
class ScriptManager : public QV_LuaState {
public:
    // Makes the manager: the modules QV, QV.GUI, QV.GUI.SimpleDialogRegister and KAVO are open
    // and the installation's "scripts/modules" is on the native module path. Never null.
    static ScriptManager* Init();
    // Saves every script's preferences and deletes the records; the destructor then closes the
    // interpreter. Also done by the destructor when not called.
    void Shutdown();
    ~ScriptManager();

    // Saves and deletes the scripts, loads the utility, menu and tool scripts again into the
    // same interpreter and lets each menu, then each tool script load its preferences.
    void ReloadScripts();
    // The shown tools become those whose IsRelevant is not false (all of them in beginner
    // mode, which answers false). True when the list changed in length or any position.
    bool UpdateRelevantTools(ScriptInterface* scriptInterface);
    // Each menu script from the last to the first, then each tool script the same way, saves
    // its preferences and is deleted.
    void SavePrefs();

    void LoadUtilityScripts();
    void LoadMenuScripts();
    void LoadMenuCategory(const char* folder);
    void LoadToolScripts();
    // The new record, owned by the caller until it is put on a list; null when the file fails
    // or defines no ScriptName.
    MenuScript* LoadMenuScript(const char* path);
    ToolScript* LoadToolScript(const char* path);

    // The program folder's "scripts" and its sub-folders, joined with '/'.
    static QV_String ScriptsFolder();
    static QV_String ScriptsSubfolder(const char* name);

    // Owns its MenuScripts, in load order.
    QV_ArrayList fMenuScripts;
    // Owns its ToolScripts, spacers included, in palette order.
    QV_ArrayList fToolScripts;
    // Entries of fToolScripts, not owned.
    QV_ArrayList fBeginnerTools;
    // Entries of fToolScripts, not owned.
    QV_ArrayList fShownTools;

private:
    ScriptManager();
    void OpenModules();
    void AddModuleFolderToSearchPath();
    // Runs the file and reads its ScriptName: 0 with the name, else nonzero (the reason is
    // printed).
    int32_t RunScriptFile(const char* path, QV_String& tableName);

    // The tool list reader (scriptmanager_toollist.cpp).
    void ReadToolList(QV_IoStream& stream, const char* toolFolder);
    // Loads the listed tool and appends it with the group, colour and key; false when the
    // name resolves to no loadable script.
    bool AppendListedTool(const char* toolFolder, const char* name, const char* keyWord, bool button,
                          const QV_String& groupLabel, const rgb_color& color);
    void AppendTool(ToolScript* tool, const QV_String& groupLabel, const rgb_color& color);
    void RebuildToolLists();
};

// The label of a menu category folder: the localised name of the eleven known folders
// (compared exactly), any other name unchanged.
QV_String MenuCategoryLabel(const char* name);

// Whether the entry name is a script: the text after its last "." lower-cased is "lua".
bool IsScriptFileName(const char* name);

// The tool folder's entry that holds the listed script name plus ".lua": the exact spelling
// when it exists, else the first (in byte order) that differs only in case. Empty when none
// does, or when the name holds a folder separator.
QV_String ResolveToolFileName(const char* toolFolder, const char* name);
