// Registers the document type with the desktop, the way the registry keys do elsewhere.
#include "app/application/documentfiletype.h"

#include <cstdio>
#include <vector>

#include "framework/core/application/qv_app.h"
#include "platform/system/platform_file.h"
#include "platform/system/platform_process.h"
#include "platform/system/platform_program.h"

namespace {

// The package declares this type and the desktop entry claims it, so both must use the same text.
const char kMimeType[] = "application/x-vnd.qv_kavodoc";
// The first line of every document.
const char kDocumentHeader[] = "application/x-vnd.qv_kavodoc";
// The package and the desktop entry refer to the icon by this name, and the picture is stored
// under it with ".png" added. All three must agree for the icon to be found.
const char kIconName[] = "application-x-vnd.qv_kavodoc";
// The update programs take a moment; a hung one must not hold the start-up.
const int kUpdateWaitMs = 10000;

// Creates each missing level from the top down: "/a/b" gives "/a", then "/a/b". The search starts
// at index 1 so that the leading slash does not yield an empty name. Failures are not reported
// here; they show when the file below the folder cannot be created.
void MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (!Platform::FolderExists(level.c_str()))
            Platform::CreateFolder(level.c_str());
        if (slash == std::string::npos)
            break;
    }
}

// True when the file now holds bytes and did not before.
bool WriteIfChanged(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    std::string old;
    // A file that cannot be read counts as different and is written anew.
    if (Platform::ReadWholeFile(path.c_str(), old) && old == bytes)
        return false;
    MakeFolders(folder);
    // The bytes go to a neighbouring file first, so a failed or short write never damages the file
    // already in place.
    const std::string temporary = path + ".new";
    std::FILE* file = Platform::CreateFreshFile(temporary.c_str(), "wb");
    if (!file)
        return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first in the condition so that the file is closed even after a short write.
    // Its result matters too, since buffered bytes may fail to reach the disk only at that point.
    written = std::fclose(file) == 0 && written;
    if (!written || !Platform::ReplaceFile(temporary.c_str(), path.c_str())) {
        Platform::RemoveFile(temporary.c_str());
        return false;
    }
    return true;
}

void RunUpdate(const char* program, const std::string& folder)
{
    Platform::ChildProgram* child = Platform::StartProgram({ program, folder });
    if (!child)
        return;
    int exitCode = 0;
    // The exit code is not looked at: registration goes on whether the update succeeded, failed or
    // ran out of time.
    Platform::WaitForProgram(child, kUpdateWaitMs, &exitCode);
    Platform::ReleaseProgram(child);
}

std::string MimePackage()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    xml += std::string("  <mime-type type=\"") + kMimeType + "\">\n";
    xml += "    <comment>Velmo Studio document</comment>\n";
    xml += std::string("    <icon name=\"") + kIconName + "\"/>\n";
    xml += "    <glob pattern=\"*.velm\"/>\n";
    xml += "    <glob pattern=\"*.kavo\"/>\n";
    xml += "    <magic priority=\"50\">\n";
    // Matching the first bytes lets the desktop recognise a document whose name has neither
    // extension.
    xml += std::string("      <match type=\"string\" offset=\"0\" value=\"") + kDocumentHeader + "\"/>\n";
    xml += "    </magic>\n";
    xml += "  </mime-type>\n";
    xml += "</mime-info>\n";
    return xml;
}

std::string DesktopEntry(const DocumentFileTypeNames& names, const std::string& programPath)
{
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n";
    entry += std::string("Name=") + names.productName + "\n";
    entry += "Exec=" + DesktopExecLine(programPath) + "\n";
    // MimeType is a list in the desktop entry format, hence the closing semicolon.
    entry += std::string("MimeType=") + kMimeType + ";\n";
    entry += std::string("Icon=") + kIconName + "\n";
    entry += "Terminal=false\n";
    // Keeps the entry out of the application menus while it still serves to open documents.
    entry += "NoDisplay=true\n";
    return entry;
}

void Register(const DocumentFileTypeNames& names)
{
    // Without a data folder there is nowhere to register, so nothing is written.
    const std::string dataFolder = Platform::UserDesktopDataFolder();
    if (dataFolder.empty())
        return;
    QV_Path icon = QV_App::ResourcesFolder();
    icon.AppendComponent("document_icon.png");
    WriteDocumentFileType(names, Platform::ProgramFilePath(), icon.Buffer(), dataFolder);
}

} // namespace

std::string DesktopExecLine(const std::string& programPath)
{
    // Inside the quotes '"', '`', '$' and '\' take a backslash; then the value's own escapes
    // double every backslash, and '%' is doubled so no field code is read into the path.
    std::string quoted = "\"";
    // The first pass escapes for the quoted argument, the second for the value as a whole, and
    // their order matters. The path /a$b becomes "/a\$b" and then "/a\\$b", while a single
    // backslash in the path ends up as four.
    for (char c : programPath) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\r')
            value += "\\r";
        else if (c == '\t')
            value += "\\t";
        else
            value += c;
    }
    // The field code is added after the second pass, which would otherwise double its percent
    // sign.
    return value + " %f";
}

void WriteDocumentFileType(const DocumentFileTypeNames& names, const std::string& programPath,
                           const std::string& iconPath, const std::string& dataFolder)
{
    const std::string mimeFolder = dataFolder + "/mime";
    // The package does not depend on names, so both editions share this one file, and starting one
    // after the other does not rewrite it.
    if (WriteIfChanged(mimeFolder + "/packages", "velmo-studio.xml", MimePackage()))
        RunUpdate("update-mime-database", mimeFolder);

    const std::string applications = dataFolder + "/applications";
    // The entry contains the program's path, so a program that has moved rewrites it at its next
    // start.
    if (!programPath.empty() &&
        WriteIfChanged(applications, std::string(names.documentClass) + ".desktop", DesktopEntry(names, programPath)))
        RunUpdate("update-desktop-database", applications);

    std::string icon;
    // An empty picture file is treated like a missing one, so an icon stored earlier is kept. No
    // update program is run for the icon.
    if (!iconPath.empty() && Platform::ReadWholeFile(iconPath.c_str(), icon) && !icon.empty())
        WriteIfChanged(dataFolder + "/icons/hicolor/48x48/mimetypes", std::string(kIconName) + ".png", icon);
}

void RegisterDocumentFileType()
{
    Register({ "Velmo Studio", "VelmoStudio.Document" });
}

void RegisterCreatorDocumentFileType()
{
    Register({ "Velmo Creator", "VelmoCreator.Document" });
}
