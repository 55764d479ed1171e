// Script and MenuScript: what the host reads from a script's table at load, and the handlers
// that every script may define.
#include "scripting/kavo/kavoscript.h"

#include <cstring>

#include "framework/gui/qv_wnd.h"
#include "framework/gui/shellstate.h"
#include "lib_kavo/document/kavodoc.h"
#include "scripting/modules/guiinterpreters.h"
#include "scripting/qv_luacall.h"
#include "scripting/qv_luastate.h"

namespace {

// Two routes lead from a record into its script's table: ReadText fills the text fields at load,
// and CallHandler runs the handlers, mostly through CallOwnHandler, which supplies the table name.
// LoadInfo has to run first because it stores that name; until then a handler call returns before
// reaching the interpreter. Callers that want an answer set their default beforehand, and a
// missing table or method leaves it untouched.
const char* const kUnknown = "???";
const char* const kNoLabel = "<No Label>";
// The notification by which the main window learns that the document changed.
const int32_t kDocumentChanged = 1005;

// Made by the caller for one handler call and destroyed after it; the event records retire their
// own boxes when destroyed.
bool IsMadeForOneCall(const char* typeName)
{
    // A number argument has a null type name, which must not reach strcmp.
    return typeName && (std::strcmp(typeName, "ScriptInterface") == 0 || std::strcmp(typeName, "ScriptPrefs") == 0);
}

} // namespace

Script::Script(QV_LuaState* host, const char* path)
    : fPath(path ? path : "")
    , fName(kUnknown)
    , fVersion(kUnknown)
    , fDescription(kUnknown)
    , fCreator(kUnknown)
    , fHost(host)
{
}

Script::~Script() = default;

int32_t Script::LoadInfo(const char* tableName)
{
    // Stored before the first ReadText, which looks the table up by this name and gives up while
    // it is empty.
    fTableName.Set(tableName ? tableName : "");
    ReadText("Name", fName);
    ReadText("Version", fVersion);
    ReadText("Description", fDescription);
    ReadText("Creator", fCreator);
    if (!ReadText("BeginnerDescription", fBeginnerDescription))
        fBeginnerDescription = fDescription;
    if (!ReadText("BeginnerDisabledDescription", fBeginnerDisabledDescription))
        fBeginnerDisabledDescription = fDescription;
    return 0;
}

bool Script::IsBeginnerScript()
{
    bool beginner = false;
    CallOwnHandler("IsBeginnerScript", {}, true, &beginner);
    return beginner;
}

bool Script::IsEnabled(ScriptInterface* scriptInterface)
{
    bool enabled = true;
    CallOwnHandler("IsEnabled", { { scriptInterface, "ScriptInterface", 0 } }, true, &enabled);
    return enabled;
}

bool Script::IsRelevant(ScriptInterface* scriptInterface)
{
    bool relevant = true;
    CallOwnHandler("IsRelevant", { { scriptInterface, "ScriptInterface", 0 } }, true, &relevant);
    return relevant;
}

void Script::LoadPrefs(ScriptPrefs* prefs)
{
    CallOwnHandler("LoadPrefs", { { prefs, "ScriptPrefs", 0 } }, false);
}

void Script::SavePrefs(ScriptPrefs* prefs)
{
    CallOwnHandler("SavePrefs", { { prefs, "ScriptPrefs", 0 } }, false);
}

void Script::ResetPrefs()
{
    CallOwnHandler("ResetPrefs", {}, false);
}

void Script::Run(ScriptInterface* scriptInterface, KavoDoc* document)
{
    // Only compared, never followed: the script may have deleted the layer.
    const KavoLayer* before = document ? document->fSelLayer : nullptr;
    // Without a call to Run there is no layer change to report.
    if (!CallOwnHandler("Run", { { scriptInterface, "ScriptInterface", 0 } }, true))
        return;
    // The document is read again here, so it must outlive the script's run. Going from layer A to
    // B sends the message; editing A while it stays selected does not.
    if (document && document->fSelLayer != before && MainWindow && QV_Handler::IsLive(MainWindow))
        MainWindow->SendWhat(kDocumentChanged);
}

bool Script::CallHandler(const char* table, const char* method, std::initializer_list<Argument> arguments,
                         bool collect, bool* result)
{
    if (!fHost)
        return false;
    {
        // The inner block ends this call object before the collection step and the retiring of
        // boxes.
        QV_LuaCall call(*fHost);
        if (call.BeginMethodCall(table, method) != 0)
            return false;
        for (const Argument& argument : arguments) {
            if (argument.typeName)
                call.PushUserType(argument.object, argument.typeName);
            else
                call.PushNumber(argument.number);
        }
        if (result)
            call.CallBool(*result);
        else
            call.CallVoid();
    }
    if (collect)
        fHost->CollectGarbageStep();
    // A script that kept one of them gets "object no longer exists", not freed memory.
    for (const Argument& argument : arguments) {
        if (IsMadeForOneCall(argument.typeName))
            RetireBoxesIn(fHost->Interpreter(), argument.object, argument.typeName);
    }
    // Also reached when the handler raised an error, so Run still compares the layers then.
    return true;
}

bool Script::CallOwnHandler(const char* method, std::initializer_list<Argument> arguments, bool collect,
                            bool* result)
{
    if (!HasTable())
        return false;
    return CallHandler(fTableName.Buffer(), method, arguments, collect, result);
}

bool Script::ReadText(const char* method, QV_String& field)
{
    if (!fHost || !HasTable())
        return false;
    QV_LuaCall call(*fHost);
    if (call.BeginMethodCall(fTableName.Buffer(), method) != 0)
        return false;
    call.CallString(field);
    return true;
}

MenuScript::MenuScript(QV_LuaState* host, const char* path)
    : Script(host, path)
    , fLabel(kNoLabel)
{
}

int32_t MenuScript::LoadInfo(const char* tableName)
{
    // The base goes first, since ReadText needs the table name it stores.
    Script::LoadInfo(tableName);
    ReadText("UILabel", fLabel);
    return 0;
}
