// The editor settings as scripts see them, class-level fields of KAVO.KavoGlobals that are the
// program's own variables, and the fields of the tool event records.
#include "tests/scripting/kavo/kavoscripttest.h"

#include "framework/core/records/qv_message.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoevents.h"

#include <tolua++.h>

#include <cstring>
#include <string>

namespace {

// Compares the settings scripts reach through KAVO.KavoGlobals, and the fields of the event
// records, with the C++ variables behind them. For the settings, kFields pairs a script name with
// the variable's address; NativeText reads that address while ScriptRead builds the Lua expression
// that should give the same text, and the first test compares the two around a write. The record
// tests lend a record on the stack to Lua and look at it from both sides. The settings are static
// and outlive a test, so a test that changes them must put them back, through RestoredField or by
// hand.
class KavoGlobalsTest : public kavotest::KavoScriptTest {
protected:
    // The error of the chunk, or "" when it runs; tolua++'s field errors carry no chunk prefix.
    std::string ErrorOf(const std::string& source)
    {
        // luaL_dostring returns 0 on success and leaves whatever the chunk returned on the stack,
        // so the stack is cleared on this path too.
        if (luaL_dostring(L(), source.c_str()) == 0) {
            lua_settop(L(), 0);
            return "";
        }
        // lua_tostring gives null for an error value that is neither string nor number, and a
        // std::string must not be built from null. The text is copied before the stack is cleared,
        // because Lua may then collect its own string.
        std::string message = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
        lua_settop(L(), 0);
        return message;
    }
    // Evaluates one expression and returns it as tostring shows it. A failing expression comes
    // back as "error: ..." so that the caller's comparison prints the reason.
    std::string Text(const std::string& expression)
    {
        const std::string source = "return tostring(" + expression + ")";
        if (luaL_dostring(L(), source.c_str()) != 0) {
            std::string message = lua_tostring(L(), -1);
            lua_settop(L(), 0);
            return "error: " + message;
        }
        std::string text = lua_tostring(L(), -1);
        lua_settop(L(), 0);
        return text;
    }
    // Lends the object to the script: tolua_pushusertype passes the pointer without ownership, so
    // the collector does not free it and the test must keep it alive while scripts use it.
    void SetGlobal(const char* name, void* object, const char* typeName)
    {
        tolua_pushusertype(L(), object, typeName);
        lua_setglobal(L(), name);
    }
};

// The values double as indices into the samples array of the first test, so a new kind or another
// order must be matched there.
enum Kind { INTEGER, REAL, BOOLEAN, COLOR, TEXT, SHAPE };

// The kind alone decides how the untyped address is cast, in NativeText and in RestoredField. An
// entry with the wrong kind would read and write the variable as another type.
struct Field {
    const char* name;
    Kind kind;
    // For SHAPE this is the address of the setting's pointer, a K_Shape**, and not the shape
    // itself.
    void* variable;
};

using G = KavoGlobals;

// In the order the class registers them.
const Field kFields[] = {
    { "BackCol", COLOR, &G::BackCol }, { "ElemCol", COLOR, &G::ElemCol }, { "SelCol", COLOR, &G::SelCol },
    { "InacCol", COLOR, &G::InacCol }, { "FillCol", COLOR, &G::FillCol }, { "LineCol", COLOR, &G::LineCol },
    { "QualityFlags", INTEGER, &G::QualityFlags }, { "NTSCSafe", BOOLEAN, &G::NTSCSafe },
    { "HideOffscreen", BOOLEAN, &G::HideOffscreen }, { "PreferredFormat", INTEGER, &G::PreferredFormat },
    { "ZoomBox", BOOLEAN, &G::ZoomBox }, { "UseMasterAnimChannel", BOOLEAN, &G::UseMasterAnimChannel },
    { "ScaleCompensation", BOOLEAN, &G::ScaleCompensation }, { "GapFilling", BOOLEAN, &G::GapFilling },
    { "CurveInterpretation", INTEGER, &G::CurveInterpretation },
    { "ImageSamplingMode", INTEGER, &G::ImageSamplingMode },
    { "ConstructionCurvesOn", BOOLEAN, &G::ConstructionCurvesOn },
    { "InsertText_Font", INTEGER, &G::InsertText_Font }, { "InsertText_FontName", TEXT, &G::InsertText_FontName },
    { "InsertText_Text", TEXT, &G::InsertText_Text }, { "InsertText_Fill", BOOLEAN, &G::InsertText_Fill },
    { "InsertText_Stroke", BOOLEAN, &G::InsertText_Stroke }, { "InsertText_OneFill", BOOLEAN, &G::InsertText_OneFill },
    { "InsertText_CenterH", BOOLEAN, &G::InsertText_CenterH }, { "UseSMPTE", BOOLEAN, &G::UseSMPTE },
    { "UseDegreesInTimeline", BOOLEAN, &G::UseDegreesInTimeline }, { "AutoLockKeys", BOOLEAN, &G::AutoLockKeys },
    { "AutoNaming", BOOLEAN, &G::AutoNaming }, { "InlineLayerNaming", BOOLEAN, &G::InlineLayerNaming },
    { "MarkZero", BOOLEAN, &G::MarkZero }, { "DisableDrawingToolsNonZero", BOOLEAN, &G::DisableDrawingToolsNonZero },
    { "DisableAudioFeedback", BOOLEAN, &G::DisableAudioFeedback }, { "DefaultInterp", INTEGER, &G::DefaultInterp },
    { "GridOn", BOOLEAN, &G::GridOn }, { "GridSnapping", BOOLEAN, &G::GridSnapping },
    { "GridSize", INTEGER, &G::GridSize }, { "FrameSkipping", BOOLEAN, &G::FrameSkipping },
    { "ProjWidth", INTEGER, &G::ProjWidth }, { "ProjHeight", INTEGER, &G::ProjHeight },
    { "ProjFPS", REAL, &G::ProjFPS }, { "ProjStart", INTEGER, &G::ProjStart }, { "ProjEnd", INTEGER, &G::ProjEnd },
    { "ProjBackCol", COLOR, &G::ProjBackCol }, { "ProjDofEnabled", BOOLEAN, &G::ProjDofEnabled },
    { "ProjDofDistance", REAL, &G::ProjDofDistance }, { "ProjDofRange", REAL, &G::ProjDofRange },
    { "ProjDofBlur", REAL, &G::ProjDofBlur }, { "ProjEnable3D", BOOLEAN, &G::ProjEnable3D },
    { "ProjDepthSort", BOOLEAN, &G::ProjDepthSort }, { "ProjDistanceSort", BOOLEAN, &G::ProjDistanceSort },
    { "ProjNoise", INTEGER, &G::ProjNoise }, { "ProjRenderStyleFill", INTEGER, &G::ProjRenderStyleFill },
    { "ProjRenderStyleLine", INTEGER, &G::ProjRenderStyleLine },
    { "ProjRenderStyleLayer", INTEGER, &G::ProjRenderStyleLayer },
    { "NewShapeProperties", SHAPE, &G::NewShapeProperties }, { "CharWizLineWidth", REAL, &G::CharWizLineWidth },
    { "MuteSoundtrack", BOOLEAN, &G::MuteSoundtrack }, { "RescaleSoundtrack", BOOLEAN, &G::RescaleSoundtrack },
    { "TopStatusBar", BOOLEAN, &G::TopStatusBar }, { "BeginnerMode", BOOLEAN, &G::BeginnerMode },
    { "HideControlledBones", BOOLEAN, &G::HideControlledBones },
};

// The value of the field as a script reads it, as text.
std::string NativeText(const Field& field)
{
    switch (field.kind) {
    case INTEGER:
        return std::to_string(*static_cast<int32_t*>(field.variable));
    case REAL: {
        char text[64];
        // The same 14 digits as string.format in ScriptRead, after widening to double as Lua holds
        // numbers. 29.97f widens to 29.969999313354492 and gives "29.969999313354" on both sides.
        std::snprintf(text, sizeof text, "%.14g", static_cast<double>(*static_cast<float*>(field.variable)));
        return text;
    }
    case BOOLEAN:
        return *static_cast<bool*>(field.variable) ? "true" : "false";
    case COLOR: {
        const rgb_color& c = *static_cast<rgb_color*>(field.variable);
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
    }
    case TEXT:
        return static_cast<QV_String*>(field.variable)->Buffer();
    case SHAPE:
        // Only whether a shape is set is compared here, not which one.
        return *static_cast<K_Shape**>(field.variable) ? "shape" : "nil";
    }
    return "?";
}

// How a script reads the field into the same text.
std::string ScriptRead(const std::string& name, Kind kind)
{
    // The result is pasted into Text's tostring(...), so it has to be a single Lua expression. For
    // a colour it joins four reads with commas, giving "1,2,3,4" like NativeText.
    const std::string f = "KAVO.KavoGlobals." + name;
    switch (kind) {
    case REAL:
        return "string.format('%.14g', " + f + ")";
    case COLOR:
        return f + ".r .. ',' .. " + f + ".g .. ',' .. " + f + ".b .. ',' .. " + f + ".a";
    case TEXT:
        return f + ":Buffer()";
    case SHAPE:
        return "(" + f + " and 'shape' or 'nil')";
    // Integers and booleans need no conversion of their own, since Text's tostring already gives
    // "7" or "true".
    default:
        return f;
    }
}

// Puts the field back as it was, so that later tests find the program's settings.
class RestoredField {
public:
    // Saves the value when built and writes it back when the scope ends. Only the member that fits
    // the field's kind is filled; the others keep their defaults and are not used.
    explicit RestoredField(const Field& field)
        : fField(field)
    {
        switch (field.kind) {
        case INTEGER: fInteger = *static_cast<int32_t*>(field.variable); break;
        case REAL: fReal = *static_cast<float*>(field.variable); break;
        case BOOLEAN: fBoolean = *static_cast<bool*>(field.variable); break;
        case COLOR: fColor = *static_cast<rgb_color*>(field.variable); break;
        case TEXT: fText = *static_cast<QV_String*>(field.variable); break;
        case SHAPE: fShape = *static_cast<K_Shape**>(field.variable); break;
        }
    }
    ~RestoredField()
    {
        switch (fField.kind) {
        case INTEGER: *static_cast<int32_t*>(fField.variable) = fInteger; break;
        case REAL: *static_cast<float*>(fField.variable) = fReal; break;
        case BOOLEAN: *static_cast<bool*>(fField.variable) = fBoolean; break;
        case COLOR: *static_cast<rgb_color*>(fField.variable) = fColor; break;
        case TEXT: *static_cast<QV_String*>(fField.variable) = fText; break;
        case SHAPE: *static_cast<K_Shape**>(fField.variable) = fShape; break;
        }
    }
    // A copy would write the saved value back a second time, possibly over a later change.
    RestoredField(const RestoredField&) = delete;
    RestoredField& operator=(const RestoredField&) = delete;

private:
    // Held by reference, so the Field must outlive this object; the entries of kFields do, being
    // static.
    const Field& fField;
    int32_t fInteger = 0;
    float fReal = 0;
    bool fBoolean = false;
    rgb_color fColor {};
    QV_String fText;
    // Only the pointer is saved. The shape it names is neither copied nor kept alive.
    K_Shape* fShape = nullptr;
};

} // namespace

TEST_F(KavoGlobalsTest, EverySettingIsReadWrittenAndCheckedAsTheProgramsOwnVariable)
{
    // Declared before the loop so that the shape lives longer than each RestoredField, which takes
    // the setting off the shape again before the mesh goes.
    K_Mesh mesh;
    auto* shape = new K_Shape;
    mesh.AddShape(shape);
    SetGlobal("Shape", shape, "K_Shape");
    // Catches an entry dropped from or added to the table by accident; a deliberate change has to
    // update the number.
    EXPECT_EQ(sizeof(kFields) / sizeof(kFields[0]), 61u);
    // For one kind: a Lua expression to assign, the text both sides must then show, a Lua
    // expression of a wrong type, and the two type names that the refusal must report.
    struct Sample {
        const char* assign;
        const char* expected;
        const char* wrong;
        const char* wrongType;
        const char* typeName;
    };
    // Indexed by Kind, so the rows follow the enum's order. 7.9 must arrive as 7, and 0.25 is
    // exact in a float, so its text does not change. The wrong values are near misses: 0 for a
    // boolean and a plain Lua string for a QV_String.
    const Sample samples[] = {
        /* INTEGER */ { "7.9", "7", "'seven'", "string", "number" },
        /* REAL */ { "0.25", "0.25", "{}", "table", "number" },
        /* BOOLEAN */ { "true", "true", "0", "number", "boolean" },
        /* COLOR */ { "Color", "1,2,3,4", "5", "number", "rgb_color" },
        /* TEXT */ { "QV.String('typed')", "typed", "'typed'", "string", "QV_String" },
        /* SHAPE */ { "Shape", "shape", "Color", "rgb_color", "K_Shape" },
    };
    // The COLOR row assigns this global and the SHAPE row uses it as its wrong value, so it must
    // exist before the loop.
    Run("Color = QV.rgb_color() Color.r, Color.g, Color.b, Color.a = 1, 2, 3, 4");
    for (const Field& field : kFields) {
        // Declared inside the loop, so one setting is back to its old value before the next is
        // tried.
        RestoredField restored(field);
        const std::string name = field.name;
        const Sample& sample = samples[field.kind];
        EXPECT_EQ(Text(ScriptRead(name, field.kind)), NativeText(field)) << name << " as it is";
        // Booleans go the other way too, so the change shows whatever the default.
        const bool flipToFalse = field.kind == BOOLEAN && *static_cast<bool*>(field.variable);
        // A boolean field takes nil as false. A setting that is true is therefore written with nil
        // and must show "false"; one that is false is written with true.
        const std::string value = flipToFalse ? "nil" : sample.assign;
        EXPECT_EQ(ErrorOf("KAVO.KavoGlobals." + name + " = " + value), "") << name;
        const std::string expected = flipToFalse ? "false" : sample.expected;
        EXPECT_EQ(NativeText(field), expected) << name << " after the script's write";
        EXPECT_EQ(Text(ScriptRead(name, field.kind)), expected) << name;

        EXPECT_EQ(ErrorOf("KAVO.KavoGlobals." + name + " = " + sample.wrong),
            std::string("invalid type in variable assignment.\n     value is '") + sample.wrongType + "'; '"
                + sample.typeName + "' expected.\n")
            << name;
        // The refusal has to come before the store, so the value of the good write is still there.
        EXPECT_EQ(NativeText(field), expected) << name << " after a refused write";
    }
}

// The five settings changed here are saved first and put back in the last lines. Checks in between
// should stay EXPECT, because a failing ASSERT would return early and skip the restoring.
TEST_F(KavoGlobalsTest, NumbersColoursAndTextsKeepTheirOwnStorage)
{
    const int32_t gridSize = KavoGlobals::GridSize;
    const float fps = KavoGlobals::ProjFPS;
    const rgb_color back = KavoGlobals::BackCol;
    const QV_String text = KavoGlobals::InsertText_Text;
    const bool beginner = KavoGlobals::BeginnerMode;

    // 12.7 loses its fraction in the integer field. 29.97 is rounded to a float, so the script
    // reads back the float's exact value and not the number it wrote.
    Run("KAVO.KavoGlobals.GridSize = 12.7\n"
        "KAVO.KavoGlobals.ProjFPS = 29.97\n"
        "assert(KAVO.KavoGlobals.ProjFPS == 29.969999313354492)\n"
        "KAVO.KavoGlobals.BeginnerMode = nil");
    EXPECT_EQ(KavoGlobals::GridSize, 12);
    EXPECT_EQ(KavoGlobals::ProjFPS, 29.97f);
    EXPECT_FALSE(KavoGlobals::BeginnerMode);

    // The colour read is the setting itself; an assigned one is copied.
    Run("Back = KAVO.KavoGlobals.BackCol Back.r = 0");
    // Back.r was written through the global Back, so a 0 here shows that reading the field handed
    // out the setting's own colour.
    EXPECT_EQ(KavoGlobals::BackCol.r, 0);
    Run("local c = QV.rgb_color() c.r, c.g, c.b, c.a = 10, 20, 30, 40\n"
        "KAVO.KavoGlobals.BackCol = c\n"
        "c.r = 99");
    // 10 and not 99: the change to c after the assignment must not reach the setting.
    EXPECT_EQ(KavoGlobals::BackCol.r, 10);
    EXPECT_EQ(KavoGlobals::BackCol.g, 20);
    EXPECT_EQ(KavoGlobals::BackCol.b, 30);
    EXPECT_EQ(KavoGlobals::BackCol.a, 40);
    // Unlike a boolean, a colour has no value for nil, so nil is refused and the old colour stays.
    EXPECT_EQ(ErrorOf("KAVO.KavoGlobals.BackCol = nil"),
        "invalid type in variable assignment.\n     value is 'nil'; 'rgb_color' expected.\n");
    EXPECT_EQ(KavoGlobals::BackCol.r, 10);

    // A plain string is no QV_String; an assigned QV_String is copied.
    EXPECT_EQ(ErrorOf("KAVO.KavoGlobals.InsertText_Text = 'abc'"),
        "invalid type in variable assignment.\n     value is 'string'; 'QV_String' expected.\n");
    EXPECT_EQ(ErrorOf("KAVO.KavoGlobals.InsertText_Text = nil"),
        "invalid type in variable assignment.\n     value is 'nil'; 'QV_String' expected.\n");
    // The source string is changed and its last reference dropped before the collection, so
    // "Hello" can survive only in storage of the setting's own.
    Run("local s = QV.String('Hello') KAVO.KavoGlobals.InsertText_Text = s s:Set('changed')\n"
        "collectgarbage('collect')");
    EXPECT_STREQ(KavoGlobals::InsertText_Text.Buffer(), "Hello");
    Run("KAVO.KavoGlobals.InsertText_Text:Set('in place')");
    EXPECT_STREQ(KavoGlobals::InsertText_Text.Buffer(), "in place");

    KavoGlobals::GridSize = gridSize;
    KavoGlobals::ProjFPS = fps;
    KavoGlobals::BackCol = back;
    KavoGlobals::InsertText_Text = text;
    KavoGlobals::BeginnerMode = beginner;
}

TEST_F(KavoGlobalsTest, TheShapeSettingLendsTheShapeAndForgetsItWhenTheMeshDeletesIt)
{
    // Needs the setting to be null at the start, so any test that sets it must clear it again.
    Run("assert(KAVO.KavoGlobals.NewShapeProperties == nil)");
    K_Mesh mesh;
    auto* shape = new K_Shape;
    mesh.AddShape(shape);
    SetGlobal("Shape", shape, "K_Shape");
    // The script drops its own reference and collects, which must neither clear the setting nor
    // free the shape.
    Run("KAVO.KavoGlobals.NewShapeProperties = Shape Shape = nil collectgarbage('collect')\n"
        "assert(tolua.type(KAVO.KavoGlobals.NewShapeProperties) == 'K_Shape')");
    EXPECT_EQ(KavoGlobals::NewShapeProperties, shape);
    Run("collectgarbage('collect')");
    // Index 0 is the mesh's only shape. Deleting it must also clear the setting, which would
    // otherwise point at freed memory.
    mesh.DeleteShape(0);
    EXPECT_EQ(KavoGlobals::NewShapeProperties, nullptr);
    Run("assert(KAVO.KavoGlobals.NewShapeProperties == nil)");

    auto* other = new K_Shape;
    mesh.AddShape(other);
    KavoGlobals::NewShapeProperties = other;
    // Assigning nil clears the pointer. The setting is then null before the mesh and its second
    // shape go out of scope, as the next test expects.
    Run("KAVO.KavoGlobals.NewShapeProperties = nil");
    EXPECT_EQ(KavoGlobals::NewShapeProperties, nullptr);
}

TEST_F(KavoGlobalsTest, AMouseRecordFilledByTheCanvasIsReadAndWrittenInPlace)
{
    MouseEvent event;
    // Just an address past the record, standing for a view. The test compares it and checks its
    // type name, but never reads through it.
    auto* view = reinterpret_cast<KavoView*>(&event + 1);
    event.view = view;
    // Both points start equal, so the later write of 99 to pt.x would show up in startPt if the
    // two shared storage.
    event.pt = QV_Point(10, 20);
    event.startPt = QV_Point(10, 20);
    event.vec = QV_Vector2(0.5f, -0.25f);
    event.startVec = event.vec;
    event.ctrlKey = true;
    event.penPressure = 0.5f;
    SetGlobal("Event", &event, "MouseEvent");
    // Seen is put together before the last line writes, so it keeps the old 10. The write goes
    // through ev.pt and must land in the C++ record, which works only if reading pt lends the
    // member and does not copy it.
    Run("local ev = Event\n"
        "assert(tolua.type(ev.view) == 'KavoView')\n"
        "Seen = table.concat({ ev.pt.x, ev.pt.y, ev.startPt.x, ev.startPt.y, ev.vec.x, ev.vec.y, ev.startVec.x,\n"
        "  ev.startVec.y, tostring(ev.shiftKey), tostring(ev.ctrlKey), tostring(ev.altKey), ev.penPressure }, ' ')\n"
        "local a, b = ev.pt, ev.pt\n"
        "assert(a == b)\n"
        "ev.pt.x = 99 ev.shiftKey = true");
    // shiftKey and altKey were not set above, so their false comes from the record's own defaults.
    // The fractions are exact in a float and print unchanged.
    EXPECT_EQ(Text("Seen"), "10 20 10 20 0.5 -0.25 0.5 -0.25 false true false 0.5");
    EXPECT_EQ(event.pt.x, 99);
    EXPECT_EQ(event.startPt.x, 10);
    EXPECT_TRUE(event.shiftKey);
    EXPECT_EQ(event.view, view);
    Run("Event.view = nil");
    EXPECT_EQ(event.view, nullptr);
    // The record is on the stack, so the script's reference is dropped before the test returns.
    Run("Event = nil collectgarbage('collect')");
}

TEST_F(KavoGlobalsTest, TheKeyRecordKeepsItsOwnOneCharacterText)
{
    {
        // The inner scope destroys the record while the global Event still refers to it, which the
        // check after the scope needs.
        KeyEvent event;
        event.SetKeyCode('q');
        SetGlobal("Event", &event, "KeyEvent");
        // Only the first character of an assigned text is kept: 'xyz' reads back as 'x'.
        Run("assert(Event.key == 'q')\n"
            "Event.key = 'xyz' assert(Event.key == 'x')");
        EXPECT_STREQ(event.key, "x");
        // The script reads nil back as nil while C++ sees an empty text. Assigning '' further down
        // must read back as '', so the two cases stay apart for scripts.
        Run("Event.key = nil assert(Event.key == nil)");
        EXPECT_STREQ(event.key, "");
        Run("Event.key = 'b' Event.key = 'cd' Event.key = '' assert(Event.key == '')\n"
            "Event.keyCode = -5 assert(Event.keyCode == -5)");
        EXPECT_EQ(event.keyCode, -5);
        // Destroyed with its buffer after all the writes: the address sanitizer checks both.
    }
    // luaL_dostring uses the source itself as the chunk's name, hence the [string "..."]:1: in
    // front of the message.
    EXPECT_EQ(ErrorOf("local k = Event.key"), "[string \"local k = Event.key\"]:1: object no longer exists in accessing variable 'key'");
}

TEST_F(KavoGlobalsTest, TheDeviceRecordLendsItsMessage)
{
    // The record only points at this message. Both are on the stack, so a collector that took
    // ownership would free memory that was never allocated.
    QV_Message message(-1014);
    message.Set("DeviceType", "multitouch");
    message.Set("FingerCount", int32_t(2));
    InputDeviceEvent event;
    event.inputData = &message;
    event.altKey = true;
    SetGlobal("Event", &event, "InputDeviceEvent");
    Run("assert(Event.inputData:GetString('DeviceType') == 'multitouch')\n"
        "assert(Event.inputData:GetInt('FingerCount') == 2 and Event.altKey == true)\n"
        "Data = Event.inputData");
    // Data held the message directly and Event held the record; neither collection may touch the
    // message.
    Run("Data, Event = nil, nil collectgarbage('collect')");
    EXPECT_EQ(message.GetInt("FingerCount"), 2) << "the message is still the host's";
}

TEST_F(KavoGlobalsTest, TheViewOfEveryRecordGoesThroughOneAccessorPair)
{
    lua_CFunction getter = nullptr;
    lua_CFunction setter = nullptr;
    for (const char* typeName : { "MouseEvent", "KeyEvent", "InputDeviceEvent" }) {
        luaL_getmetatable(L(), typeName);
        lua_getfield(L(), -1, ".get");
        lua_getfield(L(), -1, "view");
        lua_CFunction get = lua_tocfunction(L(), -1);
        // The stack now holds the metatable, its .get table and the getter, so -3 is the metatable
        // again.
        lua_getfield(L(), -3, ".set");
        lua_getfield(L(), -1, "view");
        lua_CFunction set = lua_tocfunction(L(), -1);
        lua_settop(L(), 0);
        // lua_tocfunction gives null for anything that is not a C function. Without this check,
        // accessors missing from all three types would compare equal and pass.
        ASSERT_TRUE(get && set) << typeName;
        // The first type supplies the pair that the others are compared with.
        if (!getter) {
            getter = get;
            setter = set;
        }
        EXPECT_EQ(get, getter) << typeName;
        EXPECT_EQ(set, setter) << typeName;
    }
    // The fields are read through the class table, which has no object behind it. The accessor
    // must refuse before it reads from a null record.
    for (const char* field : { "view", "pt", "startPt", "vec", "startVec", "shiftKey", "penPressure" })
        EXPECT_EQ(ErrorOf(std::string("local x = KAVO.MouseEvent.") + field),
            std::string("invalid 'self' in accessing variable '") + field + "'");
    for (const char* field : { "view", "key", "keyCode", "altKey" })
        EXPECT_EQ(ErrorOf(std::string("local x = KAVO.KeyEvent.") + field),
            std::string("invalid 'self' in accessing variable '") + field + "'");
    for (const char* field : { "view", "inputData", "ctrlKey" })
        EXPECT_EQ(ErrorOf(std::string("local x = KAVO.InputDeviceEvent.") + field),
            std::string("invalid 'self' in accessing variable '") + field + "'");
    KeyEvent event;
    SetGlobal("Event", &event, "KeyEvent");
    // A record is an object too, but of an unrelated class, so the pointer field refuses it by
    // type.
    EXPECT_EQ(ErrorOf("Event.view = Event"),
        "invalid type in variable assignment.\n     value is 'KeyEvent'; 'KavoView' expected.\n");
    Run("Event = nil collectgarbage('collect')");
}
