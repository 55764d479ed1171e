// Script preferences as scripts use them: the texts the setters leave in the settings record,
// what the getters make of stored texts and missing keys, and the argument errors.
#include "framework/core/records/qv_message.h"
#include "scripting/kavo/scriptprefs.h"
#include "tests/scripting/kavo/kavoscripttest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture that offers one ScriptPrefs to Lua as the global "prefs". Tests can fill fSettings
// directly and read it through a script, or store through a script and look at the raw text with
// Stored.
class ScriptPrefsBindingTest : public kavotest::KavoScriptTest {
protected:
    void SetUp() override
    {
        KavoScriptTest::SetUp();
        // Lua gets the plain address and does not own the object, so fPrefs must live as long as
        // scripts can use it.
        tolua_pushusertype(L(), &fPrefs, "ScriptPrefs");
        lua_setglobal(L(), "prefs");
    }

    std::string Stored(const char* key) const
    {
        // The marker tells a missing key from one stored with an empty text.
        const char* text = nullptr;
        return fSettings.GetString(key, text) && text ? text : "<absent>";
    }
    // The script's expression, as tostring gives it.
    std::string Eval(const std::string& expression)
    {
        // The value passes through tostring into a global, so nil, booleans and numbers can all be
        // compared as text.
        Run(("result = tostring(" + expression + ")").c_str());
        return GlobalText("result");
    }

    // Declared before fPrefs, which is given its address, and so destroyed after it.
    QV_Message fSettings;
    ScriptPrefs fPrefs { &fSettings };
};

} // namespace

TEST_F(ScriptPrefsBindingTest, SettersStoreTheTextsOfTheSettingsFile)
{
    struct Case {
        const char* call;
        const char* key;
        const char* stored;
    };
    // SetInt cuts towards zero, so -4.8 becomes -4 and not -5. SetFloat writes six decimals,
    // SetString drops the double quotes and takes a number as its text, and a nil boolean is
    // stored as FALSE.
    const Case cases[] = {
        { "prefs:SetBool('On', true)", "On", "TRUE" },
        { "prefs:SetBool('Off', false)", "Off", "FALSE" },
        { "prefs:SetBool('Nil', nil)", "Nil", "FALSE" },
        { "prefs:SetInt('Count', -4.8)", "Count", "-4" },
        { "prefs:SetFloat('Tiny', 0.0000001)", "Tiny", "0.000000" },
        { "prefs:SetFloat('Half', 2.5)", "Half", "2.500000" },
        { "prefs:SetString('Name', 'a \"quoted\" \"name')", "Name", "a quoted name" },
        { "prefs:SetString('Number', 12)", "Number", "12" },
    };
    for (const Case& c : cases) {
        Run(c.call);
        EXPECT_EQ(Stored(c.key), c.stored) << c.call;
    }
    EXPECT_EQ(Eval("prefs:GetBool('On', false)"), "true");
    // The stored "0.000000" is a valid number, so the result is 0 and not the default 5.
    EXPECT_EQ(Eval("prefs:GetFloat('Tiny', 5)"), "0");
    EXPECT_EQ(Eval("prefs:GetString('Name', '')"), "a quoted name");
}

TEST_F(ScriptPrefsBindingTest, GettersReadStoredTextsAndFallBackToTheDefault)
{
    fSettings.Set("One", "1");
    fSettings.Set("Lower", "true");
    fSettings.Set("Mixed", "TrUe");
    fSettings.Set("Yes", "yes");
    fSettings.Set("Zero", "0");
    fSettings.Set("Empty", "");
    fSettings.Set("Leading", "12abc");
    fSettings.Set("Word", "abc");
    fSettings.Set("Real", "2.25");
    fSettings.Set("Text", "stored");
    struct Case {
        const char* expression;
        const char* result;
    };
    // GetBool accepts "1" and "true" in any case; other stored texts, even an empty one, give
    // false, and the default counts only for a missing key. GetInt reads leading digits, so
    // "12abc" is 12, falls back to the default for "abc", and cuts a default of -7.9 to -7. The
    // default 0.1 comes back unequal to 0.1, as it passes through single precision, while 2.25 and
    // 1.5 are exact there.
    const Case cases[] = {
        { "prefs:GetBool('One', false)", "true" },
        { "prefs:GetBool('Lower', false)", "true" },
        { "prefs:GetBool('Mixed', false)", "true" },
        { "prefs:GetBool('Yes', true)", "false" },
        { "prefs:GetBool('Zero', true)", "false" },
        { "prefs:GetBool('Empty', true)", "false" },
        { "prefs:GetBool('Missing', true)", "true" },
        { "prefs:GetBool('Missing', false)", "false" },
        { "prefs:GetInt('Missing', 7.9)", "7" },
        { "prefs:GetInt('Missing', -7.9)", "-7" },
        { "prefs:GetInt('Leading', 0)", "12" },
        { "prefs:GetInt('Word', 5)", "5" },
        { "prefs:GetFloat('Real', 0)", "2.25" },
        { "prefs:GetFloat('Word', 1.5)", "1.5" },
        { "prefs:GetFloat('Missing', 0.1) == 0.1", "false" },
        { "prefs:GetString('Text', 'default')", "stored" },
        { "prefs:GetString('Missing', 'default')", "default" },
        { "prefs:GetString('Missing', nil)", "nil" },
        { "prefs:GetString('Empty', nil)", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(ScriptPrefsBindingTest, WrongArgumentsRaiseTheMembersErrors)
{
    struct Case {
        const char* call;
        const char* message;
    };
    // With the colon the object is argument 1 and the key argument 2, so a wrong value is reported
    // as number 3 and a surplus one as number 4. The calls with a dot pass nil as the object,
    // which gets the separate 'self' error.
    const Case cases[] = {
        { "prefs:SetBool('k', 1)", "error in function 'SetBool'.\n     argument #3 is 'number'; 'boolean' expected." },
        { "prefs:GetInt('k')", "error in function 'GetInt'.\n     argument #3 is '[no object]'; 'number' expected." },
        { "prefs:SetFloat('k', 'much')", "error in function 'SetFloat'.\n     argument #3 is 'string'; 'number' expected." },
        { "prefs:GetString('k', 'd', 'e')", "error in function 'GetString'.\n     argument #4 is 'string'; '[no object]' expected." },
        { "prefs.SetString(nil, 'k', 'v')", "invalid 'self' in function 'SetString'" },
        { "prefs.GetBool(nil, 'k', true)", "invalid 'self' in function 'GetBool'" },
    };
    for (const Case& c : cases) {
        // The pcall inside the script catches the error, so Run itself succeeds and the message
        // can be read from a global.
        Run((std::string("ok, message = pcall(function() ") + c.call + " end)").c_str());
        EXPECT_FALSE(GlobalIsTrue("ok")) << c.call;
        EXPECT_NE(GlobalText("message").find(c.message), std::string::npos) << c.call << "\n" << GlobalText("message");
    }
    EXPECT_EQ(fSettings.CountNames(), 0) << "a failed call stores nothing";
}
