// Message records: typed values as text, growth, the quoted text form, settings files.
#include "framework/core/records/qv_message.h"

#include <gtest/gtest.h>
#include "tests/support/test_files.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/application/alert.h"
#include "framework/core/streams/qv_memstream.h"
#include "tests/support/file_size_limit.h"

namespace {

using test::TempFolder;
using test::ReadFile;
using test::WriteFile;

namespace fs = std::filesystem;

std::string Text(const QV_Message& message, const char* name)
{
    const char* text = nullptr;
    return message.GetString(name, text) ? std::string(text) : std::string("<absent>");
}

std::string Written(const QV_Message& message, bool withWhat, int32_t indent = 0)
{
    QV_MemStream stream;
    stream.Open(16);
    stream.SetIndent(indent);
    message.WriteTo(withWhat, stream);
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.Rewind();
    stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// A memory stream holding text, ready to be read from the start.
class TextStream {
public:
    explicit TextStream(const std::string& text)
    {
        fStream.Open(static_cast<int32_t>(text.size()) + 1);
        fStream.Write(text.data(), static_cast<int32_t>(text.size()));
        fStream.Rewind();
    }
    QV_MemStream& Stream() { return fStream; }

private:
    QV_MemStream fStream;
};

} // namespace

TEST(QV_MessageRecord, StartsEmptyWithRoomForTwoNames)
{
    QV_Message plain;
    QV_Message command(1234);
    EXPECT_EQ(plain.fWhat, 0);
    EXPECT_EQ(command.fWhat, 1234);
    EXPECT_EQ(plain.CountNames(), 0);
    EXPECT_EQ(plain.Capacity(), 2);
}

TEST(QV_MessageRecord, AThirdNameDoublesTheCapacityAndAReplacedNameKeepsItsPlace)
{
    QV_Message message;
    message.Set("a", int32_t(1));
    message.Set("b", int32_t(2));
    EXPECT_EQ(message.Capacity(), 2);
    message.Set("c", int32_t(3));
    EXPECT_EQ(message.Capacity(), 4);
    EXPECT_EQ(message.CountNames(), 3);

    message.Set("a", "first again");
    EXPECT_EQ(message.CountNames(), 3);
    EXPECT_EQ(Written(message, false),
              "\"a\"\t\"first again\"\n\"b\"\t\"2\"\n\"c\"\t\"3\"\n\"QV_Message_end\"\t\"TRUE\"\n");
}

// Small records search by scanning, large ones through the name index: both must forget the name.
TEST(QV_MessageRecord, ARemovedNameIsGoneAndTheOthersKeepTheirOrderAndValues)
{
    for (int count : { 3, 40 }) {
        QV_Message message(7);
        for (int i = 0; i < count; ++i)
            message.Set(("k" + std::to_string(i)).c_str(), int32_t(i));
        auto* nested = new QV_Message(9);
        nested->Set("inner", "x");
        message.Set("nested", nested);

        EXPECT_TRUE(message.RemoveName("k1"));
        EXPECT_FALSE(message.RemoveName("k1"));
        EXPECT_FALSE(message.HasKey("k1"));
        EXPECT_EQ(message.CountNames(), count);
        EXPECT_EQ(message.fWhat, 7);
        EXPECT_STREQ(message.NameAt(0), "k0");
        EXPECT_STREQ(message.NameAt(1), "k2");
        EXPECT_EQ(message.GetInt(("k" + std::to_string(count - 1)).c_str()), count - 1);
        const QV_Message* kept = nullptr;
        ASSERT_TRUE(message.GetMessage("nested", kept));
        EXPECT_STREQ(kept->NameAt(0), "inner");
        message.Set("k1", "back");
        EXPECT_STREQ(message.NameAt(message.CountNames() - 1), "k1");
    }
}

TEST(QV_MessageRecord, AFullRecordGrowsEvenWhenTheNameIsAlreadyThere)
{
    QV_Message message;
    message.Set("a", int32_t(1));
    message.Set("b", int32_t(2));
    message.Set("a", int32_t(5));
    EXPECT_EQ(message.Capacity(), 4);
    EXPECT_EQ(message.CountNames(), 2);
    EXPECT_EQ(message.GetInt("a"), 5);
}

TEST(QV_MessageRecord, ANameOrTextTakenFromTheRecordItselfSurvivesGrowth)
{
    QV_Message message;
    message.Set("first", "a value that lives in the record");
    message.Set("second", "two");
    const char* text = nullptr;
    ASSERT_TRUE(message.GetString("first", text));
    message.Set("third", text);
    EXPECT_EQ(Text(message, "third"), "a value that lives in the record");

    message.Set("fourth", "4");
    ASSERT_TRUE(message.GetString("second", text));
    message.Set(text, text);
    EXPECT_EQ(Text(message, "two"), "two");
}

TEST(QV_MessageRecord, NamesAreCaseSensitive)
{
    QV_Message message;
    message.Set("Name", "upper");
    message.Set("name", "lower");
    EXPECT_EQ(message.CountNames(), 2);
    EXPECT_EQ(Text(message, "Name"), "upper");
    EXPECT_EQ(Text(message, "name"), "lower");
    EXPECT_FALSE(message.HasKey("NAME"));
}

// Large records find their names through a hash index; a plain list of pairs is the model of
// what the record must answer: names in first-set order, unique, replaced in place, all
// hidden by a read. Runs thousands of random steps over names that are prefixes of each
// other, differ in case, hold blanks or are empty.
TEST(QV_MessageRecord, ManyNamesBehaveExactlyLikeAnOrderedListOfPairs)
{
    std::vector<std::string> pool = { "", " ", "\t", "K", "k", "k1", "k12", "k123", "a b", "msg", "what2" };
    for (int32_t i = 0; i < 3000; ++i)
        pool.push_back((i % 3 ? "key" : "Key") + std::to_string(i));
    std::vector<std::pair<std::string, std::string>> model;
    auto modelFind = [&model](const std::string& name) -> std::string* {
        for (auto& pair : model) {
            if (pair.first == name)
                return &pair.second;
        }
        return nullptr;
    };
    auto modelText = [&model]() {
        std::string text;
        for (const auto& pair : model)
            text += "\"" + pair.first + "\"\t\"" + pair.second + "\"\n";
        return text + "\"QV_Message_end\"\t\"TRUE\"\n";
    };

    QV_Message message;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int32_t step = 0; step < 20000; ++step) {
        if (step % 6000 == 5999) {
            // A read hides everything; the record then grows again from what the text holds.
            std::string text;
            model.clear();
            for (int32_t i = 0; i < 25; ++i) {
                const std::string& name = pool[next(static_cast<uint32_t>(pool.size()))];
                std::string value = "read" + std::to_string(i);
                text += "\"" + name + "\" \"" + value + "\"\n";
                if (std::string* found = modelFind(name))
                    *found = value;
                else
                    model.emplace_back(name, value);
            }
            TextStream stream(text + "\"QV_Message_end\" \"TRUE\"\n");
            ASSERT_TRUE(message.ReadFrom(stream.Stream()));
        } else {
            const std::string& name = pool[next(static_cast<uint32_t>(pool.size()))];
            std::string value = "v" + std::to_string(step);
            message.Set(name.c_str(), value.c_str());
            if (std::string* found = modelFind(name))
                *found = value;
            else
                model.emplace_back(name, value);
        }
        ASSERT_EQ(message.CountNames(), static_cast<int32_t>(model.size())) << "step " << step;
        for (int32_t probe = 0; probe < 3; ++probe) {
            const std::string& name = pool[next(static_cast<uint32_t>(pool.size()))];
            const std::string* expected = modelFind(name);
            ASSERT_EQ(Text(message, name.c_str()), expected ? *expected : "<absent>")
                << "step " << step << " name '" << name << "'";
        }
    }
    EXPECT_EQ(Written(message, false), modelText());

    QV_Message copy;
    copy.CopyFrom(message);
    EXPECT_EQ(Written(copy, false), modelText());
}

TEST(QV_MessageValues, EveryTypeIsStoredInItsFixedTextFormat)
{
    QV_Message message;
    message.Set("text", "hello world");
    message.Set("string", QV_String("from a string"));
    message.Set("yes", true);
    message.Set("no", false);
    message.Set("int", int32_t(-42));
    message.Set("float", 1.5f);
    message.Set("negativeFloat", -0.25f);
    message.Set("color", rgb_color { 1, 2, 3, 255 });
    message.Set("point", QV_Point(3, -4));
    message.Set("vector2", QV_Vector2(0.5f, -2.0f));
    message.Set("vector3", QV_Vector3(1.0f, 2.25f, -3.0f));
    message.Set("rect", QV_Rect(-1, 2, 30, 40));

    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        { "text", "hello world" },
        { "string", "from a string" },
        { "yes", "TRUE" },
        { "no", "FALSE" },
        { "int", "-42" },
        { "float", "1.500000" },
        { "negativeFloat", "-0.250000" },
        { "color", "1 2 3 255" },
        { "point", "3 -4" },
        { "vector2", "0.500000 -2.000000" },
        { "vector3", "1.000000 2.250000 -3.000000" },
        { "rect", "-1 2 30 40" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(message, c.name), c.text) << c.name;
}

TEST(QV_MessageValues, TypedValuesReadBackAsTheyWereSet)
{
    QV_Message message;
    message.Set("int", int32_t(-2147483647 - 1));
    message.Set("float", 3.125f);
    message.Set("color", rgb_color { 10, 20, 30, 40 });
    message.Set("point", QV_Point(7, 8));
    message.Set("vector2", QV_Vector2(1.5f, 2.5f));
    message.Set("vector3", QV_Vector3(-1.0f, 0.125f, 9.0f));
    message.Set("rect", QV_Rect(1, 2, 3, 4));

    EXPECT_EQ(message.GetInt("int"), -2147483647 - 1);
    EXPECT_FLOAT_EQ(message.GetFloat("float"), 3.125f);
    rgb_color color {};
    ASSERT_TRUE(message.GetColor("color", color));
    EXPECT_EQ(color.r, 10);
    EXPECT_EQ(color.g, 20);
    EXPECT_EQ(color.b, 30);
    EXPECT_EQ(color.a, 40);
    EXPECT_EQ(message.GetPoint("point"), QV_Point(7, 8));
    QV_Vector2 vector2 = message.GetVector2("vector2");
    EXPECT_FLOAT_EQ(vector2.x, 1.5f);
    EXPECT_FLOAT_EQ(vector2.y, 2.5f);
    QV_Vector3 vector3 = message.GetVector3("vector3");
    EXPECT_FLOAT_EQ(vector3.x, -1.0f);
    EXPECT_FLOAT_EQ(vector3.y, 0.125f);
    EXPECT_FLOAT_EQ(vector3.z, 9.0f);
    EXPECT_EQ(message.GetRect("rect"), QV_Rect(1, 2, 3, 4));
}

TEST(QV_MessageValues, NumbersUseTheCLocaleWhateverTheProcessLocaleIs)
{
    // A decimal comma locale would turn "1.500000" into "1,500000" through printf.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no decimal comma locale installed";
    QV_Message message;
    message.Set("float", 1.5f);
    message.Set("written", "2.75");
    std::string text = Text(message, "float");
    float parsed = message.GetFloat("written");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "1.500000");
    EXPECT_FLOAT_EQ(parsed, 2.75f);
}

TEST(QV_MessageValues, FlagsAreTrueOnlyForTrueInAnyCaseOrOne)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        { "TRUE", true }, { "True", true }, { "true", true }, { "1", true },
        { "FALSE", false }, { "yes", false }, { "0", false }, { "", false }, { " true", false },
    };
    for (const auto& c : cases) {
        QV_Message message;
        message.Set("flag", c.text);
        bool flag = !c.expected;
        EXPECT_TRUE(message.GetBool("flag", flag)) << c.text;
        EXPECT_EQ(flag, c.expected) << c.text;
    }

    QV_Message empty;
    bool untouched = true;
    EXPECT_FALSE(empty.GetBool("flag", untouched));
    EXPECT_TRUE(untouched);
}

TEST(QV_MessageValues, AbsentNamesGiveFalseOrZero)
{
    QV_Message message;
    const char* text = "kept";
    QV_String copy("kept");
    int32_t number = 7;
    float real = 7.0f;
    rgb_color color { 1, 2, 3, 4 };
    QV_Message* nested = nullptr;

    EXPECT_FALSE(message.HasKey("x"));
    EXPECT_FALSE(message.GetString("x", text));
    EXPECT_STREQ(text, "kept");
    EXPECT_FALSE(message.GetStringCopy("x", copy));
    EXPECT_EQ(copy, "kept");
    EXPECT_FALSE(message.FindInt("x", number));
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(message.FindFloat("x", real));
    EXPECT_EQ(message.GetInt("x"), 0);
    EXPECT_EQ(message.GetFloat("x"), 0.0f);
    EXPECT_EQ(message.GetPtr("x"), nullptr);
    EXPECT_FALSE(message.GetColor("x", color));
    EXPECT_EQ(color.r, 1);
    EXPECT_EQ(message.GetPoint("x"), QV_Point(0, 0));
    EXPECT_EQ(message.GetRect("x"), QV_Rect(0, 0, 0, 0));
    EXPECT_EQ(message.GetVector3("x").z, 0.0f);
    EXPECT_FALSE(message.GetMessage("x", nested));
}

TEST(QV_MessageValues, TextThatIsNoNumberParsesAsFarAsItGoes)
{
    QV_Message message;
    message.Set("word", "abc");
    message.Set("pointHalf", "3 x");
    message.Set("rectHalf", "1 2");
    message.Set("huge", "99999999999");
    message.Set("spaced", "  12abc");

    int32_t number = 7;
    EXPECT_TRUE(message.FindInt("word", number));
    EXPECT_EQ(number, 7);
    float real = 7.0f;
    EXPECT_TRUE(message.FindFloat("word", real));
    EXPECT_EQ(real, 7.0f);
    EXPECT_EQ(message.GetInt("word"), 0);
    EXPECT_EQ(message.GetPoint("pointHalf"), QV_Point(3, 0));
    EXPECT_EQ(message.GetRect("rectHalf"), QV_Rect(1, 2, 0, 0));
    EXPECT_EQ(message.GetInt("huge"), 2147483647);
    EXPECT_EQ(message.GetInt("spaced"), 12);
}

TEST(QV_MessageValues, NumbersThatAreNotFiniteReadAsNoNumber)
{
    QV_Message message;
    for (const char* text : { "nan", "NaN", "inf", "-inf", "infinity" }) {
        message.Set("zoom", text);
        float real = 7.0f;
        EXPECT_TRUE(message.FindFloat("zoom", real)) << text;
        EXPECT_EQ(real, 7.0f) << text;
        EXPECT_EQ(message.GetFloat("zoom"), 0.0f) << text;
        message.Set("position", (std::string("1 ") + text + " 3").c_str());
        QV_Vector3 vector = message.GetVector3("position");
        EXPECT_EQ(vector.x, 1.0f) << text;
        EXPECT_EQ(vector.y, 0.0f) << text;
        EXPECT_EQ(vector.z, 0.0f) << text;
    }
}

TEST(QV_MessageValues, ColoursAreClampedAndMissingChannelsStayAsTheyWere)
{
    QV_Message message;
    message.Set("wild", "300 -5 128 255");
    message.Set("short", "10 20");
    rgb_color color { 1, 2, 3, 4 };
    ASSERT_TRUE(message.GetColor("wild", color));
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.g, 0);
    EXPECT_EQ(color.b, 128);
    EXPECT_EQ(color.a, 255);

    color = rgb_color { 1, 2, 3, 4 };
    ASSERT_TRUE(message.GetColor("short", color));
    EXPECT_EQ(color.r, 10);
    EXPECT_EQ(color.g, 20);
    EXPECT_EQ(color.b, 3);
    EXPECT_EQ(color.a, 4);
}

TEST(QV_MessageNested, ANestedRecordIsStoredAsMsgAndOwnedByTheRecord)
{
    QV_Message message;
    QV_Message* inner = new QV_Message(5);
    inner->Set("depth", int32_t(2));
    message.Set("child", inner);
    EXPECT_EQ(Text(message, "child"), "msg");

    QV_Message* found = nullptr;
    ASSERT_TRUE(message.GetMessage("child", found));
    EXPECT_EQ(found, inner);
    EXPECT_EQ(found->GetInt("depth"), 2);

    // A text set over the name keeps the nested record.
    message.Set("child", "label");
    EXPECT_EQ(Text(message, "child"), "label");
    EXPECT_TRUE(message.GetMessage("child", found));

    // A second nested record replaces (and frees) the first.
    message.Set("child", new QV_Message(6));
    ASSERT_TRUE(message.GetMessage("child", found));
    EXPECT_EQ(found->fWhat, 6);

    message.Set("plain", "text");
    EXPECT_FALSE(message.GetMessage("plain", found));
}

TEST(QV_MessageNested, NestedRecordsSurviveGrowth)
{
    QV_Message message;
    QV_Message* inner = new QV_Message;
    message.Set("child", inner);
    for (int32_t i = 0; i < 20; ++i)
        message.Set(std::to_string(i).c_str(), i);
    const QV_Message* found = nullptr;
    ASSERT_TRUE(static_cast<const QV_Message&>(message).GetMessage("child", found));
    EXPECT_EQ(found, inner);
}

TEST(QV_MessagePointers, APointerIsFoundOnlyWhenSetAsAPointer)
{
    int target = 0;
    QV_Message message;
    message.SetPtr("window", &target);
    void* pointer = nullptr;
    ASSERT_TRUE(message.FindPtr("window", pointer));
    EXPECT_EQ(pointer, &target);
    EXPECT_EQ(message.GetPtr("window"), &target);

    // Any other value set over it is no pointer any more.
    message.Set("window", "12345");
    EXPECT_FALSE(message.FindPtr("window", pointer));
    EXPECT_EQ(message.GetPtr("window"), nullptr);

    message.Set("number", int32_t(12345));
    EXPECT_FALSE(message.FindPtr("number", pointer));
    EXPECT_EQ(message.GetPtr("number"), nullptr);
}

TEST(QV_MessagePointers, ASerialStaysBesideItsPointerThroughGrowingAndDuplicatesAndNeverShowsAsText)
{
    int target = 0;
    QV_Message message;
    message.SetPtr("handler", &target, 77);
    for (int32_t i = 0; i < 40; ++i)
        message.Set(std::to_string(i).c_str(), i);
    std::unique_ptr<QV_Message> copy(message.Duplicate());
    const QV_Message* records[] = { &message, copy.get() };
    for (const QV_Message* record : records) {
        void* pointer = nullptr;
        uint64_t serial = 0;
        ASSERT_TRUE(record->FindPtr("handler", pointer, serial));
        EXPECT_EQ(pointer, &target);
        EXPECT_EQ(serial, 77u);
        EXPECT_EQ(Text(*record, "handler"), std::to_string(reinterpret_cast<uintptr_t>(&target)));
        EXPECT_EQ(record->CountNames(), 41);
    }

    void* pointer = nullptr;
    uint64_t serial = 5;
    message.SetPtr("handler", &target);
    ASSERT_TRUE(message.FindPtr("handler", pointer, serial));
    EXPECT_EQ(serial, 0u) << "a pointer set again without a serial has none";
    message.SetPtr("handler", &target, 78);
    message.Set("handler", "text");
    message.SetPtr("other", &target);
    EXPECT_FALSE(message.FindPtr("handler", pointer, serial));
}

TEST(QV_MessagePointers, TextFromAStreamOrACopyNeverBecomesAPointer)
{
    int target = 0;
    QV_Message source;
    source.SetPtr("window", &target);

    QV_Message copy;
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.HasKey("window"));
    EXPECT_EQ(copy.GetPtr("window"), nullptr);

    TextStream text("\"window\"\t\"12345\"\n\"QV_Message_end\"\t\"TRUE\"\n");
    QV_Message read;
    read.SetPtr("window", &target);
    EXPECT_TRUE(read.ReadFrom(text.Stream()));
    void* pointer = nullptr;
    EXPECT_FALSE(read.FindPtr("window", pointer));
    EXPECT_EQ(read.GetPtr("window"), nullptr);
    EXPECT_EQ(read.GetInt("window"), 12345);
}

TEST(QV_MessageTextForm, WritesQuotedPairsWithWhatAndIndentation)
{
    QV_Message message(77);
    message.Set("Locale", "EN");
    message.Set("Size", QV_Point(640, 480));
    EXPECT_EQ(Written(message, true),
              "\"what\"\"77\"\n\"Locale\"\t\"EN\"\n\"Size\"\t\"640 480\"\n\"QV_Message_end\"\t\"TRUE\"\n");
    EXPECT_EQ(Written(message, false, 2),
              "\t\t\"Locale\"\t\"EN\"\n\t\t\"Size\"\t\"640 480\"\n\t\t\"QV_Message_end\"\t\"TRUE\"\n");
    EXPECT_EQ(Written(message, true, 1).substr(0, 12), "\"what\"\t\"77\"\n");
}

TEST(QV_MessageTextForm, DoubleQuotesAreLeftOutOfTheTextButKeptInTheRecord)
{
    QV_Message message;
    message.Set("say\"it", "a\"b");
    EXPECT_EQ(Written(message, false), "\"sayit\"\t\"ab\"\n\"QV_Message_end\"\t\"TRUE\"\n");
    EXPECT_EQ(Text(message, "say\"it"), "a\"b");

    QV_Message copy;
    copy.CopyFrom(message);
    EXPECT_EQ(Text(copy, "sayit"), "ab");
    EXPECT_EQ(Text(message, "say\"it"), "a\"b");
}

TEST(QV_MessageTextForm, ReadingStopsAtTheEndTokenSoRecordsCanFollowEachOther)
{
    TextStream text("\"what\" \"12\" \"a\" \"1\" \"QV_Message_end\" \"TRUE\"\r\n"
                    "\"b\"\t\"two words\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    QV_Message first;
    EXPECT_TRUE(first.ReadFrom(text.Stream()));
    EXPECT_EQ(first.fWhat, 12);
    EXPECT_EQ(first.CountNames(), 1);
    EXPECT_EQ(first.GetInt("a"), 1);

    QV_Message second(3);
    EXPECT_TRUE(second.ReadFrom(text.Stream()));
    EXPECT_EQ(second.fWhat, 3);
    EXPECT_EQ(second.CountNames(), 1);
    EXPECT_EQ(Text(second, "b"), "two words");
}

TEST(QV_MessageTextForm, BrokenTextKeepsWhatWasReadBeforeIt)
{
    const struct {
        const char* text;
        int32_t count;
    } cases[] = {
        { "\"a\"\t\"1\"\n\"b\"\t\"2\"\n", 2 },            // ends before the end token
        { "\"a\"\t\"1\"\n\"b\"\t\"unclosed\n", 1 },       // value without its closing quote
        { "\"a\"\t\"1\"\nbare\t\"2\"\n", 1 },             // a token that is not quoted
        { "bare \"a\" \"1\" \"QV_Message_end\" \"TRUE\"", 0 },
        { "", 0 },
    };
    for (const auto& c : cases) {
        QV_Message message;
        message.Set("earlier", "hidden");
        TextStream text(c.text);
        EXPECT_FALSE(message.ReadFrom(text.Stream())) << c.text;
        EXPECT_EQ(message.CountNames(), c.count) << c.text;
        EXPECT_FALSE(message.HasKey("earlier")) << c.text;
    }
}

TEST(QV_MessageTextForm, ReadingHidesEarlierNestedRecords)
{
    QV_Message message;
    message.Set("child", new QV_Message);
    TextStream text("\"other\"\t\"x\"\n\"QV_Message_end\"\t\"TRUE\"\n");
    ASSERT_TRUE(message.ReadFrom(text.Stream()));
    QV_Message* found = nullptr;
    EXPECT_FALSE(message.GetMessage("other", found));
    EXPECT_FALSE(message.GetMessage("child", found));
    EXPECT_EQ(message.CountNames(), 1);
}

TEST(QV_MessageTextForm, ATokenLongerThan65535BytesEndsTheRecord)
{
    std::string longValue(70000, 'v');
    TextStream text("\"a\"\t\"1\"\n\"long\"\t\"" + longValue + "\"\n\"QV_Message_end\"\t\"TRUE\"\n");
    QV_Message message;
    EXPECT_FALSE(message.ReadFrom(text.Stream()));
    EXPECT_EQ(message.GetInt("a"), 1);
    EXPECT_FALSE(message.HasKey("long"));
}

TEST(QV_MessageCopy, CopiesNamesValuesAndWhatButNoNestedRecords)
{
    QV_Message source(42);
    for (int32_t i = 0; i < 40; ++i)
        source.Set(("name" + std::to_string(i)).c_str(), "a value long enough to outgrow the first buffer");
    source.Set("child", new QV_Message);

    QV_Message copy;
    copy.Set("stale", "gone");
    copy.CopyFrom(source);
    EXPECT_EQ(copy.fWhat, 42);
    EXPECT_EQ(copy.CountNames(), 41);
    EXPECT_FALSE(copy.HasKey("stale"));
    EXPECT_EQ(Text(copy, "name39"), "a value long enough to outgrow the first buffer");
    EXPECT_EQ(Text(copy, "child"), "msg");
    QV_Message* nested = nullptr;
    EXPECT_FALSE(copy.GetMessage("child", nested));
}

TEST(QV_MessageRecord, NamesReadByIndexInTheOrderFirstSetAndClearingHidesThemKeepingTheCode)
{
    QV_Message message(9);
    for (const char* name : { "b", "a", "c" })
        message.Set(name, "x");
    message.Set("a", "again");
    std::vector<std::string> names;
    for (int32_t i = 0; i < message.CountNames(); ++i)
        names.push_back(message.NameAt(i));
    EXPECT_EQ(names, (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(message.NameAt(-1), nullptr);
    EXPECT_EQ(message.NameAt(3), nullptr);

    // Past the indexed size, so the name index must be dropped too.
    for (int32_t i = 0; i < 40; ++i)
        message.Set(("n" + std::to_string(i)).c_str(), i);
    message.Set("child", new QV_Message(3));
    message.ClearNames();
    EXPECT_EQ(message.CountNames(), 0);
    EXPECT_EQ(message.fWhat, 9);
    EXPECT_EQ(message.NameAt(0), nullptr);
    for (const char* name : { "a", "n39", "child" })
        EXPECT_FALSE(message.HasKey(name)) << name;
    // Hidden values never show again, nested records included.
    message.Set("n39", "new");
    message.Set("child", "plain");
    QV_Message* nested = nullptr;
    EXPECT_FALSE(message.GetMessage("child", nested));
    EXPECT_EQ(Text(message, "n39"), "new");
    EXPECT_EQ(message.CountNames(), 2);
}

TEST(QV_MessageCopy, ADuplicateHoldsEveryValueWithItsOwnNestedRecords)
{
    QV_Message source(42);
    int32_t target = 0;
    source.Set("text", "words");
    source.SetPtr("pointer", &target);
    QV_Message* inner = new QV_Message(5);
    inner->Set("depth", int32_t(2));
    inner->Set("deeper", new QV_Message(6));
    source.Set("child", inner);
    // A text over a nested record keeps both, and so does the copy.
    source.Set("child", "label");

    std::unique_ptr<QV_Message> copy(source.Duplicate());
    EXPECT_EQ(copy->fWhat, 42);
    EXPECT_EQ(copy->CountNames(), 3);
    EXPECT_EQ(Text(*copy, "text"), "words");
    EXPECT_EQ(copy->GetPtr("pointer"), &target);
    EXPECT_EQ(Text(*copy, "child"), "label");
    QV_Message* copiedInner = nullptr;
    ASSERT_TRUE(copy->GetMessage("child", copiedInner));
    EXPECT_NE(copiedInner, inner);
    EXPECT_EQ(copiedInner->fWhat, 5);
    EXPECT_EQ(copiedInner->GetInt("depth"), 2);
    QV_Message* copiedDeeper = nullptr;
    QV_Message* deeper = nullptr;
    ASSERT_TRUE(copiedInner->GetMessage("deeper", copiedDeeper));
    ASSERT_TRUE(inner->GetMessage("deeper", deeper));
    EXPECT_NE(copiedDeeper, deeper);
    EXPECT_EQ(copiedDeeper->fWhat, 6);

    // Hidden values stay behind; freeing the source leaves the copy whole (the sanitizer
    // reports any shared record).
    source.ClearNames();
    std::unique_ptr<QV_Message> empty(source.Duplicate());
    EXPECT_EQ(empty->CountNames(), 0);
    EXPECT_EQ(empty->fWhat, 42);
    source.Set("child", new QV_Message);
    EXPECT_EQ(copiedInner->GetInt("depth"), 2);
}

TEST(QV_MessageFiles, SaveWritesCrLfLinesWithoutWhatAndLoadReadsThemBack)
{
    TempFolder folder;
    std::string path = folder.Join("Velmo Studio Dovra8.2.user.settings");
    QV_Message settings(9);
    settings.Set("Locale", "EN");
    settings.Set("UseLargeFonts", false);
    ASSERT_TRUE(settings.Save(path.c_str()));
    EXPECT_EQ(ReadFile(path), "\"Locale\"\t\"EN\"\r\n\"UseLargeFonts\"\t\"FALSE\"\r\n"
                              "\"QV_Message_end\"\t\"TRUE\"\r\n");
    EXPECT_EQ(folder.Entries().size(), 1u);

    QV_Message loaded(4);
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(loaded.fWhat, 4);
    EXPECT_EQ(Text(loaded, "Locale"), "EN");
    bool large = true;
    EXPECT_TRUE(loaded.GetBool("UseLargeFonts", large));
    EXPECT_FALSE(large);
}

// The file stream writes LF as CR LF; a value must not gain a CR with every save.
TEST(QV_MessageFiles, LineBreaksInNamesAndValuesComeBackUnchangedHoweverOftenTheyAreSaved)
{
    const struct {
        const char* name;
        const char* value;
    } pairs[] = {
        { "Note", "first line\nsecond line" }, { "Trailing", "ends with a line feed\n" }, { "Only", "\n" },
        { "Windows", "kept\r\nas it was" },  { "Lone", "a\rb" },                       { "Mixed", "\r\r\n\n\r" },
        { "Two\nlines", "name with a line feed" },
    };
    TempFolder folder;
    std::string path = folder.Join("Velmo Studio Dovra8.2.user.settings");
    QV_Message settings;
    for (const auto& pair : pairs)
        settings.Set(pair.name, pair.value);
    ASSERT_TRUE(settings.Save(path.c_str()));
    const std::string firstSave = ReadFile(path);
    EXPECT_NE(firstSave.find("\"first line\r\nsecond line\""), std::string::npos);
    for (int32_t save = 0; save < 4; ++save) {
        QV_Message loaded;
        ASSERT_TRUE(loaded.Load(path.c_str()));
        ASSERT_EQ(loaded.CountNames(), static_cast<int32_t>(std::size(pairs)));
        for (const auto& pair : pairs)
            EXPECT_EQ(Text(loaded, pair.name), pair.value) << "load " << save << " of " << pair.name;
        ASSERT_TRUE(loaded.Save(path.c_str()));
        EXPECT_EQ(ReadFile(path), firstSave) << "save " << save;
    }
}

TEST(QV_MessageFiles, FilesWithCrLfOrLfLineEndsBothRead)
{
    const struct {
        const char* content;
        const char* note;
    } files[] = {
        { "\"Locale\"\t\"DE\"\r\n\"Note\"\t\"one\r\ntwo\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n", "one\ntwo" },
        { "\"Locale\"\t\"DE\"\n\"Note\"\t\"one\ntwo\"\n\"QV_Message_end\"\t\"TRUE\"\n", "one\ntwo" },
        { "\"Locale\" \"DE\"\r\n\"Note\"\t\"one\ntwo\"\n\"QV_Message_end\"\r\n\"TRUE\"", "one\ntwo" },
    };
    for (const auto& file : files) {
        TempFolder folder;
        std::string path = folder.Join("written elsewhere.settings");
        WriteFile(path, file.content);
        QV_Message settings;
        ASSERT_TRUE(settings.Load(path.c_str())) << file.content;
        EXPECT_EQ(settings.CountNames(), 2);
        EXPECT_EQ(Text(settings, "Locale"), "DE");
        EXPECT_EQ(Text(settings, "Note"), file.note);
    }
}

// Memory streams write bytes as they are, so copies take CR LF through unchanged.
TEST(QV_MessageCopy, LineEndsTravelThroughACopyAsTheyAre)
{
    QV_Message source;
    source.Set("Windows", "a\r\nb");
    source.Set("Unix", "a\nb");
    QV_Message copy;
    copy.CopyFrom(source);
    EXPECT_EQ(Text(copy, "Windows"), "a\r\nb");
    EXPECT_EQ(Text(copy, "Unix"), "a\nb");
}

TEST(QV_MessageFiles, ANestedRecordComesBackAsTheTextMsgOnly)
{
    TempFolder folder;
    std::string path = folder.Join("nested.settings");
    QV_Message settings;
    settings.Set("child", new QV_Message);
    ASSERT_TRUE(settings.Save(path.c_str()));
    QV_Message loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(Text(loaded, "child"), "msg");
    QV_Message* nested = nullptr;
    EXPECT_FALSE(loaded.GetMessage("child", nested));
}

TEST(QV_MessageFiles, ADamagedOrMissingFileLeavesTheSettingsAsTheyWere)
{
    TempFolder folder;
    const struct {
        const char* name;
        const char* content;
    } cases[] = {
        { "truncated.settings", "\"Locale\"\t\"FR\"\r\n\"Theme\"\t\"da" },
        { "no_end.settings", "\"Locale\"\t\"FR\"\r\n" },
        { "garbage.settings", "Locale=FR\r\n" },
        { "empty.settings", "" },
    };
    for (const auto& c : cases) {
        std::string path = folder.Join(c.name);
        WriteFile(path, c.content);
        QV_Message settings;
        settings.Set("Locale", "EN");
        settings.Set("Theme", "light");
        EXPECT_FALSE(settings.Load(path.c_str())) << c.name;
        EXPECT_EQ(settings.CountNames(), 2) << c.name;
        EXPECT_EQ(Text(settings, "Locale"), "EN") << c.name;
        EXPECT_EQ(Text(settings, "Theme"), "light") << c.name;
    }

    QV_Message settings;
    settings.Set("Locale", "EN");
    EXPECT_FALSE(settings.Load(folder.Join("missing.settings").c_str()));
    EXPECT_FALSE(settings.Load(nullptr));
    EXPECT_EQ(Text(settings, "Locale"), "EN");
}

TEST(QV_MessageFiles, SavingAnEmptyRecordLeavesAnExistingFileUntouched)
{
    TempFolder folder;
    std::string path = folder.Join("app.settings");
    WriteFile(path, "\"Keep\"\t\"me\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    QV_Message empty;
    EXPECT_TRUE(empty.Save(path.c_str()));
    EXPECT_EQ(ReadFile(path), "\"Keep\"\t\"me\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    EXPECT_EQ(folder.Entries().size(), 1u);
}

TEST(QV_MessageFiles, SavingIntoAMissingFolderFailsAndCreatesNothing)
{
    TempFolder folder;
    QV_Message settings;
    settings.Set("Locale", "EN");
    EXPECT_FALSE(settings.Save(folder.Join("absent/user.settings").c_str()));
    EXPECT_TRUE(folder.Entries().empty());
}

TEST(QV_MessageFiles, SavingOverAnExistingFileReplacesItWhole)
{
    TempFolder folder;
    std::string path = folder.Join("user.settings");
    WriteFile(path, std::string(10000, 'x'));
    QV_Message settings;
    settings.Set("Locale", "DE");
    ASSERT_TRUE(settings.Save(path.c_str()));
    EXPECT_EQ(ReadFile(path), "\"Locale\"\t\"DE\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n");
    EXPECT_EQ(folder.Entries(), std::vector<std::string> { "user.settings" });
}

TEST(QV_MessageFiles, ARecordThatCannotBeReadBackIsNotSavedOverTheOldFile)
{
    // A value beyond what the reader takes would make the saved file unreadable.
    TempFolder folder;
    std::string path = folder.Join("user.settings");
    std::string old = "\"Locale\"\t\"EN\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n";
    WriteFile(path, old);
    QV_Message settings;
    settings.Set("Huge", std::string(70000, 'h').c_str());
    EXPECT_FALSE(settings.Save(path.c_str()));
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(folder.Entries().size(), 1u);
}

TEST(QV_MessageFiles, ASaveCutShortByAFullDiskLeavesTheOldFileAndNoTemporary)
{
    TempFolder folder;
    std::string path = folder.Join("Velmo Studio Dovra8.2.user.settings");
    std::string old = "\"Locale\"\t\"FR\"\r\n\"QV_Message_end\"\t\"TRUE\"\r\n";
    WriteFile(path, old);
    QV_Message settings;
    settings.Set("Locale", "DE");
    settings.Set("RecentFiles", std::string(5000, 'r').c_str());
    bool saved = true;
    {
        test::FileSizeLimit limit(1000);
        if (!limit.Active())
            GTEST_SKIP() << "no file size limit";
        saved = settings.Save(path.c_str());
    }
    ClearRecordedAlerts();
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(folder.Entries(), std::vector<std::string> { "Velmo Studio Dovra8.2.user.settings" });

    // With room again the same record saves whole.
    ASSERT_TRUE(settings.Save(path.c_str()));
    QV_Message loaded;
    ASSERT_TRUE(loaded.Load(path.c_str()));
    EXPECT_EQ(Text(loaded, "Locale"), "DE");
    EXPECT_EQ(Text(loaded, "RecentFiles").size(), 5000u);
}
