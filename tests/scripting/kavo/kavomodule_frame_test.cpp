// The frame of the module KAVO: what it registers and in which families, its constants and
// module functions, the collectors and the boxes of objects the program destroys; and the
// wrapper rules every binding follows, shown on the tests' own classes bound through the same
// generator and hooks.
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/application/scriptmutex.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/gui/qv_view.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavomodule.h"
#include "scripting/kavo/kavomodulefunctions.h"
#include "scripting/kavo/kavoobjects.h"
#include "scripting/kavo/qv_fontpreview.h"
#include "scripting/kavo/qv_meshpreview.h"
#include "scripting/kavo/scriptinterface.h"
#include "scripting/kavo/scriptprefs.h"
#include "scripting/modules/qvguimodule.h"
#include "scripting/modules/qvmodule.h"
#include "tests/scripting/kavo/kavoshell_fixtures.h"
#include "tests/scripting/kavo/rulesprobe.h"

#include <tolua++.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rulesprobe_bind.h"

using namespace scripttest;


namespace {

// Opens the module KAVO beside a set of small probe classes and checks what scripts can see and do
// with them. Tests lend C++ objects to Lua through SetGlobal, run short chunks, and compare the
// error text from ErrorOf or the state left in the C++ objects. kConstants and kClasses hold the
// expected contents of the module. Ownership is checked through the sLiving counters and by using
// objects after a forced collection. SetUp opens the modules before any chunk runs and empties the
// stack, which some tests count.
class KavoFrameTest : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        OpenQvModule(L());
        OpenQvGuiModule(L());
        EXPECT_EQ(OpenKavoModule(L()), 1);
        tolua_rulesprobe_open(L());
        lua_settop(L(), 0);
        // The counter is static and outlives a test, so it starts again from zero here.
        RuleBase::sLiving = 0;
    }
    void TearDown() override
    {
        // GridSize is a variable of the program that the integer test leaves at 0; it is put back
        // here for whatever runs next.
        KavoGlobals::GridSize = 20;
        ScriptTest::TearDown();
    }

    // The error of the chunk, or "" when it runs. The chunk is named "case", so Lua's own prefix
    // is "case:1: "; it is checked and taken off.
    std::string ErrorOf(const char* source)
    {
        // A chunk that does not compile and one that fails while running both leave their message
        // on top of the stack, so one path handles both. The "=" makes Lua use the name "case" as
        // it stands.
        if (luaL_loadbuffer(L(), source, std::strlen(source), "=case") == 0 && lua_pcall(L(), 0, 0, 0) == 0)
            return "";
        std::string message = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
        lua_settop(L(), 0);
        const std::string prefix = "case:1: ";
        fPrefixed = message.compare(0, prefix.size(), prefix) == 0;
        return fPrefixed ? message.substr(prefix.size()) : message;
    }
    // Whether the last error came with the chunk's prefix, which Lua gives errors raised by a
    // function that the chunk calls, and not those of the field functions that tolua++'s
    // events call.
    bool fPrefixed = false;

    std::string GlobalText(const char* name)
    {
        lua_getglobal(L(), name);
        // Three outcomes stay apart: "nil" for an unset global, the text of a string or number,
        // and "?" for any other type.
        std::string text = lua_isnil(L(), -1) ? "nil" : (lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?");
        lua_pop(L(), 1);
        return text;
    }
    void SetGlobal(const char* name, void* object, const char* typeName)
    {
        // Pushed without ownership: the object stays the test's and must outlive the script's use
        // of it.
        tolua_pushusertype(L(), object, typeName);
        lua_setglobal(L(), name);
    }
    // The type name of the base that the class table's metatable stands for; "" for none.
    std::string BaseOf(const char* className)
    {
        lua_getglobal(L(), "KAVO");
        lua_getfield(L(), -1, className);
        // Stays "?" when the class is missing or has no metatable, so that neither can pass for a
        // class without a base.
        std::string base = "?";
        if (lua_istable(L(), -1) && lua_getmetatable(L(), -1)) {
            // tolua++ files a type's name in the registry under its metatable. The lookup replaces
            // the metatable on the stack with that name, which for MeshLayer is "KavoLayer".
            lua_rawget(L(), LUA_REGISTRYINDEX);
            base = lua_isstring(L(), -1) ? lua_tostring(L(), -1) : "";
            // tolua++ gives every class without a base one common metatable.
            if (base == "tolua_commonclass")
                base = "";
        }
        lua_settop(L(), 0);
        return base;
    }
};

// The value is a double because Lua's numbers are. A constant that is a float in the program is
// listed with the float's exact value, such as 0.30000001192092896 for 0.3f.
struct Constant {
    const char* name;
    double value;
};

// In the module's order.
const Constant kConstants[] = {
    { "MSG_BASE", -10000 },
    { "CHANNEL_UNKNOWN", 0 }, { "CHANNEL_VAL", 1 }, { "CHANNEL_VEC2", 2 }, { "CHANNEL_COLOR", 3 },
    { "CHANNEL_BOOL", 4 }, { "CHANNEL_STRING", 5 }, { "CHANNEL_VEC3", 6 },
    { "INTERP_LINEAR", 0 }, { "INTERP_SMOOTH", 1 }, { "INTERP_EASE", 2 }, { "INTERP_STEP", 3 },
    { "INTERP_NOISY", 4 }, { "INTERP_CYCLE", 5 }, { "INTERP_POSE", 6 }, { "INTERP_EASE_IN", 7 },
    { "INTERP_EASE_OUT", 8 },
    { "LT_UNKNOWN", 0 }, { "LT_VECTOR", 1 }, { "LT_IMAGE", 2 }, { "LT_GROUP", 3 }, { "LT_BONE", 4 },
    { "LT_SWITCH", 5 }, { "LT_PARTICLE", 6 }, { "LT_NOTE", 7 }, { "LT_3D", 8 }, { "LT_AUDIO", 9 },
    { "LT_PATCH", 10 },
    { "MM_MASKED", 0 }, { "MM_NOTMASKED", 1 }, { "MM_ADD_MASK", 2 }, { "MM_SUB_MASK", 3 },
    { "MM_ADD_MASK_INVIS", 4 }, { "MM_SUB_MASK_INVIS", 5 }, { "MM_CLEAR_ADD_MASK", 6 },
    { "MM_CLEAR_ADD_MASK_INVIS", 7 },
    { "BM_NORMAL", 0 }, { "BM_MULTIPLY", 1 }, { "BM_SCREEN", 2 }, { "BM_OVERLAY", 3 }, { "BM_ADD", 4 },
    { "BM_DIFFERENCE", 5 }, { "BM_HUE", 6 }, { "BM_SATURATION", 7 }, { "BM_COLOR", 8 }, { "BM_LUMINOSITY", 9 },
    { "RS_FILL_NORMAL", 0 }, { "RS_FILL_NONE", 1 }, { "RS_FILL_BACKGROUND", 2 },
    { "RS_FILL_BACKGROUND_SHOWTHROUGH", 3 }, { "RS_FILL_CRAYON", 4 }, { "RS_FILL_HATCHED", 5 },
    { "RS_FILL_PEN", 6 }, { "RS_FILL_CHALK", 7 },
    { "RS_LINE_NORMAL", 0 }, { "RS_LINE_NONE", 1 }, { "RS_LINE_BLACK", 2 }, { "RS_LINE_SKETCHY", 3 },
    { "RS_LINE_CRAYON", 4 }, { "RS_LINE_PEN", 5 }, { "RS_LINE_CHALK", 6 },
    { "RS_LAYER_NORMAL", 0 }, { "RS_LAYER_HEAVY_OUTLINE", 1 }, { "RS_LAYER_CUTOUT", 2 },
    { "VECTOR3D_NONE", 0 }, { "VECTOR3D_EXTRUDE", 1 }, { "VECTOR3D_LATHE", 2 }, { "VECTOR3D_INFLATE", 3 },
    { "SM_NEAREST", 0 }, { "SM_BILINEAR", 1 },
    { "GROUP_MASK_NONE", 0 }, { "GROUP_MASK_SHOW_ALL", 1 }, { "GROUP_MASK_HIDE_ALL", 2 },
    { "SHADING_NONE", 0 }, { "SHADING_TOON", 1 }, { "SHADING_HATCHED", 2 },
    { "SMOOTH", 0.30000001192092896 }, { "PEAKED", 0.0010000000474974513 },
    { "CURVE_INTERP_LEGACY", 0 }, { "CURVE_INTERP_V7", 1 },
    { "FLEXI_BINDING", 1 }, { "REGION_BINDING", 2 },
};

// With their bases as registered; "" for none.
const char* const kClasses[][2] = {
    { "XGraphics", "QV_Graphics" }, { "KavoView", "" }, { "KavoGlobals", "" }, { "MouseEvent", "" },
    { "KeyEvent", "" }, { "InputDeviceEvent", "" }, { "QV_FontPreview", "QV_View" },
    { "QV_MeshPreview", "QV_View" }, { "InterpSetting", "" }, { "AnimChannel", "" },
    { "AnimVal", "AnimChannel" }, { "AnimVec2", "AnimChannel" }, { "AnimColor", "AnimChannel" },
    { "AnimBool", "AnimChannel" }, { "AnimString", "AnimChannel" }, { "AnimVec3", "AnimChannel" },
    { "KavoRenderStyle", "" }, { "KavoLayerChannel", "" }, { "KavoPhysicsOptions", "" }, { "KavoLayer", "" },
    { "MeshLayer", "KavoLayer" }, { "AudioLayer", "KavoLayer" }, { "NoteLayer", "KavoLayer" },
    { "TrackingPoint", "" }, { "ImageLayer", "AudioLayer" }, { "GroupLayer", "KavoLayer" },
    { "BoneLayer", "GroupLayer" }, { "SwitchLayer", "GroupLayer" }, { "ParticleLayer", "GroupLayer" },
    { "Mesh3DOptions", "" }, { "GorveActorGroup", "" }, { "Mesh3DLayer", "KavoLayer" }, { "KavoDoc", "" },
    { "K_Point", "" }, { "K_Curve", "" }, { "K_Style", "" }, { "K_Shape", "" }, { "K_PointGroup", "" },
    { "K_Mesh", "" }, { "K_Bone", "" }, { "K_Skeleton", "" }, { "K_Face3D", "" }, { "K_Material3D", "" },
    { "K_Mesh3D", "" }, { "ScriptInterface", "" }, { "ScriptPrefs", "" },
};

} // namespace

TEST_F(KavoFrameTest, TheModuleHoldsItsClassesConstantsAndFunctions)
{
    // The loops below check only what the tables list, so the two counts catch an entry lost from
    // a table.
    EXPECT_EQ(sizeof(kConstants) / sizeof(kConstants[0]), 82u);
    EXPECT_EQ(sizeof(kClasses) / sizeof(kClasses[0]), 46u);
    lua_getglobal(L(), "KAVO");
    ASSERT_TRUE(lua_istable(L(), -1));
    for (const Constant& constant : kConstants) {
        lua_getfield(L(), -1, constant.name);
        // lua_type and not lua_isnumber, which would also accept a string such as "1".
        EXPECT_EQ(lua_type(L(), -1), LUA_TNUMBER) << constant.name;
        EXPECT_EQ(lua_tonumber(L(), -1), constant.value) << constant.name;
        lua_pop(L(), 1);
    }
    for (const auto& entry : kClasses) {
        lua_getfield(L(), -1, entry[0]);
        EXPECT_TRUE(lua_istable(L(), -1)) << entry[0];
        lua_pop(L(), 1);
    }
    for (const char* function : { "FontPreview", "MeshPreview", "Redraw", "NewKeyframe", "Localize" }) {
        lua_getfield(L(), -1, function);
        EXPECT_TRUE(lua_iscfunction(L(), -1)) << function;
        lua_pop(L(), 1);
    }
    lua_settop(L(), 0);
    // A script that compares SMOOTH with 0.3 gets false, because the float was widened and not
    // rounded again. The assertions pin that behaviour down.
    Run("assert(KAVO.SMOOTH ~= 0.3 and KAVO.SMOOTH == 0.30000001192092896)\n"
        "assert(KAVO.PEAKED == 0.0010000000474974513)");
    // Plain entries: a script may overwrite a constant.
    Run("KAVO.LT_VECTOR = 'mine' assert(KAVO.LT_VECTOR == 'mine')");
}

TEST_F(KavoFrameTest, ClassesAreRegisteredWithTheirBases)
{
    for (const auto& entry : kClasses)
        EXPECT_EQ(BaseOf(entry[0]), entry[1]) << entry[0];
    // Every type name the wrappers use is known, with its "const " form.
    for (const char* name : { "KavoFillRenderStyle", "KavoLineRenderStyle", "KavoLayerRenderStyle", "QV_Path",
                              "QV_Message", "K_Mesh3D" }) {
        // tolua++ keeps a separate metatable for the const form of a type, so both names are
        // looked up.
        for (const std::string& typeName : { std::string(name), "const " + std::string(name) }) {
            luaL_getmetatable(L(), typeName.c_str());
            EXPECT_TRUE(lua_istable(L(), -1)) << typeName;
            lua_pop(L(), 1);
        }
    }
}

TEST_F(KavoFrameTest, OpeningAgainChangesNothingAndAnExistingTableKeepsItsEntries)
{
    // The globals hold the tables of the first opening, and Mine is an entry that the module knows
    // nothing of. The second opening must leave all three as they are.
    Run("Before = KAVO Layer = KAVO.KavoLayer KAVO.Mine = 1");
    // Stands for a value of the caller's; a count of 1 afterwards shows that the opening left
    // nothing of its own above it.
    lua_pushinteger(L(), 5);
    EXPECT_EQ(OpenKavoModule(L()), 1);
    EXPECT_EQ(lua_gettop(L()), 1) << "the stack is left as found";
    lua_settop(L(), 0);
    Run("assert(KAVO == Before and KAVO.KavoLayer == Layer and KAVO.Mine == 1)");

    // A second interpreter in which a script made the table KAVO first. The module must add its
    // entries to that table instead of replacing it.
    QV_LuaState other;
    lua_State* fresh = other.Interpreter();
    ASSERT_EQ(luaL_dostring(fresh, "KAVO = { Mine = 42 } Before = KAVO"), 0);
    EXPECT_EQ(OpenKavoModule(fresh), 1);
    EXPECT_EQ(luaL_dostring(fresh, "assert(KAVO == Before and KAVO.Mine == 42 and KAVO.LT_VECTOR == 1 "
                                   "and KAVO.MouseEvent and KAVO.ScriptPrefs)"),
        0)
        << lua_tostring(fresh, -1);
}

TEST_F(KavoFrameTest, WrappersCheckEveryArgumentBeforeTheCall)
{
    RuleBase object;
    SetGlobal("obj", &object, "RuleBase");
    struct Case {
        const char* call;
        const char* message;
    };
    // With a colon call the object is argument #1, so the extra 3 in obj:M(1, 2, 3) is #4 and the
    // missing number in obj:M(1) is #3. A nil object passes the type check and is refused by the
    // later check for 'self', whose message has the name Sum and not M. A class table given as an
    // argument is reported as 'class ...'.
    const Case cases[] = {
        { "obj:M(1, 2, 3)", "error in function 'M'.\n     argument #4 is 'number'; '[no object]' expected.\n" },
        { "obj:M(1)", "error in function 'M'.\n     argument #3 is '[no object]'; 'number' expected.\n" },
        { "obj.M(5, 1, 2)", "error in function 'M'.\n     argument #1 is 'number'; 'RuleBase' expected.\n" },
        { "obj.M(nil, 1, 2)", "invalid 'self' in function 'Sum'" },
        { "obj:Truncate('abc')", "error in function 'Truncate'.\n     argument #2 is 'string'; 'number' expected.\n" },
        { "obj:Flag(0)", "error in function 'Flag'.\n     argument #2 is 'number'; 'boolean' expected.\n" },
        { "obj:M(KAVO.KavoLayer, 1)", "error in function 'M'.\n     argument #2 is 'class KavoLayer'; 'number' expected.\n" },
        { "obj:Echo({})", "error in function 'Echo'.\n     argument #2 is 'table'; 'string' expected.\n" },
        { "obj:Kind({})", "error in function 'Kind'.\n     argument #2 is 'table'; 'number' expected.\n" },
        { "obj.color = nil", "invalid type in variable assignment.\n     value is 'nil'; 'rgb_color' expected.\n" },
        { "obj.count = 'abc'", "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n" },
        { "local f = KAVO.ScriptInterface.CountPoints f(KAVO.ScriptPrefs)",
          "error in function 'CountPoints'.\n     argument #1 is 'class ScriptPrefs'; 'ScriptInterface' expected.\n" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.call), c.message) << c.call;
        // The two field assignments are the only cases without the chunk's prefix; the comparison
        // of nine characters picks out exactly "obj.color" and "obj.count".
        EXPECT_EQ(fPrefixed, std::strncmp(c.call, "obj.color", 9) != 0 && std::strncmp(c.call, "obj.count", 9) != 0)
            << c.call;
    }
    // Nothing ran: a field read through a nil object is refused before the getter reads.
    EXPECT_EQ(object.fCount, 0);

    // Fractions are cut towards zero, so -2.9 becomes -2 and not -3. Numeric strings pass as
    // numbers, numbers pass as text, and nil passes as false or as no text.
    Run("assert(obj:Truncate('12') == 12 and obj:Truncate(2.9) == 2 and obj:Truncate(-2.9) == -2)\n"
        "assert(obj:Flag(nil) == false and obj:Flag(true) == true)\n"
        "assert(obj:Echo(nil) == nil and obj:Echo(12) == '12')\n"
        "local wrapper = { ['.c_instance'] = obj }\n"
        "assert(RULES.RuleBase.M(wrapper, 1, 2) == 3, 'a .c_instance table passes as its object')");
    // The ends of the 32-bit range and NaN, on an argument and on a field.
    Run("assert(obj:Truncate(3e10) == 2147483647 and obj:Truncate(-3e10) == -2147483648)\n"
        "assert(obj:Truncate(0/0) == 0)\n"
        "obj.count = 3e10 assert(obj.count == 2147483647)\n"
        "obj.count = -3e10 assert(obj.count == -2147483648)\n"
        "obj.count = 0/0 assert(obj.count == 0)");
}

TEST_F(KavoFrameTest, FieldsKeepTheirOwnValues)
{
    RuleBase object;
    RuleBase other;
    SetGlobal("obj", &object, "RuleBase");
    SetGlobal("other", &other, "RuleBase");
    // Reading link back must give something equal to other, so the pointer is kept and no copy is
    // made.
    Run("obj.link = other assert(obj.link == other)\n"
        "obj.link = nil");
    EXPECT_EQ(object.fLink, nullptr);
    // nil means different things by type: the pointer field reads back as nil, the text field as
    // an empty string.
    Run("assert(obj.link == nil)\n"
        "do local text = 'na' .. 'me' obj.name = text end\n"
        "collectgarbage('collect')\n"
        "assert(obj.name == 'name')\n"
        "obj.name = nil assert(obj.name == '')");
    // Takes the getter out of the metatable and calls it directly with nil, so the getter itself
    // has to check its object.
    EXPECT_EQ(ErrorOf("local f = getmetatable(obj)['.get'].count f(nil)"),
        "invalid 'self' in accessing variable 'count'");
}

TEST_F(KavoFrameTest, OneNativeObjectHasOneBoxPerClassFamily)
{
    RuleDerived object;
    // The object is a RuleDerived but is lent under its base class, so the script at first sees no
    // Extra.
    SetGlobal("asBase", &object, "RuleBase");
    // Derived() returns the same address under the derived class, which raises the type of the
    // existing box; asBase itself can then call Extra. Self() returns the base type again but must
    // not lower it. The member is of an unrelated class and gets a box of its own.
    Run("assert(tolua.type(asBase) == 'RuleBase' and asBase.Extra == nil)\n"
        "again = asBase:Self() assert(again == asBase)\n"
        "derived = asBase:Derived()\n"
        "assert(derived == asBase and tolua.type(asBase) == 'RuleDerived' and asBase:Extra() == 7)\n"
        "assert(asBase:Self():Extra() == 7, 'the box keeps the derived class')\n"
        "member = asBase:Member()\n"
        "assert(tolua.type(member) == 'RuleMember' and member ~= asBase and rawequal(member, asBase) == false)\n"
        "member.tag = 4 assert(asBase:Member().tag == 4 and asBase:Extra() == 7)");
    // The tag written by the script arrives in the object's own member, so Member() lends it and
    // does not copy it.
    EXPECT_EQ(object.fMember.fTag, 4);
    // The same in KAVO: a layer first seen as KavoLayer later as MeshLayer.
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    SetGlobal("First", layer, "KavoLayer");
    SetGlobal("Second", layer, "MeshLayer");
    // Pushed as the base once more after the derived class is known; the type checked below must
    // still be MeshLayer.
    SetGlobal("Third", layer, "KavoLayer");
    Run("assert(First == Second and Second == Third and tolua.type(First) == 'MeshLayer')");
}

TEST_F(KavoFrameTest, ScriptsOwnWhatTheyCreateLocallyAndDeleteOnlyOnce)
{
    // Three ways to create: new makes an object that lives until delete, while new_local and
    // calling the class make objects that the collector may free. That gives three living objects
    // now and one after the collection.
    Run("kept = RULES.RuleBase:new()\n"
        "do local a = RULES.RuleBase:new_local() local b = RULES.RuleBase() end\n");
    EXPECT_EQ(RuleBase::sLiving, 3);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(RuleBase::sLiving, 1) << "new lives until delete";
    Run("kept:delete()");
    EXPECT_EQ(RuleBase::sLiving, 0);
    // The box outlives its object and knows it is dead, so a call through it raises an error and
    // does not reach freed memory.
    EXPECT_EQ(ErrorOf("kept:M(1, 2)"), "object no longer exists in function 'M'");
    EXPECT_EQ(ErrorOf("kept:delete()"), "object no longer exists in function 'delete'");

    // Deleted by hand while the script also owned it. The collection that follows must not destroy
    // it again, which would take the counter to -1.
    Run("owned = RULES.RuleBase() owned:delete() owned = nil");
    EXPECT_EQ(RuleBase::sLiving, 0);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(RuleBase::sLiving, 0) << "the collection deletes nothing more";

    // The class table itself is argument #1 of new, so the surplus 1 is reported as #2.
    EXPECT_EQ(ErrorOf("RULES.RuleBase:new(1)"), "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n");
    EXPECT_EQ(ErrorOf("RULES.RuleBase.new(5)"), "error in function 'new'.\n     argument #1 is 'number'; 'RuleBase' expected.\n");
    EXPECT_EQ(ErrorOf("RULES.RuleBase.delete(nil)"), "invalid 'self' in function 'delete'");
    EXPECT_EQ(ErrorOf("RULES.RuleBase.delete(5)"), "error in function 'delete'.\n     argument #1 is 'number'; 'RuleBase' expected.\n");
}

// The creation functions of the module's creatable classes: what a script made it may delete,
// once; what the program lent it, never.
TEST_F(KavoFrameTest, DeleteAndTheCollectorFreeOnlyWhatAScriptCreated)
{
    // Adds the creation functions and the collector to a probe class by hand. Both must be in
    // place before the first record is made, so that the collector finds the records noted as the
    // script's.
    BindScriptCreation<RuleRecord>(L(), "RuleRecord");
    SetScriptCollector(L(), "RuleRecord", CollectScriptCreated<RuleRecord>);
    // SetUp resets only the counter of RuleBase, so this one is reset here.
    RuleRecord::sLiving = 0;
    Run("kept = RULES.RuleRecord:new()\n"
        "do local a = RULES.RuleRecord:new_local() local b = RULES.RuleRecord() end");
    EXPECT_EQ(RuleRecord::sLiving, 3);
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(RuleRecord::sLiving, 1);
    Run("kept.value = 4 kept:delete()");
    EXPECT_EQ(RuleRecord::sLiving, 0);
    EXPECT_EQ(ErrorOf("kept:delete()"), "object no longer exists in function 'delete'");
    EXPECT_EQ(ErrorOf("local x = kept.value"), "object no longer exists in accessing variable 'value'");
    // Deletes through the class table instead of the object and then collects; the count must stop
    // at 0.
    Run("owned = RULES.RuleRecord() RULES.RuleRecord.delete(owned) owned = nil collectgarbage('collect')");
    EXPECT_EQ(RuleRecord::sLiving, 0);

    // Holds a RuleRecord as a member, so RuleRecord's counter is 1 from here to the end of the
    // test.
    RuleBase holder;
    SetGlobal("holder", &holder, "RuleBase");
    // The script did not create this record, so delete refuses it.
    EXPECT_EQ(ErrorOf("holder:Record():delete()"), "object belongs to the program in function 'delete'");
    // takeownership makes the collector handle the record, but the collector frees only what was
    // noted as created by a script. The 9 must still be readable in the holder afterwards.
    Run("local lent = holder:Record() tolua.takeownership(lent) lent.value = 9 lent = nil collectgarbage('collect')");
    EXPECT_EQ(holder.fRecord.fValue, 9);
    EXPECT_EQ(RuleRecord::sLiving, 1) << "the holder's record is still alive";

    struct Case {
        const char* call;
        const char* message;
    };
    // new_local and the class call report their errors under the name 'new'. The last case does
    // create a record before its delete is refused, and that record is left for the collector.
    for (const Case& c : {
             Case { "RULES.RuleRecord:new(1)", "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
             Case { "RULES.RuleRecord.new_local(holder)", "error in function 'new'.\n     argument #1 is 'RuleBase'; 'RuleRecord' expected.\n" },
             Case { "RULES.RuleRecord(2)", "error in function 'new'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
             Case { "RULES.RuleRecord.delete(nil)", "invalid 'self' in function 'delete'" },
             Case { "RULES.RuleRecord.delete(RULES.RuleRecord)", "error in function 'delete'.\n     argument #1 is 'class RuleRecord'; 'RuleRecord' expected.\n" },
             Case { "RULES.RuleRecord():delete(1)", "error in function 'delete'.\n     argument #2 is 'number'; '[no object]' expected.\n" },
         })
        EXPECT_EQ(ErrorOf(c.call), c.message) << c.call;
    // Frees the record left by the refused delete, which brings the count back to the holder's
    // one.
    lua_gc(L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(RuleRecord::sLiving, 1);
}

TEST_F(KavoFrameTest, TheLastRegistrationOfANameIsTriedFirst)
{
    RuleBase object;
    SetGlobal("obj", &object, "RuleBase");
    // Kind is registered for a number and for a text. The text form is tried first and takes
    // numbers, strings and nil alike, so all three calls end there.
    Run("assert(obj:Kind(12) == 'text' and obj:Kind('12') == 'text' and obj:Kind(nil) == 'text')");
    // Fitting neither: the first registration reports the call.
    EXPECT_EQ(ErrorOf("obj:Kind(true)"), "error in function 'Kind'.\n     argument #2 is 'boolean'; 'number' expected.\n");
}

TEST_F(KavoFrameTest, ModuleFunctionsReachTheMainWindow)
{
    kavotest::FakeShell shell;
    // Codes from 10000 to 10103 go through. 9999, 10104, -3e10 and NaN are dropped without an
    // error, 10103.7 is cut to 10103, and the string '10050' counts as a number.
    Run("KAVO.Redraw()\n"
        "KAVO.NewKeyframe(9999) KAVO.NewKeyframe(10104) KAVO.NewKeyframe(-3e10) KAVO.NewKeyframe(0/0)\n"
        "KAVO.NewKeyframe(10000) KAVO.NewKeyframe(10103.7) KAVO.NewKeyframe('10050')");
    // 1001 comes from Redraw; the other three are the accepted keyframe calls in their order.
    EXPECT_EQ(shell.fWindow.Codes(), (std::vector<int32_t> { 1001, 10000, 10103, 10050 }));
    // Module functions are called with a dot and have no object, so their arguments count from #1.
    EXPECT_EQ(ErrorOf("KAVO.Redraw(1)"), "error in function 'Redraw'.\n     argument #1 is 'number'; '[no object]' expected.\n");
    EXPECT_EQ(ErrorOf("KAVO.NewKeyframe()"), "error in function 'NewKeyframe'.\n     argument #1 is '[no object]'; 'number' expected.\n");
    shell.fHasWindow = false;
    // Without a main window both calls must do nothing quietly; the count stays at the four
    // messages from before.
    Run("KAVO.Redraw() KAVO.NewKeyframe(10001)");
    EXPECT_EQ(shell.fWindow.fReceived.size(), 4u);

    Run("assert(KAVO.Localize('/Strings/OK=OK') == 'OK')\n"
        "assert(KAVO.Localize(nil) == '' and KAVO.Localize('') == '')");
}

TEST_F(KavoFrameTest, PreviewsBelongToTheirDialogOrAreDeletedWithTheScripts)
{
    Run("font = KAVO.FontPreview(100, 40.9)\n"
        "mesh = KAVO.MeshPreview(64, 32)\n"
        "assert(tolua.type(font) == 'QV_FontPreview' and tolua.type(mesh) == 'QV_MeshPreview')");
    lua_getglobal(L(), "font");
    // The raw pointers let the test look at the previews after the script has dropped its
    // references.
    auto* font = static_cast<QV_FontPreview*>(tolua_tousertype(L(), -1, nullptr));
    lua_getglobal(L(), "mesh");
    auto* mesh = static_cast<QV_MeshPreview*>(tolua_tousertype(L(), -1, nullptr));
    lua_settop(L(), 0);
    // Stops the test here if either is null, since both are used directly below.
    ASSERT_TRUE(font && mesh);
    EXPECT_EQ(font->Width(), 100);
    EXPECT_EQ(font->Height(), 40);
    EXPECT_STREQ(font->fText.Buffer(), "");
    EXPECT_EQ(mesh->Width(), 64);
    ASSERT_NE(mesh->Mesh(), nullptr);
    // Not the script's: dropping every reference frees nothing.
    Run("font, mesh = nil, nil collectgarbage('collect')");
    // Reads the preview after the collection; had the collector freed it, this would touch freed
    // memory.
    EXPECT_EQ(font->Width(), 100);

    EXPECT_EQ(ErrorOf("KAVO.FontPreview(100)"), "error in function 'FontPreview'.\n     argument #2 is '[no object]'; 'number' expected.\n");
    EXPECT_EQ(ErrorOf("KAVO.FontPreview(1, 2, 3)"), "error in function 'FontPreview'.\n     argument #3 is 'number'; '[no object]' expected.\n");
    EXPECT_EQ(ErrorOf("KAVO.MeshPreview('wide', 2)"), "error in function 'MeshPreview'.\n     argument #1 is 'string'; 'number' expected.\n");
    // Sizes no frame can hold stop at its ends.
    Run("huge = KAVO.FontPreview(3e10, -3e10)");
    lua_getglobal(L(), "huge");
    auto* huge = static_cast<QV_FontPreview*>(tolua_tousertype(L(), -1, nullptr));
    lua_settop(L(), 0);
    ASSERT_NE(huge, nullptr);
    // 3e10 stops at 32767 and -3e10 at 0, so a height is never negative.
    EXPECT_EQ(huge->Width(), 32767);
    EXPECT_EQ(huge->Height(), 0);

    // One preview goes into a dialog's view; the reload deletes the others (the address
    // sanitizer reports them otherwise), and the script's box of a deleted one is retired.
    QV_View dialog;
    // Gives the mesh preview a parent, which is what saves it from the deletion below.
    dialog.AddChild(mesh);
    Run("kept = KAVO.FontPreview(10, 10)");
    // Deletes the previews that have no parent: font, huge and kept. The C++ pointers font and
    // huge must not be used after this line.
    DeleteUnplacedPreviews(L());
    EXPECT_EQ(ErrorOf("kept:Enable(true)"), "object no longer exists in function 'Enable'");
    EXPECT_EQ(mesh->Parent(), &dialog);
    EXPECT_EQ(mesh->Width(), 64);

    // Those made after the reload go when the interpreter closes.
    Run("KAVO.MeshPreview(5, 5) KAVO.FontPreview(5, 5)");
}

TEST_F(KavoFrameTest, OwnershipMarksNeverFreeTheProgramsObjects)
{
    KavoDoc doc;
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    auto* shape = new K_Shape;
    layer->Mesh().AddShape(shape);
    SetGlobal("Layer", layer, "KavoLayer");
    SetGlobal("Derived", layer, "MeshLayer");
    SetGlobal("Shape", shape, "K_Shape");
    // The channel is a member inside the layer and not an allocation of its own, so freeing it by
    // itself would damage the heap.
    SetGlobal("Channel", &layer->fRotationZ, "AnimVal");
    // Marks all three as the script's and then drops every reference, which is the strongest hint
    // a script can give the collector. Objects not noted as created by a script must survive it.
    Run("for _, object in ipairs({ Layer, Shape, Channel }) do tolua.takeownership(object) end\n"
        "Layer, Derived, Shape, Channel = nil, nil, nil, nil\n"
        "collectgarbage('collect')");
    // Still the document's, whole: the address sanitizer reports a free of any of them.
    ASSERT_EQ(doc.CountLayers(), 1);
    EXPECT_EQ(layer->Mesh().GetShape(0), shape);
    // Borrowed classes have no delete of their own.
    Run("assert(KAVO.K_Shape.delete == nil and KAVO.KavoDoc.delete == nil and KAVO.MeshLayer.delete == nil)");

    // A layer that a script made is freed by the collector only while nothing owns it.
    auto* loose = new MeshLayer;
    auto* adopted = new MeshLayer;
    // Both layers are noted as made by a script, so what separates them at the collection is
    // whether a document holds them.
    NoteScriptCreated(L(), loose);
    NoteScriptCreated(L(), adopted);
    SetGlobal("Loose", loose, "KavoLayer");
    SetGlobal("Adopted", adopted, "KavoLayer");
    Run("tolua.takeownership(Loose) tolua.takeownership(Adopted)");
    // Comes after takeownership and before the references are dropped. The collector must
    // therefore look at the owner when it runs and not at the state when the mark was set.
    doc.AddLayer(adopted);
    Run("Loose, Adopted = nil, nil collectgarbage('collect')");
    // The first layer and the adopted one. Had the collector freed the latter, the document would
    // hold a dangling pointer.
    EXPECT_EQ(doc.CountLayers(), 2);
    EXPECT_EQ(doc.Layer(1), adopted);
}

TEST_F(KavoFrameTest, ObjectsTheProgramDeletesAreGoneForTheScript)
{
    KavoDoc doc;
    // This layer stays, so the count falls from 2 to 1 and the document is not left empty.
    doc.AddLayer(new MeshLayer);
    auto* layer = new MeshLayer;
    doc.AddLayer(layer);
    auto* shape = new K_Shape;
    layer->Mesh().AddShape(shape);
    SetGlobal("Layer", layer, "KavoLayer");
    SetGlobal("Shape", shape, "K_Shape");
    // The mesh and the channel are parts of the layer. Their boxes have to be retired along with
    // it, although nobody deletes them by name.
    SetGlobal("Mesh", &layer->Mesh(), "K_Mesh");
    SetGlobal("Channel", &layer->fRotationZ, "AnimVal");
    ScriptInterface si(&doc, nullptr);
    SetGlobal("SI", &si, "ScriptInterface");
    Run("SI:DeleteLayer(Layer)");
    ASSERT_EQ(doc.CountLayers(), 1);
    // No class has a field called 'anything'. On a living object the read would simply give nil,
    // so the error can come only from the dead box.
    for (const char* use : { "Layer", "Shape", "Mesh", "Channel" }) {
        const std::string read = std::string("local x = ") + use + ".anything";
        EXPECT_EQ(ErrorOf(read.c_str()), "object no longer exists in accessing variable 'anything'") << use;
    }
    // A dead object passed as an argument is refused by the type check, which adds the state to
    // the type's name; a dead object used as the receiver gets the shorter message seen above.
    EXPECT_EQ(ErrorOf("SI:PickStyleProperties(Shape)"),
        "error in function 'PickStyleProperties'.\n     argument #2 is 'K_Shape (object no longer exists)'; 'K_Shape' expected.\n");
    EXPECT_EQ(ErrorOf("SI:DeleteLayer(Layer)"),
        "error in function 'DeleteLayer'.\n     argument #2 is 'KavoLayer (object no longer exists)'; 'KavoLayer' expected.\n");
    Run("collectgarbage('collect')");

    // Emptying a mesh and closing a document do the same.
    auto* other = new KavoDoc;
    auto* kept = new MeshLayer;
    other->AddLayer(kept);
    auto* second = new K_Shape;
    kept->Mesh().AddShape(second);
    SetGlobal("Second", second, "K_Shape");
    // Destroys the shapes but not the mesh, so only the box of Second is retired here.
    kept->Mesh().Empty();
    EXPECT_EQ(ErrorOf("local x = Second.x"), "object no longer exists in accessing variable 'x'");
    SetGlobal("Document", other, "KavoDoc");
    SetGlobal("Kept", kept, "MeshLayer");
    // Takes the layer with it, so both the document's box and the layer's must report the loss.
    delete other;
    EXPECT_EQ(ErrorOf("local x = Document.x"), "object no longer exists in accessing variable 'x'");
    EXPECT_EQ(ErrorOf("local x = Kept.x"), "object no longer exists in accessing variable 'x'");
}

TEST_F(KavoFrameTest, IntegersOfTheModuleStopAtTheEndsOfTheirRange)
{
    // ScriptPrefs gets a pointer to this message, so the message is declared first and outlives
    // it.
    QV_Message settings;
    ScriptPrefs prefs(&settings);
    SetGlobal("Prefs", &prefs, "ScriptPrefs");
    struct Case {
        const char* number;
        int32_t value;
    };
    // Too large, too small and NaN: the first two stop at the ends of the 32-bit range and NaN
    // becomes 0.
    for (const Case& c : { Case { "3e10", INT32_MAX }, Case { "-3e10", INT32_MIN }, Case { "0/0", 0 } }) {
        // The same number goes through a field assignment and through a method argument, which
        // must convert alike. The fallback 5 in GetInt is none of the expected values, so a value
        // that was not stored would show.
        const std::string source = std::string("KAVO.KavoGlobals.GridSize = ") + c.number + "\nPrefs:SetInt('n', " + c.number
            + ")\nStored = Prefs:GetInt('n', 5)";
        Run(source.c_str());
        EXPECT_EQ(KavoGlobals::GridSize, c.value) << c.number;
        EXPECT_EQ(GlobalText("Stored"), std::to_string(c.value)) << c.number;
    }
}

// A worker that destroys its own objects while a script runs must not wait for the script,
// which may itself be waiting for the worker.
TEST_F(KavoFrameTest, AnotherThreadDestroysItsObjectsWhileAScriptRuns)
{
    // Holding the script mutex stands for a running script. The mutex is recursive only for the
    // thread that holds it, so the worker would still block on it.
    std::lock_guard<std::recursive_mutex> running(ScriptMutex());
    std::thread worker([] {
        // Built and destroyed wholly on the worker, so the document's destructor with its layer
        // runs while the mutex is held elsewhere.
        KavoDoc copy;
        copy.AddLayer(new MeshLayer);
    });
    // If the destruction waited for the mutex, this join would never return: the error shows as a
    // hang and not as a failed check.
    worker.join();
    SUCCEED();
}
