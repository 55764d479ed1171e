// The library page's files as the repository holds them, and the calls its scripts make of the
// library service, read from the scripts' text.
#pragma once

#include "tests/support/test_files.h"

#include "framework/core/application/qv_app.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace test {

inline std::string ResourcesSource()
{
    return std::string(VELMO_SOURCE_DIR) + "/Resources";
}

inline std::string PageFolder()
{
    return ResourcesSource() + "/LHVGUI";
}

// While it lives, the program's resources folder is the repository's, so that a service made
// then has its picture folder and page folder there.
struct ProgramFolderAtSource {
    ProgramFolderAtSource() { QV_App::OverrideProgramFolder(VELMO_SOURCE_DIR); }
    ~ProgramFolderAtSource() { QV_App::OverrideProgramFolder(""); }
    ProgramFolderAtSource(const ProgramFolderAtSource&) = delete;
    ProgramFolderAtSource& operator=(const ProgramFolderAtSource&) = delete;
};

inline std::string LibraryPictureFolder()
{
    return ResourcesSource() + "/Library RSRC";
}

// The names of the page's files, sorted; only those ending in extension when one is given.
inline std::vector<std::string> PageFiles(const std::string& extension = "")
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PageFolder())) {
        std::string name = entry.path().filename().string();
        if (extension.empty() || (name.size() > extension.size()
                                  && name.compare(name.size() - extension.size(), extension.size(), extension) == 0))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string PageText(const std::string& name)
{
    return ReadFile(PageFolder() + "/" + name);
}

// A call of the service in a script: the op and the names of the variables sent with it.
struct PageOpCall {
    std::string file;
    std::string op;
    std::vector<std::string> vars;
};

// Every call the scripts make goes through sendOp("op", { name: value, ... }) with a literal op
// and plain values; any other use of sendOp (but its definition) is returned in *unreadable.
inline std::vector<PageOpCall> PageOpCalls(std::vector<std::string>* unreadable)
{
    static const std::regex call("^sendOp\\(\\s*\"([A-Za-z]+)\"\\s*(?:,\\s*\\{([^{}]*)\\})?\\s*\\)");
    static const std::regex entry("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*:[^:]*$");
    std::vector<PageOpCall> calls;
    for (const std::string& file : PageFiles(".js")) {
        const std::string text = PageText(file);
        for (std::size_t at = text.find("sendOp("); at != std::string::npos; at = text.find("sendOp(", at + 1)) {
            if (text.compare(at >= 9 ? at - 9 : 0, 9, "function ") == 0)
                continue;
            std::smatch match;
            const std::string rest = text.substr(at, 400);
            if (!std::regex_search(rest, match, call)) {
                unreadable->push_back(file + ": " + rest.substr(0, 60));
                continue;
            }
            PageOpCall found{ file, match[1].str(), {} };
            std::string body = match[2].str();
            std::size_t start = 0;
            while (start <= body.size()) {
                std::size_t comma = body.find(',', start);
                std::string piece = body.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                std::smatch name;
                if (std::regex_match(piece, name, entry))
                    found.vars.push_back(name[1].str());
                else if (piece.find_first_not_of(" \t\r\n") != std::string::npos)
                    unreadable->push_back(file + ": " + found.op + " {" + piece + "}");
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
            calls.push_back(found);
        }
    }
    return calls;
}

} // namespace test
