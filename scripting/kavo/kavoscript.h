// The host's records of loaded scripts: Script, and MenuScript and ToolScript built on it, with
// every handler the host calls in a script's table and the default each call falls back to.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "lib_kavo/forward.h"
#include "scripting/forward.h"

class KavoView;
class QV_Cursor;
class QV_LayoutView;
class ScriptInterface;
class ScriptPrefs;
struct InputDeviceEvent;
struct KeyEvent;
struct MouseEvent;

// A script is a Lua file defining one global table, named by its global ScriptName, whose
// functions the host calls as methods (self first). A missing handler is no error and gives its
// default; one that raises an error prints the interpreter's message in dark red and gives its
// default as well. The comments below say which handlers are followed by one collection step
// of the host, taken only when the handler was called. A record without a table name (a spacer)
// calls nothing at all.
class Script {
public:
    // The host is the script manager's interpreter, not owned; the record is filled by LoadInfo.
    explicit Script(QV_LuaState* host, const char* path = "");
    virtual ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Keeps the table name and reads Name, Version, Description, Creator, BeginnerDescription
    // and BeginnerDisabledDescription from the table. A text method may answer a number (its
    // text is taken); any other answer, or an error, leaves the field as it was. Without
    // BeginnerDescription (or BeginnerDisabledDescription) the description is copied instead.
    // 0 keeps the record; these records always answer 0.
    virtual int32_t LoadInfo(const char* tableName);

    // The handlers of every script, each with its default for a missing or failing handler:
    // IsBeginnerScript false, IsEnabled and IsRelevant true. These three are followed by a
    // collection step; LoadPrefs, SavePrefs and ResetPrefs are not.
    bool IsBeginnerScript();
    bool IsEnabled(ScriptInterface* scriptInterface);
    bool IsRelevant(ScriptInterface* scriptInterface);
    void LoadPrefs(ScriptPrefs* prefs);
    void SavePrefs(ScriptPrefs* prefs);
    void ResetPrefs();
    // Calls Run when the table has it, then a collection step; when the document's current layer
    // is another one afterwards, the main window is sent 1005 (document changed). The document
    // is the one the script interface works on; it may be null.
    void Run(ScriptInterface* scriptInterface, KavoDoc* document);

    // Whether the record has a table its handlers are looked up in.
    bool HasTable() const { return !fTableName.IsEmpty(); }

    QV_Path fPath;
    QV_String fTableName;
    QV_String fName;
    QV_String fVersion;
    QV_String fDescription;
    QV_String fCreator;
    QV_String fBeginnerDescription;
    QV_String fBeginnerDisabledDescription;
    // Not owned.
    QV_LuaState* fHost;

protected:
    // One argument after self: an object pushed under its bound type name, or, when the type
    // name is null, the number.
    struct Argument {
        void* object;
        const char* typeName;
        int32_t number;
    };
    // Calls the method of the global table with self and the arguments, followed by a collection
    // step when asked: true when the method exists and was called. The result, when asked for,
    // is stored only when the method answers a boolean. The boxes of a script interface or
    // preferences handed over are retired after the call, as their objects live for it only.
    bool CallHandler(const char* table, const char* method, std::initializer_list<Argument> arguments,
                     bool collect, bool* result = nullptr);
    // The same on the script's own table; false, nothing called, for a record without one.
    bool CallOwnHandler(const char* method, std::initializer_list<Argument> arguments, bool collect,
                        bool* result = nullptr);
    // Calls the text method into the field when the table has it: true when it has.
    bool ReadText(const char* method, QV_String& field);
};

// A script shown as a menu item.
class MenuScript : public Script {
public:
    explicit MenuScript(QV_LuaState* host, const char* path = "");

    // Script::LoadInfo, then UILabel into the label.
    int32_t LoadInfo(const char* tableName) override;

    // "<No Label>" until UILabel answers.
    QV_String fLabel;
    // The localised name of the category folder.
    QV_String fCategoryLabel;
};

// A tool of the tools palette, of the canvas and of the tool-options bar, or a gap or one-shot
// button in the palette. Each handler operation below is followed by a collection step (the
// move flag and label read at load are not).
class ToolScript : public Script {
public:
    explicit ToolScript(QV_LuaState* host, const char* path = "");
    // Destroys the cursor and frees the three pictures.
    ~ToolScript() override;

    // Script::LoadInfo, then UILabel into the label and NonDragMouseMove (a boolean) into the
    // flag.
    int32_t LoadInfo(const char* tableName) override;

    void DoLayout(ScriptInterface* scriptInterface, QV_LayoutView* layout);
    // UpdateWidgets when the table has it; then, on its own, the method RunUpdateTable of the
    // global table KAVO when scripts defined one, called on KAVO. Each call is followed by its
    // own collection step.
    void UpdateWidgets(ScriptInterface* scriptInterface);
    void HandleMessage(ScriptInterface* scriptInterface, KavoView* view, int32_t message);
    void OnMouseDown(ScriptInterface* scriptInterface, MouseEvent* event);
    void OnMouseMoved(ScriptInterface* scriptInterface, MouseEvent* event);
    void OnMouseUp(ScriptInterface* scriptInterface, MouseEvent* event);
    void OnKeyDown(ScriptInterface* scriptInterface, KeyEvent* event);
    // Whether the tool used the event; false when the handler is missing, fails or answers
    // anything but a boolean.
    bool OnInputDeviceEvent(ScriptInterface* scriptInterface, InputDeviceEvent* event);
    void DrawMe(ScriptInterface* scriptInterface, KavoView* view);

    // A gap in the tools palette: no file, no table.
    bool fSpacer;
    // Clicking runs Run instead of making the tool active.
    bool fButton;
    QV_String fLabel;
    // The canvas also reports moves without a pressed button.
    bool fNonDragMouseMove;
    QV_String fGroupLabel;
    // The lower-case character that selects the tool; 0 for none.
    int32_t fShortcutKey;
    // The button colour in the tools palette: the interface colour "WidgetFill" at construction.
    rgb_color fColor;
    QV_BaseImage fIcon;
    QV_BaseImage fCursorPicture;
    QV_BaseImage fLargeIcon;
    // Made from the cursor picture; owned.
    QV_Cursor* fCursor;

};
