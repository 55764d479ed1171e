// Script preferences: the stored forms, the readers' defaults, and keys that the settings file
// must carry without disturbing the program's own preferences.
#include "scripting/kavo/scriptprefs.h"

#include "framework/core/records/qv_message.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Stored(const QV_Message& settings, const char* key)
{
    const char* text = nullptr;
    return settings.GetString(key, text) && text ? text : "<none>";
}

} // namespace

TEST(ScriptPrefsTest, SettersStoreTheTextFormsTheSettingsFileKeeps)
{
    QV_Message settings;
    ScriptPrefs prefs(&settings);
    prefs.SetBool("on", true);
    prefs.SetBool("off", false);
    prefs.SetInt("count", -42);
    prefs.SetFloat("tiny", 0.0000001f);
    prefs.SetFloat("half", 0.5f);
    prefs.SetString("quoted", "say \"hi\" \"");
    EXPECT_EQ(Stored(settings, "on"), "TRUE");
    EXPECT_EQ(Stored(settings, "off"), "FALSE");
    EXPECT_EQ(Stored(settings, "count"), "-42");
    EXPECT_EQ(Stored(settings, "tiny"), "0.000000");
    EXPECT_EQ(Stored(settings, "half"), "0.500000");
    // Quotes are dropped, not escaped; the blank before the last quote stays, hence the trailing
    // blank.
    EXPECT_EQ(Stored(settings, "quoted"), "say hi ");
    // The text "0.000000" is a readable number, so the result is 0 and not the default 9, though
    // the value itself was lost to the six decimals.
    EXPECT_FLOAT_EQ(prefs.GetFloat("tiny", 9.0f), 0.0f);
    EXPECT_STREQ(prefs.GetString("quoted", "x"), "say hi ");
}

TEST(ScriptPrefsTest, ReadersTakeTheLeadingNumberOrFallBackToTheDefault)
{
    QV_Message settings;
    settings.Set("mixed", "12abc");
    settings.Set("word", "abc");
    settings.Set("float", "2.5kg");
    settings.Set("huge", "99999999999");
    settings.Set("yes", "TrUe");
    settings.Set("one", "1");
    settings.Set("other", "yes");
    const ScriptPrefs prefs(&settings);
    EXPECT_EQ(prefs.GetInt("mixed", 7), 12);
    EXPECT_EQ(prefs.GetInt("word", 7), 7);
    EXPECT_EQ(prefs.GetInt("missing", 7), 7);
    EXPECT_EQ(prefs.GetInt("huge", 7), 7) << "no 32-bit value was stored that way";
    EXPECT_FLOAT_EQ(prefs.GetFloat("float", 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(prefs.GetFloat("word", 1.0f), 1.0f);
    EXPECT_TRUE(prefs.GetBool("yes", false));
    EXPECT_TRUE(prefs.GetBool("one", false));
    // A stored text that is no form of true reads as false; the default true applies when the key
    // is missing, as the next line shows.
    EXPECT_FALSE(prefs.GetBool("other", true));
    EXPECT_TRUE(prefs.GetBool("missing", true));
    EXPECT_STREQ(prefs.GetString("missing", "fallback"), "fallback");
    EXPECT_EQ(prefs.GetString("missing", nullptr), nullptr);
}

TEST(ScriptPrefsTest, AWithoutRecordStoresNothingAndReadsDefaults)
{
    ScriptPrefs prefs(nullptr);
    prefs.SetInt("a", 1);
    EXPECT_EQ(prefs.GetInt("a", 3), 3);
    EXPECT_FALSE(prefs.GetBool("a", false));
}

// Scripts pick any key; the record is the one the program saves its own preferences in.
TEST(ScriptPrefsTest, OddKeysSaveAndReloadWithoutCostingAnyOtherPreference)
{
    test::TempFolder folder("velmo_scriptprefs");
    const std::string path = folder.Join("Velmo.user.settings");
    QV_Message settings;
    settings.Set("AutoSave", "TRUE");
    ScriptPrefs prefs(&settings);
    const char* const keys[] = { "with blank", "line\nfeed", "a \"quoted\" key", "tab\there" };
    int value = 1;
    for (const char* key : keys)
        prefs.SetInt(key, value++);
    // AutoSave was set before the odd keys and ProjWidth after them, so damage on either side can
    // show.
    settings.Set("ProjWidth", "640");
    ASSERT_TRUE(settings.Save(path.c_str()));

    QV_Message reloaded;
    ASSERT_TRUE(reloaded.Load(path.c_str()));
    EXPECT_EQ(Stored(reloaded, "AutoSave"), "TRUE");
    EXPECT_EQ(Stored(reloaded, "ProjWidth"), "640");
    const ScriptPrefs again(&reloaded);
    value = 1;
    for (const char* key : keys)
        EXPECT_EQ(again.GetInt(key, -1), value++) << key;
    // Equal counts rule out a key that broke into two names, such as the one with the line feed.
    EXPECT_EQ(reloaded.CountNames(), settings.CountNames());
}
