// ScriptManager: the tool scripts in the order, groups, colours and keys of the tool list
// "_tool_list.txt", then the tools the list leaves out, and the beginner and shown lists.
#include "scripting/kavo/scriptmanager.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_colorvector.h"
#include "framework/gui/interfacecolors.h"
#include "platform/system/platform_file.h"
#include "scripting/kavo/kavoscript.h"

namespace {

// The word reader's own limit is 65534 characters.
constexpr int32_t kWordBufferSize = 65535;

rgb_color Multiplied(const rgb_color& color, float factor)
{
    return (QV_ColorVector(color) * factor).AsColorStruct();
}

int32_t ClampChannel(int32_t value)
{
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}

// Four integers r g b a, each clamped; the interface's widget fill when they cannot be read.
// Either way brightened by a tenth.
rgb_color ReadListColor(QV_IoStream& stream)
{
    int32_t values[4];
    bool read = true;
    for (int32_t& value : values)
        read = read && stream.ReadInt(value);
    rgb_color color = InterfaceColor(IC_WIDGET_FILL);
    if (read) {
        color.r = static_cast<uint8_t>(ClampChannel(values[0]));
        color.g = static_cast<uint8_t>(ClampChannel(values[1]));
        color.b = static_cast<uint8_t>(ClampChannel(values[2]));
        color.a = static_cast<uint8_t>(ClampChannel(values[3]));
    }
    return Multiplied(color, 1.1f);
}

// A word with exactly two double quotes names a localised label between them; any other word
// is the label itself.
QV_String GroupLabel(const char* word)
{
    const char* first = std::strchr(word, '"');
    const char* last = std::strrchr(word, '"');
    if (!first || first == last || std::strchr(first + 1, '"') != last)
        return QV_String(word);
    const QV_String literal = QV_String(word).Mid(static_cast<int32_t>(first - word) + 1, static_cast<int32_t>(last - word));
    return QV_String(Localize(literal.Buffer()));
}

bool SameIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    return *a == *b;
}

} // namespace

QV_String ResolveToolFileName(const char* toolFolder, const char* name)
{
    if (!toolFolder || !name)
        return QV_String();
    // The list may write the name with a leading separator, as the folder and name were once
    // joined by hand; anything deeper is no entry of the tool folder.
    while (*name == '/' || *name == '\\')
        ++name;
    if (!*name || std::strpbrk(name, "/\\"))
        return QV_String();
    QV_String wanted(name);
    wanted.Append(".lua");
    QV_String found;
    DirectoryIterator listing(toolFolder);
    while (const char* entry = listing.Next()) {
        if (std::strcmp(entry, wanted.Buffer()) == 0)
            return wanted;
        // The listing's order is the file system's: the smallest spelling wins, so the choice
        // does not change from one machine to the next.
        if (SameIgnoringCase(entry, wanted.Buffer()) && (found.IsEmpty() || std::strcmp(entry, found.Buffer()) < 0))
            found.Set(entry);
    }
    return found;
}

void ScriptManager::AppendTool(ToolScript* tool, const QV_String& groupLabel, const rgb_color& color)
{
    tool->fGroupLabel = groupLabel;
    tool->fColor = color;
    fToolScripts.Add(tool);
}

bool ScriptManager::AppendListedTool(const char* toolFolder, const char* name, const char* keyWord, bool button,
                                     const QV_String& groupLabel, const rgb_color& color)
{
    const QV_String fileName = ResolveToolFileName(toolFolder, name);
    if (fileName.IsEmpty())
        return false;
    ToolScript* tool = LoadToolScript(QV_Path::Joined(toolFolder, fileName.Buffer()).Buffer());
    if (!tool)
        return false;
    if (std::strlen(keyWord) == 1)
        tool->fShortcutKey = std::tolower(static_cast<unsigned char>(keyWord[0]));
    tool->fButton = button;
    AppendTool(tool, groupLabel, button ? Multiplied(color, 0.7f) : color);
    return true;
}

// One keyword at a time until the file ends or a keyword lacks the words it needs.
void ScriptManager::ReadToolList(QV_IoStream& stream, const char* toolFolder)
{
    std::vector<char> word(kWordBufferSize);
    std::vector<char> name(kWordBufferSize);
    QV_String groupLabel;
    rgb_color color = InterfaceColor(IC_WIDGET_FILL);
    while (stream.ReadWord(kWordBufferSize, word.data())) {
        QV_String keyword(word.data());
        keyword.ToLower();
        if (keyword == "tool" || keyword == "button") {
            if (!stream.ReadWord(kWordBufferSize, name.data()) || !stream.ReadWord(kWordBufferSize, word.data()))
                return;
            AppendListedTool(toolFolder, name.data(), word.data(), keyword == "button", groupLabel, color);
        } else if (keyword == "spacer") {
            ToolScript* spacer = new ToolScript(this);
            spacer->fSpacer = true;
            AppendTool(spacer, groupLabel, color);
        } else if (keyword == "group") {
            if (!stream.ReadWord(kWordBufferSize, word.data()))
                return;
            groupLabel = GroupLabel(word.data());
        } else if (keyword == "color") {
            color = ReadListColor(stream);
        }
    }
}

void ScriptManager::LoadToolScripts()
{
    const QV_String folder = ScriptsSubfolder("tool");
    const QV_String listPath = QV_Path::Joined(folder.Buffer(), "_tool_list.txt");
    // Only a regular file: a pipe would hold the start-up for good.
    if (Platform::IsReadableRegularFile(listPath.Buffer())) {
        QV_FileStream stream;
        if (stream.Open(listPath.Buffer(), true) == 0)
            ReadToolList(stream, folder.Buffer());
    }

    // Listed names were resolved to the folder's own spellings, so the exact comparison finds
    // every listed file whatever case the list wrote it in.
    const QV_String otherGroup("Other");
    const rgb_color fill = InterfaceColor(IC_WIDGET_FILL);
    DirectoryIterator listing(folder.Buffer());
    while (const char* name = listing.Next()) {
        if (!IsScriptFileName(name))
            continue;
        const QV_String path = QV_Path::Joined(folder.Buffer(), name);
        bool listed = false;
        for (int32_t i = 0; i < fToolScripts.CountItems() && !listed; ++i)
            listed = static_cast<ToolScript*>(fToolScripts.ItemAt(i))->fPath == path;
        if (listed)
            continue;
        if (ToolScript* tool = LoadToolScript(path.Buffer()))
            AppendTool(tool, otherGroup, fill);
    }
    RebuildToolLists();
}

void ScriptManager::RebuildToolLists()
{
    fBeginnerTools.fCount = 0;
    fShownTools.fCount = 0;
    for (int32_t i = 0; i < fToolScripts.CountItems(); ++i) {
        ToolScript* tool = static_cast<ToolScript*>(fToolScripts.ItemAt(i));
        // A spacer has no table: IsBeginnerScript answers false without calling anything.
        if (tool->IsBeginnerScript())
            fBeginnerTools.Add(tool);
        fShownTools.Add(tool);
    }
}
