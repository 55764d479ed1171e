// WriteScriptApiReference: a line-by-line reader of the structure file's blocks that writes each
// class's functions, variables and arguments as they come.
#include "app/help/scriptapireference.h"

#include <cstring>
#include <initializer_list>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"

namespace {

// The longest piece of a line asked for at a time; the buffer in WriteScriptApiReference has one
// more byte, for the terminating zero.
constexpr int32_t kLineLength = 1024;

// The block whose attribute lines are being read. Only an opening line changes it: a closing brace
// has no blank, so Attribute drops it and the state stays until the next opening line.
enum BlockState { BLOCK_NONE, BLOCK_CLASS, BLOCK_FUNCTION, BLOCK_VARIABLE, BLOCK_ARGUMENT, BLOCK_IGNORED };

// Names become file names: only letters, digits and '_' may, so no name leads out of the folder.
bool IsPlainName(const QV_String& name)
{
    // An empty name is refused too, so a "btype" line that comes before its class's "lname" opens
    // no page.
    if (name.IsEmpty())
        return false;
    for (const char* c = name.Buffer(); *c; ++c) {
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        // Bytes of a multi-byte UTF-8 character fail here as well. "K_Point2" passes, while "../x"
        // stops at its first dot.
        if (!letter && !(*c >= '0' && *c <= '9') && *c != '_')
            return false;
    }
    return true;
}

// Names and types from the file are text in the page, never markup.
QV_String Escaped(const QV_String& text)
{
    QV_String escaped;
    for (const char* c = text.Buffer(); *c; ++c) {
        // The text is copied in one pass into a new string, so the ampersand that an entity brings
        // in is not escaped again. Other bytes, UTF-8 sequences included, go through unchanged,
        // which suits the charset the page declares.
        switch (*c) {
        case '<': escaped.Append("&lt;"); break;
        case '>': escaped.Append("&gt;"); break;
        case '&': escaped.Append("&amp;"); break;
        case '"': escaped.Append("&quot;"); break;
        case '\'': escaped.Append("&#39;"); break;
        default: escaped.AppendChar(*c); break;
        }
    }
    return escaped;
}

// The types scripts see: text for C strings and the project's script types by what they are.
QV_String ShownType(const QV_String& type)
{
    // The comparison is exact: a spelling such as "const char *", with a blank before the star, is
    // shown as it stands.
    if (type == "const char*" || type == "ScriptText")
        return QV_String("string");
    if (type == "ScriptInt" || type == "ScriptByte")
        return QV_String("int");
    return type;
}

void Put(QV_IoStream& stream, const char* text)
{
    stream.WriteString(text);
}

void Put(QV_IoStream& stream, const QV_String& text)
{
    stream.WriteString(text.Buffer());
}

// Turns the structure file into pages without holding a class in memory. Line switches the block
// state or passes the line to Attribute, which collects values and writes an entry as soon as its
// name arrives. The order within a block therefore matters: "type" before the name, and a class's
// "lname" before its "btype", which opens the page. Members and arguments go to whichever page is
// open at that moment.
class ReferenceWriter {
public:
    explicit ReferenceWriter(const QV_Path& folder) : fFolder(folder) {}

    void Line(const char* line);
    void Finish() { ClosePage(); }

private:
    void ClosePage();
    void OpenPage();
    void Attribute(const char* line);
    void WriteFunction();
    void WriteVariable();
    void WriteArgument();

    QV_Path fFolder;
    BlockState fState = BLOCK_NONE;
    QV_String fClassName;
    QV_String fParentName;
    QV_String fFunctionName;
    QV_String fReturnType;
    QV_String fVariableName;
    QV_String fVariableType;
    QV_String fArgumentName;
    QV_String fArgumentType;
    // Blocks seen since the last "Class{"; zero means the section heading is still to be written.
    int32_t fFunctions = 0;
    int32_t fVariables = 0;
    QV_FileStream fPage;
};

void ReferenceWriter::ClosePage()
{
    // Called at each "Class{" and again by Finish, so there may be no page open: before the first
    // class, or after one that got none.
    if (!fPage.IsOpen())
        return;
    EndClassPage(fPage);
    fPage.Close();
}

void ReferenceWriter::OpenPage()
{
    // "K_Mesh" goes to "k_mesh.html". BeginClassPage builds the parent link by the same lower-case
    // rule, and the two must stay alike for the links to work.
    QV_String fileName(fClassName);
    fileName.Append(".html");
    fileName.ToLower();
    QV_Path path = fFolder;
    path.AppendComponent(fileName.Buffer());
    if (fPage.Open(path.Buffer(), false) != 0)
        return;
    BeginClassPage(fPage, fClassName.Buffer(), fParentName.IsEmpty() ? nullptr : fParentName.Buffer());
}

void ReferenceWriter::Line(const char* line)
{
    // Opening lines must match in full, which is why the caller trims them. "Class {" with a blank
    // would go to Attribute and be dropped there for want of a quoted value.
    if (std::strcmp(line, "Class{") == 0) {
        ClosePage();
        fClassName = "";
        fParentName = "";
        fFunctions = 0;
        fVariables = 0;
        fState = BLOCK_CLASS;
    } else if (std::strcmp(line, "Function{") == 0) {
        if (fFunctions == 0 && !fPage.HasWriteError())
            Put(fPage, "\n<h2>Member Functions</h2>\n");
        ++fFunctions;
        fFunctionName = "";
        // The preset stands when the block has no "type" line, and WriteFunction then reports no
        // return value. It also keeps the previous function's type from carrying over.
        fReturnType = "void";
        fState = BLOCK_FUNCTION;
    } else if (std::strcmp(line, "Variable{") == 0) {
        if (fVariables == 0 && !fPage.HasWriteError())
            Put(fPage, "\n<h2>Member Variables</h2>\n");
        ++fVariables;
        fVariableName = "";
        fVariableType = "void";
        fState = BLOCK_VARIABLE;
    } else if (std::strcmp(line, "Declaration{") == 0) {
        fArgumentName = "";
        fArgumentType = "void";
        fState = BLOCK_ARGUMENT;
    } else if (std::strcmp(line, "Define{") == 0) {
        // Without a state of its own, the "type" and "name" lines of a define would be taken for
        // those of the block before it.
        fState = BLOCK_IGNORED;
    } else {
        Attribute(line);
    }
}

void ReferenceWriter::Attribute(const char* line)
{
    // The key is what stands before the first blank, the value what stands between the quotes:
    // "name 'count'" gives "name" and "count".
    const char* blank = std::strchr(line, ' ');
    if (!blank)
        return;
    const QV_String key = QV_String(line).Left(static_cast<int32_t>(blank - line));
    const QV_String value = QuotedValue(line);
    // "btype" may be empty because a class without a parent still needs its page, and this line is
    // what opens it.
    if (value.IsEmpty() && key != "btype")
        return;
    // The type is only stored here; the entry is written when the name comes, so a type that
    // follows the name no longer shows.
    if (key == "type") {
        if (fState == BLOCK_FUNCTION)
            fReturnType = ShownType(value);
        else if (fState == BLOCK_VARIABLE)
            fVariableType = ShownType(value);
        else if (fState == BLOCK_ARGUMENT)
            fArgumentType = ShownType(value);
    } else if (key == "name") {
        // Variables and arguments are named by "name", classes and functions by "lname"; a "name"
        // line in a class or function block has no effect.
        if (fState == BLOCK_VARIABLE) {
            fVariableName = value;
            WriteVariable();
        } else if (fState == BLOCK_ARGUMENT) {
            fArgumentName = value;
            WriteArgument();
        }
    } else if (key == "lname") {
        if (fState == BLOCK_CLASS) {
            // Kept as it is read; the check on its characters waits until the page is to be
            // opened.
            fClassName = value;
        } else if (fState == BLOCK_FUNCTION && fFunctionName.IsEmpty()) {
            // Setting the name also closes the block to further "lname" lines, so a function is
            // written at most once. "new" and "delete" are remembered in the same way but get no
            // entry.
            fFunctionName = value;
            if (value != "new" && value != "delete")
                WriteFunction();
        }
    } else if (key == "btype" && fState == BLOCK_CLASS) {
        fParentName = value;
        // A class whose name could leave the folder or break the page gets no page.
        if (!fPage.IsOpen() && IsPlainName(fClassName))
            OpenPage();
    }
}

void ReferenceWriter::WriteFunction()
{
    // The entry is complete in itself, so the arguments that follow simply line up below it as
    // their blocks are read. The text after three stars is a placeholder for a description to be
    // written by hand.
    Put(fPage, "\n\n\n\n\n<hr>\n<span class=function>");
    Put(fPage, Escaped(fReturnType));
    Put(fPage, " ");
    Put(fPage, Escaped(fFunctionName));
    Put(fPage, "()</span>\n\n<p class=indented>\n***function description\n</p>\n\n");
    // Compares the type as ShownType left it; only plain "void" counts as no value, so "void*" is
    // described like other types.
    if (fReturnType == "void") {
        Put(fPage, "<span class=argument>Return value: none</span>\n");
    } else {
        Put(fPage, "<span class=argument>Return value (");
        Put(fPage, Escaped(fReturnType));
        Put(fPage, "): ***description</span>\n");
    }
}

void ReferenceWriter::WriteVariable()
{
    Put(fPage, "\n\n\n\n\n<hr>\n<span class=variable>");
    Put(fPage, Escaped(fVariableName));
    Put(fPage, " (");
    Put(fPage, Escaped(fVariableType));
    Put(fPage, ")</span>\n\n<p class=indented>\n***variable description\n</p>\n");
}

void ReferenceWriter::WriteArgument()
{
    Put(fPage, "<span class=argument>");
    Put(fPage, Escaped(fArgumentName));
    Put(fPage, " (");
    Put(fPage, Escaped(fArgumentType));
    Put(fPage, "): ***argument description</span>\n");
}

} // namespace

QV_String QuotedValue(const char* line)
{
    const char* first = line ? std::strchr(line, '\'') : nullptr;
    const char* last = line ? std::strrchr(line, '\'') : nullptr;
    // Covers a lone quote, where both pointers are equal, and an empty pair, where they are one
    // apart. A line without quotes, or a null line, leaves both pointers null and stops at the
    // first test.
    if (!first || last <= first + 1)
        return QV_String();
    // For "name 'ab'" the quotes are at 5 and 8, so Mid gets 6 and 8. Quotes between the outer two
    // stay in the value.
    return QV_String(line).Mid(static_cast<int32_t>(first - line) + 1, static_cast<int32_t>(last - line));
}

void BeginClassPage(QV_IoStream& stream, const char* className, const char* parentName)
{
    if (stream.HasWriteError())
        return;
    const QV_String name = Escaped(QV_String(className ? className : ""));
    Put(stream, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>\n\n<head>\n");
    Put(stream, "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n");
    Put(stream, "\t<title>Kavo Scripting</title>\n");
    Put(stream, "\t<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">\n");
    Put(stream, "</head>\n\n<body>\n\n<div id=masthead>\n<h1>Class: ");
    Put(stream, name);
    Put(stream, "</h1>\n");
    if (parentName && *parentName) {
        // The link is lowered first and escaped only when written, so the href names the file
        // OpenPage makes for the parent, in the same folder.
        QV_String link(parentName);
        link.ToLower();
        link.Append(".html");
        Put(stream, "<span class=subtitle>Parent class: <a href=\"");
        Put(stream, Escaped(link));
        Put(stream, "\">");
        Put(stream, Escaped(QV_String(parentName)));
        Put(stream, "</a></span>\n");
    }
    Put(stream, "</div>\n\n<p class=indented>\nThe ");
    Put(stream, name);
    Put(stream, " class...***\n</p>\n\n");
}

void EndClassPage(QV_IoStream& stream)
{
    for (const char* piece : { "\n", "</body>\n", "\n", "</html>\n" }) {
        if (stream.HasWriteError())
            return;
        Put(stream, piece);
    }
}

void WriteScriptApiReference(const char* structurePath)
{
    QV_FileStream file;
    if (!structurePath || file.Open(structurePath, true) != 0)
        return;
    QV_Path folder(QV_Path(structurePath).Folder());
    // A bare file name has no folder part; the pages then go to the current folder, where the
    // structure file was found.
    if (folder.IsEmpty())
        folder = ".";
    ReferenceWriter writer(folder);
    char line[kLineLength + 1];
    while (file.ReadLine(kLineLength, line)) {
        QV_String trimmed(line);
        // Indentation has to go before Line sees the text: it compares whole lines, and a leading
        // blank would give Attribute an empty key.
        trimmed.TrimLeft();
        trimmed.TrimRight();
        writer.Line(trimmed.Buffer());
    }
    // The last class has no "Class{" after it to close its page.
    writer.Finish();
}
