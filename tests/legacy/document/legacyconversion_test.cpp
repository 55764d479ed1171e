// Whole older documents: the scenes of each format converted to their reviewed texts, opened
// through the document reader, their files left untouched, on several threads, and corrupted.
#include "legacy/document/legacydocument.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/audio/audiolayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "tests/legacy/document/document_fixtures.h"
#include "tests/support/text_corruptions.h"

namespace {

// Takes older scenes through conversion and checks what comes out. The fixture's tests work on
// files in a temporary folder, either converting them directly or opening them through KavoDoc
// with the converter installed. They compare the text, layers, camera and error message, and check
// that the source files stay as they were. A second, parameterised suite feeds altered scenes to
// the older reading from memory and hands each one that reads to the current reader.
const char* const kCouldNotOpen = "This appears to be an older Velmo Studio file, but it couldn't be opened.";

class LegacyConversion : public ::testing::Test {
protected:
    void SetUp() override { InstallLegacyConverter(); }

    // Opens the file as the program does; the stream's failure text lands in fError.
    bool Open(const std::string& path)
    {
        // Each call starts a new document, so the layers and error state of the file opened before
        // cannot carry over. Layer pointers taken from the previous document are invalid from here
        // on.
        fDoc = std::make_unique<KavoDoc>();
        QV_FileStream stream;
        // EXPECT is needed here because the ASSERT macros return without a value and so do not
        // compile in a function that returns bool.
        EXPECT_EQ(stream.Open(path.c_str(), true), 0);
        const bool read = fDoc->ReadDocument(stream);
        // Copied out because the stream, and the text it holds, end with this function.
        fError = stream.ErrorText().Buffer();
        return read;
    }

    test::TempFolder fFolder {"velmo_legacyconv"};
    std::unique_ptr<KavoDoc> fDoc;
    std::string fError;
};

std::string CurrentText(KavoDoc& doc)
{
    return test::WrittenText([&doc](QV_IoStream& stream) { doc.WriteDocument(stream, nullptr); });
}

// The bytes and the modification time of a file.
struct FileState {
    std::string bytes;
    int64_t modified = 0;

    explicit FileState(const std::string& path) : bytes(test::ReadFile(path))
    {
        // With an error code the call does not throw for a file it cannot stat.
        std::error_code missing;
        modified = static_cast<int64_t>(std::filesystem::last_write_time(path, missing).time_since_epoch().count());
    }
    // The time is compared as well as the bytes, so that a file rewritten with the same content
    // would still count as changed.
    bool operator==(const FileState& other) const { return bytes == other.bytes && modified == other.modified; }
};

TEST_F(LegacyConversion, EachSceneConvertsToItsReviewedText)
{
    for (int32_t version : test::kSceneVersions) {
        SCOPED_TRACE(version);
        const std::string path = test::CopyScene(fFolder, version);
        std::string converted;
        ASSERT_TRUE(test::ConvertFile(path, converted));
        const std::string expected = test::ReadFile(test::LegacyDataPath("scene_v" + std::to_string(version) + ".expected"));
        // The temporary folder's path is replaced by a fixed word, since the expected files cannot
        // know it.
        const std::string actual = test::WithFolderNamed(converted, fFolder.Path());
        if (actual != expected)
            test::WriteFile(::testing::TempDir() + "scene_v" + std::to_string(version) + ".actual", actual);
        EXPECT_EQ(actual, expected) << "written to " << ::testing::TempDir();
    }
}

TEST_F(LegacyConversion, ASceneOpensWithItsLayersRangeCameraAndSoundtrackAndSavesUnchanged)
{
    for (int32_t version : test::kSceneVersions) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(Open(test::CopyScene(fFolder, version))) << fError;
        EXPECT_EQ(fDoc->fFileVersion, 11);
        EXPECT_EQ(fDoc->Width(), 640);
        EXPECT_EQ(fDoc->StartFrame(), 1);
        EXPECT_EQ(fDoc->EndFrame(), 48) << "the latest key is the camera's, or the bone's at 36";
        // The soundtrack comes first, as the layer that plays it.
        const std::vector<std::string> names = {"a.wav", "Square", "Stroke", "Masked", "Skeleton",
                                                "Mouth", "Backdrop", "Snow",  "Odd"};
        // The count must match before the loop and the checks below index the layers, hence
        // ASSERT.
        ASSERT_EQ(fDoc->CountLayers(), static_cast<int32_t>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(std::string(fDoc->Layer(static_cast<int32_t>(i))->name.Buffer()), names[i]);
        EXPECT_EQ(fDoc->Layer(1)->LayerType(), LT_VECTOR);
        EXPECT_EQ(fDoc->Layer(3)->LayerType(), LT_GROUP);
        EXPECT_EQ(static_cast<GroupLayer*>(fDoc->Layer(3))->CountLayers(), 2);
        EXPECT_EQ(fDoc->Layer(4)->LayerType(), LT_BONE);
        EXPECT_EQ(fDoc->Layer(5)->LayerType(), LT_SWITCH);
        EXPECT_EQ(fDoc->Layer(6)->LayerType(), LT_IMAGE);
        EXPECT_EQ(fDoc->Layer(7)->LayerType(), LT_PARTICLE);
        EXPECT_EQ(fDoc->Layer(8)->LayerType(), LT_VECTOR) << "a plain layer opens as an empty vector layer";
        EXPECT_TRUE(fDoc->Layer(2)->visible) << "the selected layer is made visible";
        const auto* sound = dynamic_cast<AudioLayer*>(fDoc->Layer(0));
        ASSERT_NE(sound, nullptr);
        // Only the path is checked: CopyScene copies the scene and lips.dat but no a.wav.
        EXPECT_EQ(std::string(sound->AudioFile().Buffer()), fFolder.Join("a.wav"));

        const QV_Vector3 camera = fDoc->fCameraTrack.GetValue(0);
        if (version == 9) {
            EXPECT_FLOAT_EQ(camera.x, 0.5f) << "a camera position is kept";
            EXPECT_FLOAT_EQ(camera.z, 2.0f);
        } else {
            EXPECT_FLOAT_EQ(camera.x, version == 8 ? 0.0f : -0.5f);
            EXPECT_FLOAT_EQ(camera.z, 1.7321f);
        }

        // Two saves are compared with each other, not with the converted text: the document is
        // written, read into a second one and written again, and nothing may be lost or altered on
        // the way.
        const std::string saved = CurrentText(*fDoc);
        KavoDoc again;
        QV_MemStream stream;
        test::FillStream(stream, saved, 32);
        ASSERT_TRUE(again.ReadDocument(stream)) << stream.ErrorText().Buffer();
        EXPECT_EQ(CurrentText(again), saved);
    }
}

TEST_F(LegacyConversion, AnOlderDocumentInMemoryIsReadDirectly)
{
    KavoDoc doc;
    QV_MemStream stream;
    // ReadLegacyDocument works from a path, and this text has none, so the document must take it
    // directly even with the converter installed.
    test::FillStream(stream, std::string(test::kLegacyHead) + "version 9\ndimensions 100 50\n", 32);
    ASSERT_TRUE(doc.ReadDocument(stream)) << stream.ErrorText().Buffer();
    EXPECT_EQ(doc.fFileVersion, 9) << "a converted document would read as format 11";
    EXPECT_EQ(doc.Width(), 100);
}

TEST_F(LegacyConversion, AFailingFileLeavesAFailedDocumentWithTheOlderFileMessageAndNoLayers)
{
    const std::string path = fFolder.Join("broken.kavo");
    // The first text fails in its second layer, after one layer has ended properly, so the empty
    // layer list expected below covers finished layers too. The others fail on a word in place of
    // a number and on a second version line.
    for (const char* text : {"version 10\nlayer 1\nname \"a\"\nend_layer\nlayer 1\nname \"b\"\ndepth 1 0  0 1 x\n",
                             "version 10\nlayer 1\nend_layer\nfps fast\n", "version 10\nversion 12\n"}) {
        test::WriteFile(path, test::kLegacyHead + std::string(text));
        EXPECT_FALSE(Open(path)) << text;
        EXPECT_TRUE(fDoc->fReadError);
        EXPECT_EQ(fError, kCouldNotOpen);
        EXPECT_EQ(fDoc->CountLayers(), 0);
    }
}

TEST_F(LegacyConversion, ConversionsOnTwoThreadsGiveTheTextsOfOneAfterTheOther)
{
    std::vector<std::string> paths;
    std::vector<std::string> serial;
    for (int32_t version : test::kSceneVersions) {
        paths.push_back(test::CopyScene(fFolder, version));
        std::string text;
        ASSERT_TRUE(test::ConvertFile(paths.back(), text));
        // The reference texts are made before any thread starts, one conversion at a time.
        serial.push_back(text);
    }
    // Each thread writes to its own vector, sized beforehand, and the paths are only read, so the
    // test itself needs no lock.
    std::vector<std::string> first(paths.size());
    std::vector<std::string> second(paths.size());
    auto convertAll = [&paths](std::vector<std::string>& out) {
        // Repeating the work makes it likelier that the two threads are converting at the same
        // moment.
        for (int32_t round = 0; round < 4; ++round) {
            for (size_t i = 0; i < paths.size(); ++i)
                test::ConvertFile(paths[i], out[i]);
        }
    };
    // std::thread copies its arguments; std::ref makes it fill this vector rather than a copy.
    std::thread one(convertAll, std::ref(first));
    std::thread two(convertAll, std::ref(second));
    // Both threads must have ended before their results are read.
    one.join();
    two.join();
    EXPECT_EQ(first, serial);
    EXPECT_EQ(second, serial);
}

TEST_F(LegacyConversion, TheFileAndItsSwitchDataAreOnlyRead)
{
    const std::string path = test::CopyScene(fFolder, 10);
    const std::string data = fFolder.Join("lips.dat");
    // Both states are taken after the copying, which sets the modification times, and before the
    // first open.
    const FileState scene(path);
    const FileState lips(data);
    ASSERT_TRUE(Open(path)) << fError;
    EXPECT_TRUE(FileState(path) == scene);
    EXPECT_TRUE(FileState(data) == lips);

    // A failure late in the file, after the switch layer has read its data file.
    test::WriteFile(path, scene.bytes + "layer 1\ndepth 1 0  0 1 x\n");
    // Taken anew, because the line above changed both the bytes and the time of the scene.
    const FileState broken(path);
    EXPECT_FALSE(Open(path));
    EXPECT_EQ(fDoc->CountLayers(), 0);
    EXPECT_TRUE(FileState(path) == broken);
    EXPECT_TRUE(FileState(data) == lips);

    // A folder or a pipe under the document's name is never opened as one.
    const std::string pipe = fFolder.Join("pipe.kavo");
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a reader
    // that tried it would hang.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_TRUE(ReadLegacyDocument(pipe.c_str())->fFailed);
}

// Every corruption of a scene, and every version number in its version line, reads cleanly or
// fails in the older reading; what reads, the current reader must take whole.
class LegacyConversionCorruptions : public ::testing::TestWithParam<int32_t> {};

TEST_P(LegacyConversionCorruptions, EndInACleanFailureOrADocumentTheCurrentReaderTakes)
{
    const int32_t version = GetParam();
    const std::string scene = test::ReadFile(test::LegacyDataPath(test::SceneName(version)));
    // Without the scene's text there is no version line to find, and the replace below would
    // throw.
    ASSERT_FALSE(scene.empty());
    std::vector<test::Corruption> corruptions =
        test::Corruptions(scene, 1580 + static_cast<uint32_t>(version), 1500, 150, 250);
    const std::string versionLine = "version " + std::to_string(version) + "\n";
    // The range includes the scene's own number, so the unaltered scene is among the inputs: for
    // version 9, number 9 puts back the same line.
    for (int32_t number = 0; number <= 40; ++number) {
        std::string text = scene;
        text.replace(text.find(versionLine), versionLine.size(), "version " + std::to_string(number) + "\n");
        corruptions.push_back({"version " + std::to_string(number), text, 32});
    }
    // Inputs the fuzzer found are kept beside its seeds.
    const std::filesystem::path kept = std::filesystem::path(VELMO_TEST_DATA) / ".." / ".." / "fuzz" / "regressions" /
                                       "fuzz_legacy_document";
    // These inputs do not depend on the parameter, so they run once, with version 10. A missing
    // folder just adds none.
    if (version == 10 && std::filesystem::is_directory(kept)) {
        for (const auto& entry : std::filesystem::directory_iterator(kept))
            corruptions.push_back({entry.path().filename().string(), test::ReadFile(entry.path().string()), 32});
    }
    for (const test::Corruption& corruption : corruptions) {
        // A new record and stream for each input keep one failure from affecting the next.
        LegacyDocument record;
        QV_MemStream stream;
        test::ReadRecord(record, stream, corruption.text);
        ASSERT_TRUE(stream.ErrorText().IsEmpty()) << corruption.what << ": the older reading stores no text";
        // Failing is an accepted end for a corrupted text; only a record that read is written and
        // checked further.
        if (record.fFailed)
            continue;
        const std::string converted = test::WrittenDocument(record);
        KavoDoc doc;
        QV_MemStream current;
        test::FillStream(current, converted, 32);
        ASSERT_TRUE(doc.ReadDocument(current)) << corruption.what << ": " << current.ErrorText().Buffer() << "\n"
                                                << test::Printable(corruption.text) << "\nconverted:\n"
                                                << converted;
    }
}

// Makes one test for each scene version, so a failure in one format does not stop the others.
INSTANTIATE_TEST_SUITE_P(OfEachScene, LegacyConversionCorruptions, ::testing::ValuesIn(test::kSceneVersions));

} // namespace
