// An empty folder of the test's own under the test output.
#pragma once

#include <string>
#include <vector>

#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_path.h"
#include "platform/system/platform_file.h"

namespace charwizard_test {

// Files an earlier run left in it are removed.
inline std::string FreshFolder(const char* name)
{
    const std::string folder = std::string(VELMO_TEST_OUTPUT_DIR) + "/charwizard_" + name;
    QV_Path(VELMO_TEST_OUTPUT_DIR).CreateFolder();
    QV_Path(folder.c_str()).CreateFolder();
    std::vector<std::string> left;
    DirectoryIterator listing(folder.c_str());
    while (const char* entry = listing.Next())
        left.push_back(folder + "/" + entry);
    for (const std::string& file : left)
        Platform::RemoveFile(file.c_str());
    return folder;
}

} // namespace charwizard_test
