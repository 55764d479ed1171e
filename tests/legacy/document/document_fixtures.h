// Shared by the older-document tests: the hand-written scenes of each format and their converted
// texts, and conversions from text, from files and through the document reader.
#pragma once

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "legacy/document/legacydocument.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/support/test_files.h"

#include <string>

namespace test {

const char* const kLegacyHead = "application/x-vnd.qv_kavodoc\n";
const int32_t kSceneVersions[] = {8, 9, 10};

inline std::string LegacyDataPath(const std::string& name)
{
    return std::string(VELMO_TEST_DATA) + "/legacy/" + name;
}

inline std::string SceneName(int32_t version)
{
    return "scene_v" + std::to_string(version) + ".kavo";
}

// The current text a record writes.
inline std::string WrittenDocument(LegacyDocument& record)
{
    return WrittenText([&record](QV_IoStream& stream) { WriteLegacyDocumentAsCurrent(record, stream); });
}

// Reads the text into the record from the memory stream.
inline void ReadRecord(LegacyDocument& record, QV_MemStream& stream, const std::string& text)
{
    FillStream(stream, text, 32);
    ReadLegacyDocumentStream(stream, record);
}

// Reads the text as a legacy document from memory; on success out holds the converted text.
inline bool ConvertText(const std::string& text, std::string& out)
{
    LegacyDocument record;
    QV_MemStream stream;
    ReadRecord(record, stream, text);
    if (record.fFailed)
        return false;
    out = WrittenDocument(record);
    return true;
}

// The same from a file, which is how the document reader's converter reads it.
inline bool ConvertFile(const std::string& path, std::string& out)
{
    std::unique_ptr<LegacyDocument> record = ReadLegacyDocument(path.c_str());
    if (record->fFailed)
        return false;
    out = WrittenDocument(*record);
    FreeLegacyDocument(std::move(record));
    return true;
}

// A scene with its switch data file, copied into the folder.
inline std::string CopyScene(const TempFolder& folder, int32_t version)
{
    const std::string path = folder.Join(SceneName(version));
    WriteFile(path, ReadFile(LegacyDataPath(SceneName(version))));
    WriteFile(folder.Join("lips.dat"), ReadFile(LegacyDataPath("lips.dat")));
    return path;
}

// The converted text with the scene's folder in its paths named FOLDER, as the expected files
// hold it.
inline std::string WithFolderNamed(std::string text, const std::string& folder)
{
    for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
        text.replace(at, folder.size(), "FOLDER");
    return text;
}

} // namespace test
