// Reads back an SWF file through python3-yaswfp (tests/support/swf_dump.py): every decoded
// field as "path" -> "value", with helpers to find tags by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace test {

// Debian's own interpreter: the one python3-yaswfp is installed for.
constexpr const char* kSystemPython = "/usr/bin/python3";

inline bool SystemPythonPresent()
{
    return access(kSystemPython, X_OK) == 0;
}

class SwfDump {
public:
    // Parses path; Ok() is false with the script's output in Error() when that failed.
    explicit SwfDump(const std::string& path)
    {
        std::string script = std::string(VELMO_TEST_DATA) + "/../support/swf_dump.py";
        std::string command = std::string(kSystemPython) + " '" + script + "' '" + path + "' 2>&1";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) {
            fError = "cannot start " + command;
            return;
        }
        std::string text;
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, count);
        fOk = pclose(pipe) == 0;
        if (!fOk) {
            fError = text;
            return;
        }
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            size_t equals = line.find('=');
            if (equals != std::string::npos)
                fFields[line.substr(0, equals)] = line.substr(equals + 1);
            start = end + 1;
        }
    }

    bool Ok() const { return fOk; }
    const std::string& Error() const { return fError; }
    bool Has(const std::string& key) const { return fFields.count(key) != 0; }
    std::string Get(const std::string& key) const
    {
        auto found = fFields.find(key);
        return found == fFields.end() ? std::string("<missing " + key + ">") : found->second;
    }
    long Int(const std::string& key) const
    {
        auto found = fFields.find(key);
        if (found == fFields.end()) {
            ADD_FAILURE() << "missing field " << key;
            return -999999;
        }
        return std::stol(found->second);
    }
    int Count(const std::string& list) const { return Has(list + ".count") ? static_cast<int>(Int(list + ".count")) : 0; }

    // The prefixes ("tags[3]") of the tags of one name in a tag list ("tags" or a sprite's
    // "tags[5].ControlTags"), in file order.
    std::vector<std::string> Tags(const std::string& name, const std::string& list = "tags") const
    {
        std::vector<std::string> found;
        for (int i = 0; i < Count(list); i++) {
            std::string prefix = list + "[" + std::to_string(i) + "]";
            if (Get(prefix + ".name") == name)
                found.push_back(prefix);
        }
        return found;
    }
    // The tag names of a list in order.
    std::vector<std::string> Names(const std::string& list = "tags") const
    {
        std::vector<std::string> names;
        for (int i = 0; i < Count(list); i++)
            names.push_back(Get(list + "[" + std::to_string(i) + "].name"));
        return names;
    }
    // True when every tag was decoded without running past or short of its length.
    bool AllTagsDecoded() const
    {
        for (const auto& field : fFields) {
            if (field.first.size() > 5 && field.first.compare(field.first.size() - 5, 5, ".kind") == 0
                && field.second == "FailingObject")
                return false;
        }
        return true;
    }

private:
    bool fOk = false;
    std::string fError;
    std::map<std::string, std::string> fFields;
};

} // namespace test

// Skips the test when the system has no Python; yaswfp itself must be there.
#define SKIP_WITHOUT_PYTHON()                                                                                     \
    do {                                                                                                          \
        if (!test::SystemPythonPresent())                                                                         \
            GTEST_SKIP() << "no " << test::kSystemPython;                                                          \
    } while (0)
