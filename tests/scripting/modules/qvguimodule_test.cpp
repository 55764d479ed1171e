// The script module QV.GUI on the interpreter wrapper: each class's table of cases is a Lua
// script beside this file, run case by case with helpers that look at the framework objects;
// opening the module and the real alert box are checked here.
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/scripting/modules/scriptcases.h"
#include "tests/scripting/scripttestsupport.h"

#include "framework/core/application/alert.h"
#include "framework/core/application/qv_handler.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/values/qv_matrix.h"
#include "framework/graphics/context/qv_graphics.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/graphics/raster/qv_raster3d.h"
#include "framework/core/application/printscripterror.h"
#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/dialogs/alertbox.h"
#include "framework/gui/dialogs/alertwnd.h"
#include "framework/gui/dialogs/qv_popupdialog.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/fields/qv_anglewidget.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_colorswatch.h"
#include "framework/gui/widgets/labels/qv_divider.h"
#include "framework/gui/widgets/labels/qv_dynamictext.h"
#include "framework/gui/widgets/buttons/qv_radiobutton.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/lists/qv_textlist.h"
#include "lib_kavo/draw/xgraphics.h"
#include "platform/windows/platform_filedialog.h"
#include "scripting/gui/qv_simpledialog.h"
#include "scripting/modules/qvguimodule.h"
#include "scripting/modules/qvmodule.h"
#include "scripting/modules/scriptvaluerelease.h"
#include "tests/support/test_files.h"

#include <lua.hpp>
#include <tolua++.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace scripttest;

namespace {

// Opens the modules QV and QV.GUI in an interpreter, registers C++ helpers as Lua globals and runs
// Lua case files that call the module and then look at the framework objects behind the boxes.
// Alerts and file dialogs end in recording handlers that give prepared answers, and drawing goes
// to small images that are compared with pictures drawn from C++. Objects made by a script are
// owned by the collector, by a view or by the fixture, and the interpreter is closed before the
// fixture's objects go. Tests of the opening itself use a bare interpreter without the helpers.
class QvGuiModuleTest;
// The helpers are static functions that receive just the interpreter, so they reach the running
// test's fixture through this pointer. SetUp sets it before a script can run, and TearDown clears
// it last.
QvGuiModuleTest* gTest = nullptr;

// The alerts asked for, with their owners, and what the next one answers.
struct ShownAlert {
    // Held by value, so the texts can still be read when a script asks for them after the alert
    // call has returned.
    AlertRecord record;
    QV_Wnd* owner;
};
std::vector<ShownAlert> gAlerts;
// Stays in force for all following alerts until TestAlertAnswer changes it; SetUp puts it back to
// 0.
int gAlertAnswer = 0;
// Run by the beep with which every alert box opens.
std::function<void()> gOnBeep;

// Stands in for the alert box: it opens no window and returns at once, so a script's Alert call
// gets gAlertAnswer as its result.
int RecordAlert(const AlertRecord& alert, QV_Wnd* owner)
{
    gAlerts.push_back(ShownAlert { alert, owner });
    return gAlertAnswer;
}

// The file dialogs asked for, and the answers to give in turn; an empty answer cancels.
std::vector<Platform::FileDialogRequest> gFileRequests;
std::vector<std::string> gFileAnswers;

bool AnswerFileDialog(const Platform::FileDialogRequest& request, std::string* path)
{
    // The number of earlier requests picks the answer: the first dialog finds 0 requests and takes
    // answer 0. A dialog beyond the end of the list is cancelled like one with an empty answer,
    // and in both cases the path is left untouched.
    const size_t index = gFileRequests.size();
    gFileRequests.push_back(request);
    if (index >= gFileAnswers.size() || gFileAnswers[index].empty())
        return false;
    *path = gFileAnswers[index];
    return true;
}

// The type name of the box at the index, "" when it is none.
std::string BoxTypeName(lua_State* interpreter, int index)
{
    // A value that is no user datum, or has no metatable, leaves here with nothing pushed, so the
    // stack is as it was on this path too.
    if (!lua_isuserdata(interpreter, index) || !lua_getmetatable(interpreter, index))
        return "";
    // tolua keeps each type's metatable as a registry key with the type name as its value. The
    // lookup replaces the metatable on the stack by that name or nil, so a single pop restores the
    // stack.
    lua_rawget(interpreter, LUA_REGISTRYINDEX);
    const std::string name = lua_isstring(interpreter, -1) ? lua_tostring(interpreter, -1) : "";
    lua_pop(interpreter, 1);
    return name;
}

// A tolua box is a full user datum that holds the object's pointer. Another kind of value, or a
// box whose pointer was cleared, raises a Lua error, which does not return here. A light user
// datum such as those from SetAddress must not be passed, since it is itself the address and not a
// box around one.
void* BoxedObject(lua_State* interpreter, int index)
{
    void** box = static_cast<void**>(lua_touserdata(interpreter, index));
    if (!box || !*box)
        luaL_error(interpreter, "no live object given");
    return *box;
}

// The table must be on top of the stack; after the push it lies at -2, and lua_setfield pops the
// value, so the table is on top again for the next field.
void SetField(lua_State* interpreter, const char* name, const char* text)
{
    lua_pushstring(interpreter, text);
    lua_setfield(interpreter, -2, name);
}
void SetField(lua_State* interpreter, const char* name, lua_Number number)
{
    lua_pushnumber(interpreter, number);
    lua_setfield(interpreter, -2, name);
}
// Has a name of its own because a bool given to SetField would become a number, and in Lua the
// number 0 counts as true.
void SetFlag(lua_State* interpreter, const char* name, bool flag)
{
    lua_pushboolean(interpreter, flag);
    lua_setfield(interpreter, -2, name);
}

// Nothing for null, so that a missing link reads as nil.
void SetAddress(lua_State* interpreter, const char* name, const void* address)
{
    if (!address)
        return;
    lua_pushlightuserdata(interpreter, const_cast<void*>(address));
    lua_setfield(interpreter, -2, name);
}

// The parts of a widget its factory sets, under the names the cases use.
void DescribeView(lua_State* interpreter, const std::string& type, QV_View* view)
{
    // These three fields come from QV_View and are set for all types; the branches below add what
    // belongs to one class.
    SetField(interpreter, "width", view->Width());
    SetField(interpreter, "height", view->Height());
    SetField(interpreter, "follow", view->FollowFlags());
    // The name from the box decides the static cast, so each name must stand beside its own class.
    // The match is exact: a type with another name, even one derived from a class listed here,
    // gets just the common fields.
    if (type == "QV_StaticText") {
        SetField(interpreter, "text", static_cast<QV_StaticText*>(view)->fText.Buffer());
    } else if (type == "QV_DynamicText") {
        SetField(interpreter, "text", static_cast<QV_DynamicText*>(view)->fText.Buffer());
    } else if (type == "QV_Divider") {
        SetFlag(interpreter, "vertical", static_cast<QV_Divider*>(view)->fVertical);
    } else if (type == "QV_Button") {
        QV_Button* button = static_cast<QV_Button*>(view);
        SetField(interpreter, "label", button->fLabel.Buffer());
        SetField(interpreter, "message", button->fMessage);
        SetFlag(interpreter, "toggle", button->fIsToggle);
        SetFlag(interpreter, "isDefault", button->fIsDefault);
        SetField(interpreter, "toolTip", button->fToolTipText.Buffer());
        SetFlag(interpreter, "hasImage", button->fImage != nullptr);
    } else if (type == "QV_CheckBox") {
        SetField(interpreter, "label", static_cast<QV_CheckBox*>(view)->fLabel.Buffer());
        SetField(interpreter, "message", static_cast<QV_CheckBox*>(view)->fMessage);
    } else if (type == "QV_RadioButton") {
        SetField(interpreter, "label", static_cast<QV_RadioButton*>(view)->fLabel.Buffer());
        SetField(interpreter, "message", static_cast<QV_RadioButton*>(view)->fMessage);
    } else if (type == "QV_TextControl") {
        QV_TextControl* field = static_cast<QV_TextControl*>(view);
        // Pushing a null text would store nil and the field would be missing; "(none)" lets a case
        // tell a null value from an empty one.
        SetField(interpreter, "text", field->Value() ? field->Value() : "(none)");
        SetField(interpreter, "message", field->fMessage);
        SetField(interpreter, "kind", field->fKind);
    } else if (type == "QV_PopupMenu") {
        SetFlag(interpreter, "showsChoice", static_cast<QV_PopupMenu*>(view)->fShowsChoice);
    } else if (type == "QV_PopupDialog") {
        QV_PopupDialog* popup = static_cast<QV_PopupDialog*>(view);
        SetField(interpreter, "label", popup->fLabel.Buffer());
        SetFlag(interpreter, "sticky", popup->fSticky != 0);
        SetField(interpreter, "message", popup->fCode);
    } else if (type == "QV_TextList") {
        SetField(interpreter, "message", static_cast<QV_TextList*>(view)->fMessage);
    } else if (type == "QV_ColorSwatch") {
        QV_ColorSwatch* swatch = static_cast<QV_ColorSwatch*>(view);
        SetFlag(interpreter, "alpha", swatch->fWithAlpha);
        SetField(interpreter, "message", swatch->fMessage);
        const rgb_color color = swatch->Value();
        // Four channels are folded into one flag, so a case can check the starting colour without
        // reading each of them; an alpha below 255 makes it false.
        SetFlag(interpreter, "opaqueWhite", color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255);
    } else if (type == "QV_AngleWidget") {
        SetField(interpreter, "message", static_cast<QV_AngleWidget*>(view)->fMessage);
    }
}

// A drawing context on a small 32-bit image of its own, cleared to transparent black.
struct DrawingSurface {
    // Takes over the context and ties it to the image. The clearing must come after SetTarget,
    // because it goes through the context; with it the picture starts from known pixels, whatever
    // Allocate left in them.
    explicit DrawingSurface(std::unique_ptr<QV_Graphics> context) : graphics(std::move(context))
    {
        image.Allocate(kSize, kSize, 32);
        QV_PixelBuffer pixels;
        image.GetPixelBuffer(pixels);
        graphics->SetTarget(&pixels);
        graphics->Clear(rgb_color { 0, 0, 0, 0 });
    }
    // The graphics cases' coordinates are chosen for this size.
    static constexpr int32_t kSize = 24;
    // Declared before the context so that it is destroyed after it: members go in reverse order,
    // and the context was given this image's pixels as its target.
    QV_BaseImage image;
    std::unique_ptr<QV_Graphics> graphics;
};

// The program's drawing context, counting the virtual operations that reach it.
class CountingXGraphics : public XGraphics {
public:
    void BeginDraw() override
    {
        ++fBeginDraws;
        XGraphics::BeginDraw();
    }
    bool EndShape() override
    {
        ++fEndShapes;
        return XGraphics::EndShape();
    }
    // Scripts receive the context under the type name QV_Graphics, so a count above 0 shows that a
    // call from Lua reached the program's class through virtual dispatch. Each override counts
    // first and then does the base class's work.
    int32_t fBeginDraws = 0;
    int32_t fEndShapes = 0;
};

// What the framework draws, in C++, for the calls that each drawing case makes in a script;
// the case compares both pictures. Numbers are those of the cases, as floats.
const std::map<std::string, std::function<void(QV_Graphics&)>>& ReferenceDrawings()
{
    // Built once, at the first call. The names are the keys that scripts pass to
    // TestReferenceDrawing; a changed number or order of calls here needs the same change in the
    // script's case, or the pictures differ.
    static const std::map<std::string, std::function<void(QV_Graphics&)>> drawings = {
        { "shape", [](QV_Graphics& g) {
              g.SetColor(200, 30, 40, 255);
              g.BeginShape();
              g.AddLine(2.3f, 3.1f, 19.7f, 5.2f);
              g.AddLine(19.7f, 5.2f, 9.4f, 20.6f);
              g.AddLine(9.4f, 20.6f, 2.3f, 3.1f);
              g.EndShape();
          } },
        { "circles", [](QV_Graphics& g) {
              g.SetColor(10, 120, 250, 255);
              g.FillCircle(5.3f, 8.2f, 9.7f);
              g.SetColor(250, 250, 10, 180);
              g.FrameCircle(7.1f, 13.6f, 12.4f);
          } },
        { "markers", [](QV_Graphics& g) {
              g.SetColor(0, 255, 0, 255);
              g.DrawMarker(5.6f, 6.4f);
              g.DrawFatMarker(16.3f, 15.8f, 2.6f);
          } },
        { "lines", [](QV_Graphics& g) {
              g.SetColor(255, 255, 255, 255);
              g.SetPenWidth(3.0f);
              g.DrawLine(1.2f, 2.7f, 21.9f, 18.3f);
              // The width goes back to 1 before smoothing is turned on, so the second line tests
              // smoothing by itself and not together with the wide pen.
              g.SetPenWidth(1.0f);
              g.SetSmoothing(true);
              g.DrawLine(3.5f, 20.5f, 20.5f, 1.5f);
          } },
        { "flood", [](QV_Graphics& g) {
              g.SetColor(255, 255, 255, 255);
              g.DrawLine(3.0f, 3.0f, 20.0f, 3.0f);
              g.DrawLine(20.0f, 3.0f, 20.0f, 20.0f);
              g.DrawLine(20.0f, 20.0f, 3.0f, 20.0f);
              g.DrawLine(3.0f, 20.0f, 3.0f, 3.0f);
              g.SetColor(90, 60, 30, 255);
              // The four lines close a square from 3 to 20, so (10, 9) starts a fill inside it and
              // (1, 1) one outside it. A gap in the outline, or a fill that crosses it, would
              // change the picture.
              g.FloodFill(10, 9);
              g.FloodFill(1, 1);
          } },
        { "clear and selection", [](QV_Graphics& g) {
              g.Clear(rgb_color { 20, 40, 60, 255 });
              g.SelectionRect(3, 4, 17, 19, true);
              g.SelectionRect(6, 2, 9, 5, false);
          } },
        { "matrix", [](QV_Graphics& g) {
              g.SetColor(255, 0, 255, 255);
              g.Push();
              g.Translate(12.5f, 11.5f);
              g.Rotate(0.7f);
              g.Scale(1.5f, 0.75f);
              g.DrawLine(-6.0f, -6.0f, 6.0f, 6.0f);
              g.Pop();
              // Drawn after Pop with the image's own coordinates: it lies along row 22 if the
              // matrix from before Push is back, and elsewhere if the translation, rotation or
              // scale remains.
              g.DrawLine(1.0f, 22.0f, 22.0f, 22.0f);
          } },
    };
    return drawings;
}

class QvGuiModuleTest : public dialogtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Set before the modules are opened and the helpers registered, since they work through
        // it.
        gTest = this;
        // TestAlerts and TestFileRequests compare owners with MainWindow, so it has to be the
        // fixture's window before a script asks for a dialog.
        MainWindow = fWindow;
        InstallScriptConsole();
        gAlerts.clear();
        gAlertAnswer = 0;
        SetAlertHandler(RecordAlert);
        gFileRequests.clear();
        gFileAnswers.clear();
        Platform::SetFileDialogPresenter(AnswerFileDialog);
        fState = std::make_unique<QV_LuaState>();
        // When one of these checks fails, gtest skips the test body but still calls TearDown,
        // which therefore has to cope with a fixture that is set up in part.
        ASSERT_NE(L(), nullptr);
        ASSERT_EQ(OpenQvModule(L()), 1);
        // QV is opened first, so this call finds an existing QV table and adds GUI to it; the
        // reverse case, QV.GUI alone, has its own tests with a bare interpreter.
        ASSERT_EQ(OpenQvGuiModule(L()), 1);
        RegisterSimpleDialogFunction(fState.get());
        const luaL_Reg helpers[] = {
            { "TestWidget", TestWidget },
            { "TestKeep", TestKeep },
            { "TestPlace", TestPlace },
            { "TestBlankLayer", TestBlankLayer },
            { "TestPixel", TestPixel },
            { "TestBaseName", TestBaseName },
            { "TestCollectorOwns", TestCollectorOwns },
            { "TestMessageCode", TestMessageCode },
            { "TestDialog", TestDialog },
            { "TestHandlerLive", TestHandlerLive },
            { "TestQueueEscape", TestQueueEscape },
            { "TestQueueReturn", TestQueueReturn },
            { "TestView", TestView },
            { "TestMenu", TestMenu },
            { "TestTextField", TestTextField },
            { "TestCloseWindow", TestCloseWindow },
            { "TestAlerts", TestAlerts },
            { "TestAlertAnswer", TestAlertAnswer },
            { "TestFileAnswers", TestFileAnswers },
            { "TestFileRequests", TestFileRequests },
            { "TestGraphics", TestGraphics },
            { "TestReferenceDrawing", TestReferenceDrawing },
            { "TestGraphicsState", TestGraphicsState },
            { "TestGraphicsPixel", TestGraphicsPixel },
            { "TestSamePicture", TestSamePicture },
            { "TestPaintedPixels", TestPaintedPixels },
            { "TestMatrixElements", TestMatrixElements },
            { "TestXGraphicsCounts", TestXGraphicsCounts },
            { "TestDirtyDepth", TestDirtyDepth },
            { "TestDepthCleared", TestDepthCleared },
            { "TestNestedMessage", TestNestedMessage },
            { "TestStoreText", TestStoreText },
            { "TestBoxAddress", TestBoxAddress },
        };
        // Each helper becomes a plain Lua global. The loop runs over the array itself, so the list
        // needs no closing null entry; a helper left out of it would be nil in the scripts.
        for (const luaL_Reg& helper : helpers)
            lua_register(L(), helper.name, helper.func);
        // lua_pushstring copies the text, so the temporary path may end with this line. The file
        // itself is written below, before a script can ask for it.
        lua_pushstring(L(), fFolder.Join("scene.txt").c_str());
        lua_setglobal(L(), "TestScenePath");
        test::WriteFile(fFolder.Join("scene.txt"), "scene");
    }
    void TearDown() override
    {
        // The interpreter goes first: its boxes must not outlive what they show.
        fState.reset();
        // Deletes what scripts handed over with TestKeep. The collector has already run for the
        // last time, so no box can refer to these objects any more.
        fKept.clear();
        fKeptMenus.clear();
        fSurfaces.clear();
        UninstallScriptConsole();
        // The handlers are plain program-wide settings; left in place they would go on recording
        // into this file's vectors in tests that expect none.
        SetAlertHandler(nullptr);
        Platform::SetFileDialogPresenter(nullptr);
        ReleaseResourceImages();
        DialogTest::TearDown();
        ClearRecordedScriptErrors();
        ClearRecordedAlerts();
        MainWindow = nullptr;
        gTest = nullptr;
    }

    lua_State* L() const { return fState->Interpreter(); }
    void RunCases(const char* fileName) { RunScriptCases(*fState, fileName); }

    // TestWidget(object) → a table of what its factory set, with its type name.
    static int TestWidget(lua_State* interpreter)
    {
        const std::string type = BoxTypeName(interpreter, 1);
        void* object = BoxedObject(interpreter, 1);
        lua_newtable(interpreter);
        SetField(interpreter, "type", type.c_str());
        // A void pointer carries no type, so a menu has to be cast to QV_Menu directly. The
        // widgets are all read as QV_View from the same kind of pointer, which requires QV_View to
        // sit at the start of each of those classes.
        if (type == "QV_Menu")
            SetField(interpreter, "title", static_cast<QV_Menu*>(object)->Title().Buffer());
        else
            DescribeView(interpreter, type, static_cast<QV_View*>(object));
        return 1;
    }

    // TestKeep(object): the test deletes the widget or menu at its end, as a view would.
    static int TestKeep(lua_State* interpreter)
    {
        // The unique_ptr takes the object over, so a script may keep each object once, and must
        // not keep one that has a parent view or another owner: it would be deleted twice.
        const std::string type = BoxTypeName(interpreter, 1);
        void* object = BoxedObject(interpreter, 1);
        if (type == "QV_Menu")
            gTest->fKeptMenus.emplace_back(static_cast<QV_Menu*>(object));
        else
            gTest->fKept.emplace_back(static_cast<QV_View*>(object));
        return 0;
    }

    // TestPlace(view): adds the view to the window's bottom layer, which deletes it.
    static int TestPlace(lua_State* interpreter)
    {
        QV_View* view = static_cast<QV_View*>(BoxedObject(interpreter, 1));
        // The fixed place lets a case compute where to look with TestPixel: the view's top left
        // corner is at (10, 10) of its layer. The layer becomes the owner, so the view must not be
        // given to TestKeep as well.
        view->MoveTo(10, 10);
        gTest->fBottom->AddView(view);
        return 0;
    }

    // TestBlankLayer(): the bottom layer's picture all one colour, (7, 7, 7), which no widget
    // paints.
    static int TestBlankLayer(lua_State*)
    {
        QV_PixelBuffer pixels;
        gTest->fBottom->BackImage().GetPixelBuffer(pixels);
        // The right and bottom edges are given as the last pixel, hence the -1 on both. The
        // picture is changed directly, without asking the views to draw, so a later pixel other
        // than 7 shows that something painted there.
        FillImageRect(pixels, rgb_color { 7, 7, 7, 255 }, 0, 0, pixels.width - 1, pixels.height - 1);
        return 0;
    }

    // TestPixel(x, y) → r, g, b of the bottom layer's picture there.
    static int TestPixel(lua_State* interpreter)
    {
        const rgb_color color = gTest->Pixel(static_cast<int32_t>(luaL_checkinteger(interpreter, 1)),
            static_cast<int32_t>(luaL_checkinteger(interpreter, 2)));
        lua_pushinteger(interpreter, color.r);
        lua_pushinteger(interpreter, color.g);
        lua_pushinteger(interpreter, color.b);
        return 3;
    }

    // TestBaseName(class table) → the type name of its base class, nil for none.
    static int TestBaseName(lua_State* interpreter)
    {
        // In tolua the metatable of a class table is its base class's table. Returning 0 gives the
        // script no value, which reads as nil in an assignment.
        if (!lua_getmetatable(interpreter, 1))
            return 0;
        lua_rawget(interpreter, LUA_REGISTRYINDEX);
        // tolua makes tolua_commonclass the base of classes declared without one, so it is
        // reported as no base. Otherwise the lookup has left the name on top of the stack, ready
        // to be returned.
        if (!lua_isstring(interpreter, -1) || std::string(lua_tostring(interpreter, -1)) == "tolua_commonclass")
            return 0;
        return 1;
    }

    // TestCollectorOwns(object) → whether the garbage collector frees the object.
    static int TestCollectorOwns(lua_State* interpreter)
    {
        void* object = BoxedObject(interpreter, 1);
        // tolua lists the objects that the collector has to free in this registry table, keyed by
        // address. A missing entry reads as nil, so the flag is false for objects that belong to
        // the host.
        lua_getfield(interpreter, LUA_REGISTRYINDEX, "tolua_gc");
        lua_pushlightuserdata(interpreter, object);
        lua_rawget(interpreter, -2);
        lua_pushboolean(interpreter, !lua_isnil(interpreter, -1));
        return 1;
    }

    // TestMessageCode(message) → its code, read from the record itself.
    static int TestMessageCode(lua_State* interpreter)
    {
        lua_pushinteger(interpreter, static_cast<QV_Message*>(BoxedObject(interpreter, 1))->fWhat);
        return 1;
    }

    // TestDialog(dialog) → { title, name, owned (by its window), bound, onWindow, address }.
    static int TestDialog(lua_State* interpreter)
    {
        QV_SimpleDialog* dialog = static_cast<QV_SimpleDialog*>(BoxedObject(interpreter, 1));
        lua_newtable(interpreter);
        SetField(interpreter, "title", dialog->fTitle.Buffer());
        SetField(interpreter, "name", dialog->fScriptName.Buffer());
        SetFlag(interpreter, "owned", dialog->IsWindowOwned());
        SetFlag(interpreter, "bound", dialog->LiveBinding() != nullptr);
        SetFlag(interpreter, "onWindow", dialog->Window() != nullptr);
        // Left out when null, so the script sees nil instead of a null address that would count as
        // true.
        if (dialog->fPopupControl) {
            lua_pushlightuserdata(interpreter, dialog->fPopupControl);
            lua_setfield(interpreter, -2, "popupControl");
        }
        // A light user datum holds the bare address, so a script can keep it after the dialog is
        // gone and ask TestHandlerLive about it.
        lua_pushlightuserdata(interpreter, dialog);
        lua_setfield(interpreter, -2, "address");
        return 1;
    }

    // TestHandlerLive(address) → whether a handler (a dialog) still lives there.
    static int TestHandlerLive(lua_State* interpreter)
    {
        // The address may belong to a deleted dialog, so it is passed on as it is and must not be
        // cast and read here. That is also why this helper does not use BoxedObject.
        lua_pushboolean(interpreter, QV_Handler::IsLive(lua_touserdata(interpreter, 1)));
        return 1;
    }

    // The newest window, when it is not the test's own.
    static QV_Wnd* NewestWindow()
    {
        // The last entry of the window list counts as the newest. Null for the fixture's own
        // window makes the helpers below do nothing when no dialog is open, instead of sending a
        // key or a close event to the main window.
        QV_Wnd* window = QV_Wnd::WindowAt(QV_Wnd::CountWindows() - 1);
        return window == gTest->fWindow ? nullptr : window;
    }

    // TestQueueEscape(): queues Escape for the newest window, for a modal loop about to run
    // (a modal dialog has no close box); a loop that it leaves running ends with kStuck.
    static int TestQueueEscape(lua_State*)
    {
        if (QV_Wnd* window = NewestWindow()) {
            InjectKey(window, Platform::PLATFORM_KEY_ESCAPE);
            // Comes after the key, which must have its chance to end the loop before the safety
            // end does.
            gTest->PostSafetyEnd(window);
        }
        return 0;
    }

    // TestQueueReturn(): queues Return for the newest window, which presses the default button.
    static int TestQueueReturn(lua_State*)
    {
        if (QV_Wnd* window = NewestWindow()) {
            // Works like TestQueueEscape but with the other way to leave a dialog, so a case can
            // tell acceptance from cancelling by the result.
            InjectKey(window, Platform::PLATFORM_KEY_RETURN);
            gTest->PostSafetyEnd(window);
        }
        return 0;
    }

    // Pushes { address, align, indent, width, height, enabled, children = {...} } for the view,
    // with direction, spacing, indent (the current one) and levels (open) for a layout view.
    static void PushViewTree(lua_State* interpreter, QV_View* view)
    {
        // Leaves exactly one new table on the stack, which the recursion below relies on. Each
        // level keeps two tables there while its children are described, its own and the list of
        // children, and a C function is granted 20 free slots.
        lua_newtable(interpreter);
        SetAddress(interpreter, "address", view);
        SetAddress(interpreter, "parent", view->Parent());
        SetField(interpreter, "align", view->Alignment());
        SetField(interpreter, "indent", view->Indent());
        SetField(interpreter, "width", view->Width());
        SetField(interpreter, "height", view->Height());
        SetFlag(interpreter, "enabled", view->IsEnabled());
        // Children come straight from the framework and have no box with a type name, so the
        // object's real class is asked here.
        if (QV_LayoutView* layout = dynamic_cast<QV_LayoutView*>(view)) {
            SetField(interpreter, "direction", layout->Direction());
            SetField(interpreter, "spacing", layout->Spacing());
            SetField(interpreter, "currentIndent", layout->CurrentIndent());
            SetField(interpreter, "levels", layout->OpenLevels());
        }
        lua_newtable(interpreter);
        for (int32_t i = 0; i < view->CountChildren(); ++i) {
            PushViewTree(interpreter, view->ChildAt(i));
            // Children count from 0 and Lua lists from 1: child 0 is stored at 1. The store pops
            // the child's table, which leaves the list on top for the next one.
            lua_rawseti(interpreter, -2, i + 1);
        }
        lua_setfield(interpreter, -2, "children");
    }

    // TestView(view) → the view and its children, as PushViewTree describes them.
    static int TestView(lua_State* interpreter)
    {
        PushViewTree(interpreter, static_cast<QV_View*>(BoxedObject(interpreter, 1)));
        return 1;
    }

    // TestTextField(field) → { wheelInc, constantMessages }.
    static int TestTextField(lua_State* interpreter)
    {
        // The box's type is not checked, so a case must pass a QV_TextControl; the cast would read
        // another object's memory as its fields.
        QV_TextControl* field = static_cast<QV_TextControl*>(BoxedObject(interpreter, 1));
        lua_newtable(interpreter);
        SetField(interpreter, "wheelInc", field->fWheelInc);
        SetFlag(interpreter, "constantMessages", field->fConstantMessages);
        return 1;
    }

    // TestMenu(menu) → { target, popup (addresses or nil), items = { { label, shortcut, message,
    // modifiers, enabled, checked } } }.
    static int TestMenu(lua_State* interpreter)
    {
        QV_Menu* menu = static_cast<QV_Menu*>(BoxedObject(interpreter, 1));
        lua_newtable(interpreter);
        SetAddress(interpreter, "target", menu->Target());
        SetAddress(interpreter, "popup", menu->PopupButton());
        // The list of items stays on top of the menu's table during the loop and is stored in it
        // afterwards; each item is a table that lua_rawseti pops.
        lua_newtable(interpreter);
        for (int32_t i = 0; i < menu->CountItems(); ++i) {
            lua_newtable(interpreter);
            SetField(interpreter, "label", menu->LabelAt(i).Buffer());
            // The conversion to an unsigned byte keeps codes above 127 positive: 0xE4 held in a
            // signed char would otherwise arrive as -28 and not as 228.
            SetField(interpreter, "shortcut", static_cast<uint8_t>(menu->ShortcutAt(i)));
            SetField(interpreter, "message", menu->CodeAt(i));
            SetField(interpreter, "modifiers", menu->ModifiersAt(i));
            SetFlag(interpreter, "enabled", menu->IsEnabledAt(i));
            SetFlag(interpreter, "checked", menu->IsCheckedAt(i));
            lua_rawseti(interpreter, -2, i + 1);
        }
        lua_setfield(interpreter, -2, "items");
        return 1;
    }

    // TestCloseWindow(): the newest window's close box, clicked now.
    static int TestCloseWindow(lua_State*)
    {
        if (QV_Wnd* window = NewestWindow()) {
            // The event goes straight to the window procedure and not through the queue, so its
            // effects are there when the helper returns. Closing may delete the window, which is
            // why nothing uses the pointer afterwards.
            Platform::NativeEvent close;
            close.kind = Platform::NATIVE_CLOSE;
            window->WindowProcedure(close);
        }
        return 0;
    }

    // TestAlerts() → the alerts asked for: { kind, texts = {...6, false where not given},
    // owner = "main" or "other" }.
    static int TestAlerts(lua_State* interpreter)
    {
        lua_newtable(interpreter);
        for (size_t i = 0; i < gAlerts.size(); ++i) {
            const AlertRecord& record = gAlerts[i].record;
            lua_newtable(interpreter);
            SetField(interpreter, "kind", record.kind);
            // An alert without an owner also reads as "other", since MainWindow is the fixture's
            // window and not null while scripts run.
            SetField(interpreter, "owner", gAlerts[i].owner == MainWindow ? "main" : "other");
            // The order is that of the indexes which Given takes, from 0 for the message to 5 for
            // the third button; moving an entry would pair a text with another one's flag.
            const QV_String* texts[] = { &record.message, &record.detail, &record.third, &record.button1,
                &record.button2, &record.button3 };
            lua_newtable(interpreter);
            for (int t = 0; t < 6; ++t) {
                // False keeps the position filled, where nil would leave a hole in the list, and
                // it differs from a text that was given but is empty.
                if (record.Given(t))
                    lua_pushstring(interpreter, texts[t]->Buffer());
                else
                    lua_pushboolean(interpreter, 0);
                lua_rawseti(interpreter, -2, t + 1);
            }
            lua_setfield(interpreter, -2, "texts");
            lua_rawseti(interpreter, -2, static_cast<int>(i + 1));
        }
        return 1;
    }

    static int TestAlertAnswer(lua_State* interpreter)
    {
        gAlertAnswer = static_cast<int>(luaL_checkinteger(interpreter, 1));
        return 0;
    }

    // TestFileAnswers({ path or "" ... }): the answers of the next file dialogs.
    static int TestFileAnswers(lua_State* interpreter)
    {
        // The requests are cleared too, because AnswerFileDialog counts them to choose its answer.
        // With two old requests left in the list, the next dialog would take answer 2 instead of
        // 0.
        gFileRequests.clear();
        gFileAnswers.clear();
        for (int i = 1; i <= static_cast<int>(lua_objlen(interpreter, 1)); ++i) {
            lua_rawgeti(interpreter, 1, i);
            // The text is copied before the pop, after which Lua may free it. Entries must be
            // strings, with "" for a cancelled dialog: lua_tostring gives null for other types
            // such as booleans, and a std::string cannot be made from that.
            gFileAnswers.push_back(lua_tostring(interpreter, -1));
            lua_pop(interpreter, 1);
        }
        return 0;
    }

    // TestFileRequests() → { { kind = "open" or "save", title, main = owner is the main window } }.
    static int TestFileRequests(lua_State* interpreter)
    {
        lua_newtable(interpreter);
        for (size_t i = 0; i < gFileRequests.size(); ++i) {
            lua_newtable(interpreter);
            SetField(interpreter, "kind", gFileRequests[i].kind == Platform::FILE_DIALOG_OPEN ? "open" : "save");
            SetField(interpreter, "title", gFileRequests[i].title.c_str());
            SetFlag(interpreter, "main", gFileRequests[i].owner == static_cast<void*>(MainWindow));
            lua_rawseti(interpreter, -2, static_cast<int>(i + 1));
        }
        return 1;
    }

    // The surface that holds the context boxed at the index; fails the case for anything else.
    static DrawingSurface& SurfaceOf(lua_State* interpreter, int index)
    {
        void* object = BoxedObject(interpreter, index);
        // Compares addresses, so it needs the very pointer that PushSurface boxed. Contexts made
        // elsewhere, for example by the framework, are not found and raise the error below.
        for (const std::unique_ptr<DrawingSurface>& surface : gTest->fSurfaces) {
            if (surface->graphics.get() == object)
                return *surface;
        }
        luaL_error(interpreter, "no test drawing context given");
        // Not reached, since luaL_error leaves the function by a jump; it just gives the compiler
        // a value to return.
        return *gTest->fSurfaces.front();
    }

    static int PushSurface(lua_State* interpreter, std::unique_ptr<QV_Graphics> context)
    {
        // The fixture owns the surface. tolua_pushusertype boxes the pointer without handing it to
        // the collector, so the context outlives the box and is freed when TearDown clears
        // fSurfaces.
        gTest->fSurfaces.push_back(std::make_unique<DrawingSurface>(std::move(context)));
        tolua_pushusertype(interpreter, gTest->fSurfaces.back()->graphics.get(), "QV_Graphics");
        return 1;
    }

    // TestGraphics(kind) → a new context of the host's on a cleared 24 x 24 image: a plain
    // QV_Graphics, or with "xgraphics" the program's drawing context with a 3D raster attached.
    // Contexts live to the end of the test, so no two share an address.
    static int TestGraphics(lua_State* interpreter)
    {
        if (lua_isstring(interpreter, 1) && std::string(lua_tostring(interpreter, 1)) == "xgraphics") {
            auto context = std::make_unique<CountingXGraphics>();
            // Attached while the variable still has its own type; after the move the context is
            // known to the surface as a QV_Graphics.
            context->Attach3DRaster();
            return PushSurface(interpreter, std::move(context));
        }
        return PushSurface(interpreter, std::make_unique<QV_Graphics>());
    }

    // TestReferenceDrawing(name) → a new context on which C++ drew that reference drawing.
    static int TestReferenceDrawing(lua_State* interpreter)
    {
        const auto found = ReferenceDrawings().find(luaL_checkstring(interpreter, 1));
        if (found == ReferenceDrawings().end())
            return luaL_error(interpreter, "no reference drawing %s", lua_tostring(interpreter, 1));
        // The box is pushed first and stays on top while C++ draws on the newest surface, so it is
        // the one result returned. An unknown name has already ended the call, before a surface
        // was made.
        PushSurface(interpreter, std::make_unique<QV_Graphics>());
        found->second(*gTest->fSurfaces.back()->graphics);
        return 1;
    }

    // TestGraphicsState(context) → the context's fields that its members read or write.
    static int TestGraphicsState(lua_State* interpreter)
    {
        // The fields are read from the object and not through the bound members, so a getter and a
        // setter that are wrong in the same way cannot hide each other.
        const QV_Graphics& g = *SurfaceOf(interpreter, 1).graphics;
        lua_newtable(interpreter);
        SetField(interpreter, "level", g.fMatrixLevel);
        SetField(interpreter, "penWidth", g.fPenWidth);
        SetFlag(interpreter, "smoothing", g.fSmoothing);
        SetField(interpreter, "tolerance", g.fBezierTolerance);
        SetFlag(interpreter, "axisAligned", g.fAxisAligned);
        SetField(interpreter, "penX", g.fPen.x);
        SetField(interpreter, "penY", g.fPen.y);
        SetField(interpreter, "r", g.fColor.r);
        SetField(interpreter, "g", g.fColor.g);
        SetField(interpreter, "b", g.fColor.b);
        SetField(interpreter, "a", g.fColor.a);
        return 1;
    }

    // Pixels take four bytes, stored as blue, green, red, alpha: for x = 5 they are bytes 20 to 23
    // of the row, with red at 22. There is no range check, so callers must keep x and y from 0 to
    // 23.
    static rgb_color SurfacePixel(const DrawingSurface& surface, int32_t x, int32_t y)
    {
        QV_PixelBuffer pixels;
        surface.image.GetPixelBuffer(pixels);
        const uint8_t* pixel = pixels.Row(y) + x * 4;
        return rgb_color { pixel[2], pixel[1], pixel[0], pixel[3] };
    }

    // TestGraphicsPixel(context, x, y) → r, g, b, a of its image there.
    static int TestGraphicsPixel(lua_State* interpreter)
    {
        const DrawingSurface& surface = SurfaceOf(interpreter, 1);
        const int32_t x = static_cast<int32_t>(luaL_checkinteger(interpreter, 2));
        const int32_t y = static_cast<int32_t>(luaL_checkinteger(interpreter, 3));
        // Both coordinates must lie from 0 to 23; 24 is already outside. The check stands before
        // the read because SurfacePixel computes the address without one.
        if (x < 0 || y < 0 || x >= DrawingSurface::kSize || y >= DrawingSurface::kSize)
            return luaL_error(interpreter, "pixel (%d, %d) outside the test image", x, y);
        const rgb_color color = SurfacePixel(surface, x, y);
        for (uint8_t channel : { color.r, color.g, color.b, color.a })
            lua_pushinteger(interpreter, channel);
        return 4;
    }

    // TestSamePicture(a, b) → true, or false and the first differing pixel as "x,y".
    static int TestSamePicture(lua_State* interpreter)
    {
        const DrawingSurface& a = SurfaceOf(interpreter, 1);
        const DrawingSurface& b = SurfaceOf(interpreter, 2);
        for (int32_t y = 0; y < DrawingSurface::kSize; ++y) {
            for (int32_t x = 0; x < DrawingSurface::kSize; ++x) {
                // The scan goes row by row from the top, so the pixel reported is the leftmost one
                // in the highest row that differs: with differences at (9, 4) and (2, 5) the text
                // is "9,4". Alpha is compared as well, not just the visible colour.
                if (PackColor(SurfacePixel(a, x, y)) != PackColor(SurfacePixel(b, x, y))) {
                    lua_pushboolean(interpreter, 0);
                    lua_pushfstring(interpreter, "%d,%d", x, y);
                    return 2;
                }
            }
        }
        lua_pushboolean(interpreter, 1);
        return 1;
    }

    // TestPaintedPixels(context) → how many pixels are not transparent black, so a comparison
    // of two empty pictures shows.
    static int TestPaintedPixels(lua_State* interpreter)
    {
        const DrawingSurface& surface = SurfaceOf(interpreter, 1);
        int32_t painted = 0;
        for (int32_t y = 0; y < DrawingSurface::kSize; ++y) {
            // The comparison adds 1 or 0. Opaque black counts as painted, because its alpha of 255
            // makes the packed value differ from 0.
            for (int32_t x = 0; x < DrawingSurface::kSize; ++x)
                painted += PackColor(SurfacePixel(surface, x, y)) != 0;
        }
        lua_pushinteger(interpreter, painted);
        return 1;
    }

    // TestMatrixElements(matrix or context) → the 16 elements of the matrix, or of the
    // context's current matrix.
    static int TestMatrixElements(lua_State* interpreter)
    {
        const QV_Matrix* matrix = nullptr;
        // For a context the matrix at its current level is read, the one that Push and Pop move.
        // Any other box is taken for a QV_Matrix without a check, so a case must pass nothing
        // else.
        if (BoxTypeName(interpreter, 1) == "QV_Graphics") {
            const QV_Graphics& g = *SurfaceOf(interpreter, 1).graphics;
            matrix = &g.fMatrices[g.fMatrixLevel];
        } else {
            matrix = static_cast<const QV_Matrix*>(BoxedObject(interpreter, 1));
        }
        lua_newtable(interpreter);
        // Elements keep the order in which the matrix stores them, moved by one for Lua: element 0
        // is at 1 and element 15 at 16.
        for (int32_t i = 0; i < 16; ++i) {
            lua_pushnumber(interpreter, (*matrix)[i]);
            lua_rawseti(interpreter, -2, i + 1);
        }
        return 1;
    }

    static CountingXGraphics& XGraphicsOf(lua_State* interpreter, int index)
    {
        // A plain QV_Graphics gives null here and a Lua error below, so the counting and depth
        // helpers work just with contexts made by TestGraphics("xgraphics").
        CountingXGraphics* context = dynamic_cast<CountingXGraphics*>(SurfaceOf(interpreter, index).graphics.get());
        if (!context)
            luaL_error(interpreter, "no program drawing context given");
        return *context;
    }

    // TestXGraphicsCounts(context) → how often BeginDraw and EndShape reached it.
    static int TestXGraphicsCounts(lua_State* interpreter)
    {
        const CountingXGraphics& context = XGraphicsOf(interpreter, 1);
        lua_pushinteger(interpreter, context.fBeginDraws);
        lua_pushinteger(interpreter, context.fEndShapes);
        return 2;
    }

    // TestDirtyDepth(context): a depth of the attached raster no longer cleared.
    static int TestDirtyDepth(lua_State* interpreter)
    {
        QV_Raster3D* raster = XGraphicsOf(interpreter, 1).Raster3D();
        QV_PixelBuffer pixels;
        SurfaceOf(interpreter, 1).image.GetPixelBuffer(pixels);
        // Gives the raster the image as its target before a depth is written, so that row 5 and
        // column 7 exist in its depth buffer.
        raster->SetTarget(pixels);
        // One changed depth is enough, because TestDepthCleared looks at all of them; the script's
        // call in between has to clear it.
        raster->DepthRow(5)[7] = 1234;
        return 0;
    }

    // TestDepthCleared(context) → whether the attached raster's depths are all cleared.
    static int TestDepthCleared(lua_State* interpreter)
    {
        QV_Raster3D* raster = XGraphicsOf(interpreter, 1).Raster3D();
        // The height is checked first: a raster without depth rows would otherwise skip the loop
        // and pass as cleared. The loop stops after the first row with a depth that is not
        // cleared.
        bool cleared = raster->DepthHeight() == DrawingSurface::kSize;
        for (int32_t y = 0; cleared && y < raster->DepthHeight(); ++y) {
            for (int32_t x = 0; x < raster->DepthWidth(); ++x)
                cleared = cleared && raster->DepthRow(y)[x] == QV_Raster3D::kClearDepth;
        }
        lua_pushboolean(interpreter, cleared);
        return 1;
    }

    // TestNestedMessage(message, name) → the address of the record nested under the name, as
    // a light user datum, or nil.
    static int TestNestedMessage(lua_State* interpreter)
    {
        QV_Message* message = static_cast<QV_Message*>(BoxedObject(interpreter, 1));
        QV_Message* nested = nullptr;
        // The address lets a case check that two lookups give the same record and not merely an
        // equal one. Without such a record no value is returned, which the script sees as nil.
        if (!message->GetMessage(luaL_checkstring(interpreter, 2), nested))
            return 0;
        lua_pushlightuserdata(interpreter, nested);
        return 1;
    }

    // TestStoreText(message, name, text): stores the text as it is, as the host does.
    static int TestStoreText(lua_State* interpreter)
    {
        QV_Message* message = static_cast<QV_Message*>(BoxedObject(interpreter, 1));
        // Goes past the bound setters, so a case can put any text in the record and test how the
        // bound readers treat it.
        message->Set(luaL_checkstring(interpreter, 2), luaL_checkstring(interpreter, 3));
        return 0;
    }

    // TestBoxAddress(value) → the address of a full user datum's block, or of what a box holds
    // with "object", as a light user datum.
    static int TestBoxAddress(lua_State* interpreter)
    {
        // For a full user datum this is the address of its block, which tells whether two Lua
        // values are the same box. With "object" the block's first pointer is read instead, which
        // tells whether two boxes hold the same object; the value must then be a tolua box.
        void* block = lua_touserdata(interpreter, 1);
        if (!block)
            return luaL_error(interpreter, "no user datum given");
        const bool object = lua_isstring(interpreter, 2) && std::string(lua_tostring(interpreter, 2)) == "object";
        lua_pushlightuserdata(interpreter, object ? *static_cast<void**>(block) : block);
        return 1;
    }

    std::unique_ptr<QV_LuaState> fState;
    std::vector<std::unique_ptr<QV_View>> fKept;
    std::vector<std::unique_ptr<QV_Menu>> fKeptMenus;
    // A folder of its own for each test, as gtest makes a new fixture object each time; it holds
    // the scene.txt that scripts find through TestScenePath.
    test::TempFolder fFolder { "qvgui" };
    // Pointers and not plain surfaces: the vector may move its elements as it grows, while boxes
    // and SurfaceOf depend on contexts that stay where they are.
    std::vector<std::unique_ptr<DrawingSurface>> fSurfaces;
};

// Each name is looked up twice, plain and with "const " in front, since tolua registers both: 27
// names make 54 metatables.
const char* const kTypeNames[] = {
    "QV_StaticText", "QV_PopupDialog", "QV_Divider", "QV_DynamicText", "QV_PopupMenu", "QV_RadioButton",
    "QV_TextControl", "QV_Matrix", "QV_SimpleDialog", "QV_Vector2", "QV_ColorSwatch", "QV_BaseWidget",
    "QV_Point", "QV_AngleWidget", "QV_Vector3", "QV_Message", "QV_View", "QV_LayoutView", "QV_TextList",
    "rgb_color", "QV_Dialog", "QV_Layer", "QV_Button", "QV_Rect", "QV_CheckBox", "QV_Menu", "QV_Graphics",
};

// A bare interpreter with the standard libraries, closed at the end of the scope.
struct BareInterpreter {
    // Has neither the test helpers nor either module, so what a test finds afterwards comes from
    // its own opening calls.
    BareInterpreter() : fInterpreter(luaL_newstate()) { luaL_openlibs(fInterpreter); }
    ~BareInterpreter() { lua_close(fInterpreter); }
    lua_State* fInterpreter;
};

// The expression is wrapped in tostring, so nil and booleans come back as text too. A failure to
// compile or run gives "error: " with Lua's message, which then shows in the failed comparison.
// One value is popped on either path, so the stack stays as it was. Statements have to be wrapped
// in a function that is called.
std::string Evaluate(lua_State* interpreter, const char* expression)
{
    const std::string source = std::string("return tostring(") + expression + ")";
    if (luaL_dostring(interpreter, source.c_str()) != 0) {
        const std::string error = lua_tostring(interpreter, -1);
        lua_pop(interpreter, 1);
        return "error: " + error;
    }
    const std::string value = lua_tostring(interpreter, -1);
    lua_pop(interpreter, 1);
    return value;
}

} // namespace

TEST_F(QvGuiModuleTest, OpenedAloneItMakesQvAndDeclaresEveryTypeNameLeavingTheStackAsFound)
{
    BareInterpreter bare;
    lua_State* interpreter = bare.fInterpreter;
    // Two values lie on the stack beforehand, so that both a leftover value and one popped too
    // many would show in the count or in the text at position 2.
    lua_pushinteger(interpreter, 42);
    lua_pushstring(interpreter, "below");
    EXPECT_EQ(OpenQvGuiModule(interpreter), 1);
    EXPECT_EQ(lua_gettop(interpreter), 2);
    EXPECT_STREQ(lua_tostring(interpreter, 2), "below");
    for (const char* name : kTypeNames) {
        for (const std::string& typeName : { std::string(name), "const " + std::string(name) }) {
            // Pushes nil when the name is unknown, so the pop below is right in both cases.
            luaL_getmetatable(interpreter, typeName.c_str());
            EXPECT_TRUE(lua_istable(interpreter, -1)) << typeName;
            lua_pop(interpreter, 1);
        }
    }
    EXPECT_EQ(Evaluate(interpreter, "type(QV.GUI.QV_Button)"), "table");
    EXPECT_EQ(Evaluate(interpreter, "type(QV.GUI.SimpleDialog)"), "function");
    EXPECT_EQ(Evaluate(interpreter, "QV.Vector2"), "nil") << "the module QV is not opened with it";
}

TEST_F(QvGuiModuleTest, OpenedAloneItsValueResultsAreFreedAsTheyWereMade)
{
    BareInterpreter bare;
    lua_State* interpreter = bare.fInterpreter;
    ASSERT_EQ(OpenQvGuiModule(interpreter), 1);
    // Without QV's classes the values still carry a collector that matches their allocation;
    // the sanitizer reports a value freed any other way.
    ASSERT_EQ(luaL_dostring(interpreter,
                  "local m = QV.GUI.QV_Message() "
                  "for i = 1, 3 do m:GetColor('c') m:GetPoint('p') m:GetRect('r') m:GetVector2('v') "
                  "m:GetVector3('w') end "
                  "collectgarbage('collect')"),
        0)
        << lua_tostring(interpreter, -1);
    EXPECT_EQ(Evaluate(interpreter, "tolua.type(QV.GUI.QV_Message():GetColor('c'))"), "rgb_color");
}

TEST_F(QvGuiModuleTest, OpenedAfterQvItReusesQvAndASecondOpeningChangesNothing)
{
    BareInterpreter bare;
    lua_State* interpreter = bare.fInterpreter;
    ASSERT_EQ(OpenQvModule(interpreter), 1);
    // Keeps the table itself under a second name; the comparison further down is by identity and
    // would fail for a new table with equal contents.
    ASSERT_EQ(luaL_dostring(interpreter, "qvBefore = QV"), 0);
    ASSERT_EQ(OpenQvGuiModule(interpreter), 1);
    EXPECT_EQ(Evaluate(interpreter, "QV == qvBefore and type(QV.Vector2) == 'table'"), "true");
    ASSERT_EQ(luaL_dostring(interpreter,
                  "guiBefore = QV.GUI buttonBefore = QV.GUI.QV_Button openBefore = QV.GUI.OpenFile "
                  "QV.GUI.Mine = 7 QV.GUI.KEY_TAB = 99"),
        0);
    lua_pushstring(interpreter, "below");
    EXPECT_EQ(OpenQvGuiModule(interpreter), 1);
    EXPECT_EQ(lua_gettop(interpreter), 1);
    EXPECT_EQ(Evaluate(interpreter,
                  "QV.GUI == guiBefore and QV.GUI.QV_Button == buttonBefore and QV.GUI.OpenFile == openBefore"),
        "true");
    // The script's own 7 and its changed 99 add up to 106. If the second opening wrote its
    // constants again, KEY_TAB would no longer be 99 and the sum would differ.
    EXPECT_EQ(Evaluate(interpreter, "QV.GUI.Mine + QV.GUI.KEY_TAB"), "106") << "the script's own changes stay";
    // Both modules share the value types' names: the QV classes still work.
    EXPECT_EQ(Evaluate(interpreter, "(function() local v = QV.Vector2() v:Set(3, 4) return v:Mag() end)()"), "5");
}

TEST_F(QvGuiModuleTest, AChunkThatFailsLeavesSimpleDialogUndefinedUnreportedAndTheRestRegistered)
{
    BareInterpreter bare;
    lua_State* interpreter = bare.fInterpreter;
    // Lua calls __newindex for keys the table does not have yet. This one refuses SimpleDialog,
    // which makes the chunk that defines it fail, and stores other keys with rawset, which does
    // not call it again.
    ASSERT_EQ(luaL_dostring(interpreter,
                  "QV = { GUI = setmetatable({}, { __newindex = function(t, key, value) "
                  "  if key == 'SimpleDialog' then error('refused') end rawset(t, key, value) end }) }"),
        0);
    lua_pushstring(interpreter, "below");
    EXPECT_EQ(OpenQvGuiModule(interpreter), 1);
    EXPECT_EQ(lua_gettop(interpreter), 1) << "the chunk's error message is dropped";
    EXPECT_EQ(Evaluate(interpreter, "rawget(QV.GUI, 'SimpleDialog')"), "nil");
    EXPECT_EQ(Evaluate(interpreter, "QV.GUI.ALERT_QUESTION"), "2") << "what follows the chunk is registered";
    EXPECT_EQ(Evaluate(interpreter, "type(QV.GUI.Alert)"), "function");
    EXPECT_EQ(RecordedScriptErrorCount(), 0);
    EXPECT_TRUE(ConsoleTexts().empty());
}

TEST_F(QvGuiModuleTest, AnAlertWithNoButtonEndsWithZeroOnReturnAndOnEscape)
{
    // SetUp installed RecordAlert, which would answer without opening a box. It is removed here,
    // before InstallAlertBox puts the real one in its place.
    SetAlertHandler(nullptr);
    for (const char* name : { "information", "exclamation", "question" })
        GetResourceImage(name);
    InstallAlertBox();
    for (int32_t key : { Platform::PLATFORM_KEY_RETURN, Platform::PLATFORM_KEY_ESCAPE }) {
        SCOPED_TRACE(key);
        // Every box opens with a beep, once its window is placed and before its loop.
        gOnBeep = [&] {
            // The box's window is the newest when the beep sounds. An ASSERT may stand here
            // because the lambda returns void; it ends the lambda and not the test.
            AlertWnd* window = dynamic_cast<AlertWnd*>(QV_Wnd::WindowAt(QV_Wnd::CountWindows() - 1));
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->Owner(), MainWindow);
            InjectKey(window, key);
            PostSafetyEnd(window);
        };
        // This lambda captures nothing and reaches the capturing one through the global gOnBeep,
        // which it finds empty once the test has finished with it.
        Platform::SetBeepHook([] {
            if (gOnBeep)
                gOnBeep();
        });
        ASSERT_EQ(luaL_dostring(L(), "return QV.GUI.Alert(QV.GUI.ALERT_INFO, 'Nothing to choose', nil, nil, nil)"), 0)
            << lua_tostring(L(), -1);
        EXPECT_EQ(lua_tointeger(L(), -1), 0);
        lua_pop(L(), 1);
    }
    // The stored lambda refers to the loop's key and to this test, both gone after the test, while
    // the beep hook itself stays installed.
    gOnBeep = nullptr;
}

// Each of the tests from here on runs one case file with a fixture of its own, so globals,
// recorded alerts and surfaces do not carry over from one file to the next; within a file the
// cases share one interpreter.
TEST_F(QvGuiModuleTest, ModuleContents) { RunCases("qvgui_module_cases.lua"); }
TEST_F(QvGuiModuleTest, ClassTreeCases) { RunCases("qvgui_classtree_cases.lua"); }
TEST_F(QvGuiModuleTest, FactoryCases) { RunCases("qvgui_factory_cases.lua"); }
TEST_F(QvGuiModuleTest, AlertAndFileDialogCases) { RunCases("qvgui_functions_cases.lua"); }
TEST_F(QvGuiModuleTest, MessageCases) { RunCases("qvgui_message_cases.lua"); }
TEST_F(QvGuiModuleTest, GraphicsCases) { RunCases("qvgui_graphics_cases.lua"); }
TEST_F(QvGuiModuleTest, SimpleDialogCases) { RunCases("qvgui_simpledialog_cases.lua"); }
TEST_F(QvGuiModuleTest, WidgetCases) { RunCases("qvgui_widget_cases.lua"); }
TEST_F(QvGuiModuleTest, TextControlCases) { RunCases("qvgui_textcontrol_cases.lua"); }
TEST_F(QvGuiModuleTest, TextListCases) { RunCases("qvgui_textlist_cases.lua"); }
TEST_F(QvGuiModuleTest, MenuAndPopupCases) { RunCases("qvgui_menu_cases.lua"); }
TEST_F(QvGuiModuleTest, LayoutViewCases) { RunCases("qvgui_layoutview_cases.lua"); }
