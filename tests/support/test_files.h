// Helpers shared by the test programs: private temporary folders, whole-file reads and writes,
// and environment variables set for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test {

// A fresh folder under the test temporary folder, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const char* prefix = "velmo")
    {
        std::string pattern = ::testing::TempDir() + prefix + "_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        const char* made = mkdtemp(name.data());
        fPath = made ? made : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return fPath; }
    std::string Join(const std::string& name) const { return fPath + "/" + name; }
    // The names in the folder, in no particular order.
    std::vector<std::string> Entries() const { return EntriesOf(fPath); }
    static std::vector<std::string> EntriesOf(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::string fPath;
};

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets (or, with null, removes) an environment variable and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : fName(name)
    {
        const char* old = std::getenv(name);
        fHadValue = old != nullptr;
        if (old)
            fOldValue = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (fHadValue)
            setenv(fName.c_str(), fOldValue.c_str(), 1);
        else
            unsetenv(fName.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string fName;
    std::string fOldValue;
    bool fHadValue;
};

} // namespace test
