// Tests of QV_String: capacity growth, substrings, searching and in-place editing.
#include "framework/core/text/qv_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Copies a QV_String into a std::string by its Length rather than up to the first zero byte, so a
// wrong length shows in every comparison that uses it. The tests build strings, edit or cut them,
// and compare the copies. Those on capacity also pin the buffer size, which counts the terminator:
// a default string starts at 32, one built from text fits it exactly, and growth adds no spare
// room.
std::string Text(const QV_String& s)
{
    return std::string(s.Buffer(), static_cast<size_t>(s.Length()));
}

// --- Capacity ---

TEST(QV_StringCapacity, StartsAt32AndGrowsOnlyToWhatIsAsked)
{
    QV_String s;
    EXPECT_EQ(s.Capacity(), 32);
    EXPECT_EQ(Text(s), "");

    s.Set(std::string(40, 'x').c_str());
    // 40 characters and the terminator make 41. The capacity is not rounded up or doubled.
    EXPECT_EQ(s.Capacity(), 41);
    EXPECT_EQ(s.Length(), 40);

    // A shorter text keeps the larger buffer; Set does not shrink it.
    s.Set("abc");
    EXPECT_EQ(s.Capacity(), 41);
    EXPECT_EQ(Text(s), "abc");

    // Null acts as the empty text, and Buffer still gives a readable, terminated string.
    s.Set(nullptr);
    EXPECT_EQ(s.Capacity(), 41);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_STREQ(s.Buffer(), "");
}

TEST(QV_StringCapacity, SetReallocatesOnlyWhenTheTextReachesTheCapacity)
{
    QV_String s;
    // 31 characters and the terminator just fill the initial 32 bytes. One more character needs
    // 33.
    s.Set(std::string(31, 'x').c_str());
    EXPECT_EQ(s.Capacity(), 32);
    s.Set(std::string(32, 'y').c_str());
    EXPECT_EQ(s.Capacity(), 33);
    EXPECT_EQ(Text(s), std::string(32, 'y'));
}

TEST(QV_StringCapacity, ConstructionFitsTheText)
{
    QV_String fromText("hello");
    // The starting size of 32 does not apply here: five characters and the terminator give 6. Only
    // null falls back to 32.
    EXPECT_EQ(fromText.Capacity(), 6);

    QV_String fromNull(nullptr);
    EXPECT_EQ(fromNull.Capacity(), 32);
    EXPECT_EQ(Text(fromNull), "");

    QV_String big(std::string(40, 'x').c_str());
    big.Set("abc");
    QV_String copy(big);
    // The source holds 3 characters in a buffer of 41. The copy is sized by the text, not by that
    // buffer.
    EXPECT_EQ(copy.Capacity(), 4);
    EXPECT_EQ(Text(copy), "abc");
}

TEST(QV_StringCapacity, AssignmentKeepsALargeEnoughBuffer)
{
    QV_String target(std::string(20, 'x').c_str());
    target = QV_String("short");
    // The 21 bytes from the 20 characters are kept for "short". The 21 characters assigned next
    // need 22 and force a new buffer.
    EXPECT_EQ(target.Capacity(), 21);
    EXPECT_EQ(Text(target), "short");

    target = QV_String(std::string(21, 'y').c_str());
    EXPECT_EQ(target.Capacity(), 22);
    EXPECT_EQ(Text(target), std::string(21, 'y'));
}

TEST(QV_StringCapacity, ReserveKeepsTheText)
{
    QV_String s("abc");
    // Reserve counts characters without the terminator. 2 is less than the string already has room
    // for and changes nothing, while 4 gives a capacity of 5.
    s.Reserve(2);
    EXPECT_EQ(s.Capacity(), 4);
    s.Reserve(4);
    EXPECT_EQ(s.Capacity(), 5);
    EXPECT_EQ(Text(s), "abc");
}

TEST(QV_StringCapacity, AppendingGrowsToTheNewLength)
{
    QV_String s("abc");
    s.Append("de");
    // 3 + 2 characters and the terminator. With no spare room left, the next append has to grow
    // the buffer again.
    EXPECT_EQ(s.Capacity(), 6);
    EXPECT_EQ(Text(s), "abcde");

    QV_String empty;
    empty.AppendChar('x');
    EXPECT_EQ(empty.Capacity(), 32);
}

TEST(QV_StringCapacity, SetWideGrowsOneByteAtATime)
{
    QV_String s;
    std::u16string wide(40, u'w');
    s.SetWide(wide.c_str());
    // The end size is the same 41 that Set gives for 40 characters.
    EXPECT_EQ(s.Capacity(), 41);
    EXPECT_EQ(Text(s), std::string(40, 'w'));

    QV_String small("abc");
    small.SetWide(u"wxyz");
    EXPECT_EQ(small.Capacity(), 5);
    EXPECT_EQ(Text(small), "wxyz");
}

// --- Setting ---

TEST(QV_StringSet, SetWideKeepsTheLowByteOfEachUnit)
{
    QV_String s("old text");
    s.SetWide(u"\u0141\u00E9A");
    // The units 0141, 00E9 and 0041 leave 41, E9 and 41. The literal is split because the A would
    // otherwise be read as a further hex digit.
    EXPECT_EQ(Text(s), "\x41\xE9" "A");

    s.SetWide(nullptr);
    EXPECT_EQ(Text(s), "");
}

TEST(QV_StringSet, SetIntAndAppendIntFormatDecimal)
{
    QV_String s;
    s.SetInt(-42);
    EXPECT_EQ(Text(s), "-42");
    // INT_MIN has no positive counterpart in an int, so formatting by negating the value first
    // would fail here.
    s.SetInt(INT_MIN);
    EXPECT_EQ(Text(s), "-2147483648");
    s.Set("n=");
    s.AppendInt(INT_MAX);
    EXPECT_EQ(Text(s), "n=2147483647");
}

TEST(QV_StringSet, SetAndAppendAcceptPartsOfTheStringItself)
{
    QV_String s("abcdef");
    // The source lies inside the buffer being written, so the overlapping bytes must survive the
    // move to the front.
    s.Set(s.Buffer() + 2);
    EXPECT_EQ(Text(s), "cdef");

    QV_String fitted("xyz");
    // The buffer holds exactly 4 bytes and 7 are needed. The source must still be readable while
    // its own buffer is being replaced.
    fitted.Append(fitted);
    EXPECT_EQ(Text(fitted), "xyzxyz");
    // Offset 4 of "xyzxyz" is the tail "yz", again read from the buffer that grows.
    fitted.Append(fitted.Buffer() + 4);
    EXPECT_EQ(Text(fitted), "xyzxyzyz");

    QV_String self("same");
    const QV_String& alias = self;
    // Assigning a string to itself must not clear or free the buffer before the text is copied.
    self = alias;
    EXPECT_EQ(Text(self), "same");
}

// --- Editing in place ---

TEST(QV_StringEdit, InsertCharClampsTheIndex)
{
    struct Case {
        int32_t index;
        const char* expected;
    };
    // Indexes below 0 insert at the front, and those beyond the length append.
    const Case cases[] = {
        { -3, "*abc" }, { 0, "*abc" }, { 1, "a*bc" }, { 3, "abc*" }, { 13, "abc*" },
    };
    for (const Case& c : cases) {
        QV_String s("abc");
        s.InsertChar(c.index, '*');
        EXPECT_EQ(Text(s), c.expected) << "index " << c.index;
    }
}

TEST(QV_StringEdit, DeleteCharAndRemoveCharDropBytes)
{
    QV_String s("abcd");
    s.DeleteChar(0);
    EXPECT_EQ(Text(s), "bcd");
    s.DeleteChar(2);
    EXPECT_EQ(Text(s), "bc");

    // The two neighbouring slashes check that removing one does not skip the byte that moves into
    // its place.
    QV_String path("a/b//c/");
    path.RemoveChar('/');
    EXPECT_EQ(Text(path), "abc");
}

TEST(QV_StringEdit, CaseChangesTouchOnlyAsciiLetters)
{
    // The bytes above 127 are é and É in UTF-8. A case change that treated them as Latin-1 letters
    // would damage them.
    QV_String s("aZ9_\xC3\xA9\xC3\x89");
    s.ToUpper();
    EXPECT_EQ(Text(s), "AZ9_\xC3\xA9\xC3\x89");
    s.ToLower();
    EXPECT_EQ(Text(s), "az9_\xC3\xA9\xC3\x89");
}

TEST(QV_StringEdit, TrimRemovesAsciiWhiteSpaceOnly)
{
    struct Case {
        const char* text;
        const char* left;
        const char* right;
    };
    const Case cases[] = {
        { "  x y  ", "x y  ", "  x y" },
        { " \t\n\v\f\r", "", "" },
        { "", "", "" },
        { "x", "x", "x" },
        // Bytes of 128 and above (here NBSP and NEL in Latin-1, and the end of é) stay.
        { "\xA0x\xC3\xA9", "\xA0x\xC3\xA9", "\xA0x\xC3\xA9" },
        { "x\x85 ", "x\x85 ", "x\x85" },
        { " \xC2\xA0 ", "\xC2\xA0 ", " \xC2\xA0" },
    };
    for (const Case& c : cases) {
        // Trimming edits in place, so each side starts from its own copy.
        QV_String left(c.text);
        left.TrimLeft();
        EXPECT_EQ(Text(left), c.left);
        QV_String right(c.text);
        right.TrimRight();
        EXPECT_EQ(Text(right), c.right);
        // Text reads by Length and would miss a terminator left in the old place. This check makes
        // sure both moved together.
        EXPECT_EQ(static_cast<int32_t>(std::strlen(right.Buffer())), right.Length());
    }
}

// --- Substrings ---

TEST(QV_StringSubstring, LeftAndRightClampTheirCount)
{
    QV_String s("abcde");
    struct Case {
        int32_t n;
        const char* left;
        const char* right;
    };
    // Counts below zero give the empty text, and counts beyond the length give the whole string.
    const Case cases[] = {
        { -2, "", "" }, { 0, "", "" }, { 1, "a", "e" }, { 4, "abcd", "bcde" },
        { 5, "abcde", "abcde" }, { 10, "abcde", "abcde" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(s.Left(c.n)), c.left) << "n " << c.n;
        EXPECT_EQ(Text(s.Right(c.n)), c.right) << "n " << c.n;
    }
    // Left and Right return new strings and leave the source alone.
    EXPECT_EQ(Text(s), "abcde");
}

TEST(QV_StringSubstring, MidTakesBytesFromStartUpToEnd)
{
    QV_String s("abcde");
    // The end is exclusive, so bytes 1 and 2 are taken. An end beyond the length, as in Mid(0,
    // 99), stops at the last byte.
    EXPECT_EQ(Text(s.Mid(1, 3)), "bc");
    EXPECT_EQ(Text(s.Mid(2, 2)), "");
    EXPECT_EQ(Text(s.Mid(0, 5)), "abcde");
    EXPECT_EQ(Text(s.Mid(0, 99)), "abcde");
    EXPECT_EQ(Text(s.Mid(4, 5)), "e");
}

TEST(QV_StringSubstring, BeforeAndAfterASeparator)
{
    struct Case {
        const char* text;
        const char* beforeFirst;
        const char* beforeLast;
        const char* afterFirst;
        const char* afterLast;
    };
    // Without a separator all four calls give the empty text. BeforeFirst gives the same for
    // "=first", so its result alone does not tell whether the separator was there.
    const Case cases[] = {
        { "key=value=more", "key", "key=value", "value=more", "more" },
        { "no separator", "", "", "", "" },
        { "=first", "", "", "first", "first" },
        { "last=", "last", "last", "", "" },
        { "", "", "", "", "" },
    };
    for (const Case& c : cases) {
        QV_String s(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(s.BeforeFirst('=')), c.beforeFirst);
        EXPECT_EQ(Text(s.BeforeLast('=')), c.beforeLast);
        EXPECT_EQ(Text(s.AfterFirst('=')), c.afterFirst);
        EXPECT_EQ(Text(s.AfterLast('=')), c.afterLast);
    }
}

TEST(QV_StringSubstring, FieldCountsSeparators)
{
    struct Case {
        const char* text;
        int n;
        const char* expected;
    };
    // Fields count from 0 and may be empty: "/A/B" has nothing before its first slash, so A is
    // field 1. A number past the last field also gives the empty text.
    const Case cases[] = {
        { "/A/B", 0, "" },  { "/A/B", 1, "A" }, { "/A/B", 2, "B" }, { "/A/B", 3, "" },
        { "abc", 0, "abc" }, { "abc", 1, "" },
        { "a//b", 1, "" },  { "a//b", 2, "b" },
        { "a/b/", 2, "" },  { "a/b/", 3, "" },
        { "", 0, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(QV_String(c.text).Field(c.n, '/')), c.expected) << c.text << " field " << c.n;
}

// --- Searching and comparing ---

TEST(QV_StringSearch, FindFirstAndFindLast)
{
    QV_String s("a.b.c");
    EXPECT_EQ(s.FindFirst('.'), 1);
    EXPECT_EQ(s.FindLast('.'), 3);
    EXPECT_EQ(s.FindFirst('x'), -1);
    EXPECT_EQ(s.FindLast('x'), -1);
    EXPECT_EQ(QV_String().FindFirst('.'), -1);
}

TEST(QV_StringSearch, ContainsTriesEveryStartPosition)
{
    struct Case {
        const char* text;
        const char* needle;
        bool contained;
    };
    // In "aab" the needle "ab" fails at the first position after one matching byte, so the search
    // must begin again at the second.
    const Case cases[] = {
        { "", "", true },       { "abc", "", true },    { "abc", "abc", true },
        { "abc", "a", true },   { "abc", "c", true },   { "abc", "bc", true },
        { "abc", "abcd", false }, { "abc", "cb", false }, { "", "a", false },
        { "aab", "ab", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QV_String(c.text).Contains(c.needle), c.contained) << c.text << " / " << c.needle;
}

TEST(QV_StringCompare, EqualityIsByteForByte)
{
    QV_String s("Name");
    EXPECT_TRUE(s == "Name");
    EXPECT_TRUE(s == QV_String("Name"));
    EXPECT_TRUE(s != "name");
    EXPECT_TRUE(s != QV_String("Names"));
    // One text is the start of the other, so comparing only the shorter length would wrongly call
    // them equal.
    EXPECT_TRUE(QV_String("Nam") != s);
    EXPECT_TRUE(QV_String() == "");
}

TEST(QV_StringCompare, PlusJoinsWithoutChangingTheOperands)
{
    QV_String left("folder/");
    QV_String right("file.txt");
    EXPECT_EQ(Text(left + right), "folder/file.txt");
    EXPECT_EQ(Text(left + "x"), "folder/x");
    // Null adds nothing. The cast picks the overload for C strings.
    EXPECT_EQ(Text(left + static_cast<const char*>(nullptr)), "folder/");
    EXPECT_EQ(Text(left), "folder/");
    EXPECT_EQ(Text(right), "file.txt");
}

} // namespace
