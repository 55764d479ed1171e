// Settings that a script changes through KAVO.KavoGlobals are stored at shut-down like those of
// the preferences dialog, and only those the program keeps.
#include "app/application/kavoprefs.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "framework/core/records/qv_message.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavomodule.h"
#include "scripting/qv_luastate.h"

namespace {

std::string StoredText(const QV_Message& settings, const char* key)
{
    const char* text = nullptr;
    return settings.GetString(key, text) && text ? text : "<none>";
}

TEST(KavoPrefsScriptsTest, AKeptSettingAScriptChangedIsWrittenAndARunSwitchIsNot)
{
    const bool markZero = KavoGlobals::MarkZero;
    const bool gridOn = KavoGlobals::GridOn;
    QV_LuaState lua;
    OpenKavoModule(lua.Interpreter());

    KavoGlobals::GridOn = false;
    ASSERT_EQ(luaL_dostring(lua.Interpreter(), "KAVO.KavoGlobals.MarkZero = false"), 0);
    QV_Message before;
    WritePreferences(before);
    EXPECT_EQ(StoredText(before, "MarkZero"), "FALSE");

    ASSERT_EQ(luaL_dostring(lua.Interpreter(), "KAVO.KavoGlobals.MarkZero = true KAVO.KavoGlobals.GridOn = true"), 0);
    QV_Message after;
    WritePreferences(after);
    EXPECT_EQ(StoredText(after, "MarkZero"), "TRUE");
    // The grid switch leaves no trace: the two records differ only in "MarkZero".
    EXPECT_FALSE(after.HasKey("GridOn"));
    ASSERT_EQ(after.CountNames(), before.CountNames());
    after.Set("MarkZero", "FALSE");
    for (int32_t i = 0; i < before.CountNames(); ++i) {
        const char* name = before.NameAt(i);
        EXPECT_EQ(StoredText(after, name), StoredText(before, name)) << name;
    }
    KavoGlobals::MarkZero = markZero;
    KavoGlobals::GridOn = gridOn;
}

} // namespace
