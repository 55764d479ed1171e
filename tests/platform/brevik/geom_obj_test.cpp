// GEOM_ReadObjFile: the cube plain and gzip-compressed, a table of small OBJ texts, and hostile
// files that must read cleanly.
#include "platform/brevik/bfile.h"
#include "platform/brevik/geom.h"

#include "tests/platform/brevik/geom_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/text_corruptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Opens with msUseCompression for plain and gzip files alike, so one path serves both. The reader
// leaves the file open for its caller, which is why it is deleted here. Null means that either the
// file or the geometry could not be had.
test::GeomPtr ReadObjPath(const std::string& path)
{
    BFile* file = BFile::OpenFile(path.c_str(), BFile::msRead, BFile::msUseCompression);
    if (!file)
        return nullptr;
    test::GeomPtr geom(GEOM_ReadObjFile(file, nullptr));
    delete file;
    return geom;
}

// Writes the text (gzip-compressed when asked) and reads it back.
test::GeomPtr ReadObj(const std::string& text, bool compressed = false)
{
    test::TempFolder folder;
    const std::string path = folder.Join(compressed ? "model.obj.gz" : "model.obj");
    if (compressed) {
        BFile* file = BFile::OpenFile(path.c_str(), BFile::msWrite, BFile::msUseCompression);
        if (!file)
            return nullptr;
        file->Write(text.data(), text.size());
        // The writer has to be gone before ReadObjPath opens the same path, so that the whole
        // compressed stream is on disk.
        delete file;
    } else {
        test::WriteFile(path, text);
    }
    return ReadObjPath(path);
}

// What one reading must hold: vertices, polygons and the first polygon's corners.
void ExpectCube(const GEOM& geom, float low)
{
    // A failed ASSERT leaves only this function, which must return void for that. These two counts
    // guard the element and vertex accesses below.
    ASSERT_EQ(geom.numVerts, 8);
    ASSERT_EQ(geom.numElements, 6);
    EXPECT_EQ(geom.numIndices, 24);
    for (int p = 0; p < 6; ++p) {
        EXPECT_EQ(ELEM_Kind(geom.Element(p)), ELEM_FACE);
        EXPECT_EQ(ELEM_Count(geom.Element(p)), 4);
        EXPECT_EQ(ELEM_Material(geom.Element(p)), 0);
    }
    // The cube names no material, so its faces all use entry 0 of a table holding the single name
    // "Default".
    ASSERT_EQ(geom.numMaterials, 1);
    EXPECT_STREQ(geom.materials[0].name, "Default");
    // low is the smallest x of the cube: -1 for the generated text, 0 for the stored model files.
    EXPECT_EQ(geom.verts[0].x, low);
    EXPECT_EQ(geom.texCoords, nullptr);
    EXPECT_EQ(geom.normalIndices, nullptr);
    EXPECT_EQ(geom.groupBits, 0);
}

// Three vertices that most cases below start from, so their faces can name 1, 2 and 3 and read
// back as 0, 1 and 2.
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";

// GroupNames(2) gives "g part0 part1" and a line end, putting the faces that follow into all the
// named groups at once.
std::string GroupNames(int count)
{
    std::string line = "g";
    for (int i = 0; i < count; ++i)
        line += " part" + std::to_string(i);
    return line + "\n";
}

// Whatever was read, it can be trusted: every corner names a vertex, the texture pairs and the
// normal indices name what exists, and the operations run over it.
::testing::AssertionResult GeomIsSound(GEOM& geom)
{
    // These checks only read, and they come before GEOM_VerifyAndFix, which would otherwise drop
    // or repair the very damage they look for.
    for (int p = 0; p < geom.numElements; ++p) {
        const ELEMENT* e = geom.Element(p);
        if (ELEM_Count(e) < 1 || ELEM_FirstIndex(e) + ELEM_Count(e) > geom.numIndices
            || ELEM_Material(e) >= geom.numMaterials)
            return ::testing::AssertionFailure() << "polygon " << p;
    }
    for (int k = 0; k < geom.numIndices; ++k) {
        if (geom.indices[k] < 0 || geom.indices[k] >= geom.numVerts)
            return ::testing::AssertionFailure() << "corner " << k << " names " << geom.indices[k];
        // -1 is allowed here and marks a corner without a normal. A vertex index has no such value
        // and must name a vertex.
        if (geom.normalIndices && (geom.normalIndices[k] < -1 || geom.normalIndices[k] >= geom.numNormals))
            return ::testing::AssertionFailure() << "corner " << k << " normal " << geom.normalIndices[k];
    }
    if (GEOM_VerifyAndFix(&geom) != 0)
        return ::testing::AssertionFailure() << "verify failed";
    // The extra slot keeps data() from being null when there are no polygons, since
    // GEOM_CalcPolyNormals refuses a null output.
    std::vector<VERTEX> normals(static_cast<std::size_t>(geom.numElements) + 1);
    GEOM_CalcPolyNormals(&geom, normals.data());
    // From here on the geometry is changed: vertices may merge and materials may go. Callers must
    // make their own exact checks beforehand.
    GEOM_Weld(&geom, nullptr, nullptr, nullptr);
    GEOM_PurgeUnusedMaterials(&geom);
    GEOM_Free(GEOM_Copy(&geom, 0));
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(GeomObj, TheCubeReadsPlainAndGzipCompressed)
{
    for (bool compressed : {false, true}) {
        test::GeomPtr geom = ReadObj(test::CubeObj(), compressed);
        ASSERT_TRUE(geom) << compressed;
        ExpectCube(*geom, -1);
        // The text counts vertices from 1 and the record from 0, so the last quad is written as 2
        // 4 8 6 and comes back as 1, 3, 7, 5.
        EXPECT_EQ(test::Corners(*geom, 5), (std::vector<int32_t>{1, 3, 7, 5}));
    }
    const std::string models = std::string(VELMO_TEST_DATA) + "/models/";
    for (const char* name : {"cube.obj", "cube.obj.gz"}) {
        test::GeomPtr geom = ReadObjPath(models + name);
        ASSERT_TRUE(geom) << name;
        ExpectCube(*geom, 0);
    }
}

TEST(GeomObj, NullFilesAndFilesWithoutVerticesGiveNoGeometry)
{
    EXPECT_EQ(GEOM_ReadObjFile(nullptr, nullptr), nullptr);
    // The second text has a face but no vertex, which is not enough for a geometry. The third is
    // given its length because a string built from the pointer alone would end at the first zero
    // byte.
    for (const std::string& text : {std::string(), std::string("# nothing\nf 1 2 3\n"), std::string("\0\1\2", 3)})
        EXPECT_FALSE(ReadObj(text)) << test::Printable(text);
    // The progress callback is a lambda without captures, so it can reach this list only because
    // the list is static. Being static, it also outlives the test, hence the clear.
    static std::vector<float> heard;
    heard.clear();
    test::TempFolder folder;
    test::WriteFile(folder.Join("a.obj"), kTriangle + "f 1 2 3\n");
    BFile* file = BFile::OpenFile(folder.Join("a.obj").c_str(), BFile::msRead, BFile::msUseCompression);
    ASSERT_NE(file, nullptr);
    GEOM_Free(GEOM_ReadObjFile(file, [](float done) {
        heard.push_back(done);
        return 0;
    }));
    delete file;
    // A file this short reports just the start and the end.
    EXPECT_EQ(heard, (std::vector<float>{0, 1}));
}

TEST(GeomObj, SmallTextsFillTheRecord)
{
    struct Case {
        const char* what;
        std::string obj;
        std::function<void(const GEOM&)> check;
    };
    // Each case pairs a text with a check of the record it gives. The texts reach the reader
    // through a real file, as in the other tests.
    const std::vector<Case> cases = {
        {"v/t/n corners", kTriangle + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 -1\nf 1/1/2 2/2/2 3/3/2\nf 1 2 3\n",
         [](const GEOM& geom) {
             ASSERT_EQ(geom.numElements, 2);
             ASSERT_NE(geom.texCoords, nullptr);
             EXPECT_EQ(geom.texCoords->coordCount, 3);
             EXPECT_EQ(geom.texCoords->coords[1].u, 1);
             ASSERT_EQ(geom.texCoords->pairCount, 2);
             // Each polygon has a pair of first position and count in uvIndices. The first face
             // has (0, 3); the second names no texture coordinates and has (3, 0), so it takes no
             // entries.
             EXPECT_EQ(std::vector<int32_t>(geom.texCoords->pairs, geom.texCoords->pairs + 4),
                       (std::vector<int32_t>{0, 3, 3, 0}));
             EXPECT_EQ(std::vector<int32_t>(geom.texCoords->uvIndices, geom.texCoords->uvIndices + 3),
                       (std::vector<int32_t>{0, 1, 2}));
             EXPECT_EQ(geom.numNormals, 2);
             EXPECT_EQ(geom.normals[1].z, -1);
             // Normal indices run parallel to the corners, unlike the texture ones: the second
             // face still has three entries, all -1. Normal 2 in the text is index 1 here.
             EXPECT_EQ(std::vector<int32_t>(geom.normalIndices, geom.normalIndices + 6),
                       (std::vector<int32_t>{1, 1, 1, -1, -1, -1}));
         }},
        {"v//n and missing coordinates", kTriangle + "vt 0.5 0.5\nvn 1 0 0\nf 1//1 2/1 3/7/9\n",
         [](const GEOM& geom) {
             ASSERT_EQ(geom.numElements, 1);
             // 1//1 leaves the texture index out, giving -1; 2/1 names the only coordinate, giving
             // 0; 3/7/9 names a seventh that does not exist, giving -1. The corners themselves are
             // kept.
             EXPECT_EQ(std::vector<int32_t>(geom.texCoords->uvIndices, geom.texCoords->uvIndices + 3),
                       (std::vector<int32_t>{-1, 0, -1}));
             // Only the first corner names a normal that exists. The second names none and the
             // third asks for the ninth of one, so both get -1.
             EXPECT_EQ(std::vector<int32_t>(geom.normalIndices, geom.normalIndices + 3),
                       (std::vector<int32_t>{0, -1, -1}));
         }},
        {"texture indices without coordinates", kTriangle + "f 1/1 2/2 3/3\n",
         [](const GEOM& geom) {
             ASSERT_EQ(geom.numElements, 1);
             ASSERT_NE(geom.texCoords, nullptr);
             // The texture record exists because corners mention coordinates, even though the file
             // defines none. Its indices are then all -1.
             EXPECT_EQ(geom.texCoords->coordCount, 0);
             EXPECT_EQ(std::vector<int32_t>(geom.texCoords->uvIndices, geom.texCoords->uvIndices + 3),
                       (std::vector<int32_t>{-1, -1, -1}));
         }},
        {"relative indices", kTriangle + "v 5 5 5\nf -3 -2 -1\n",
         [](const GEOM& geom) { EXPECT_EQ(test::Corners(geom, 0), (std::vector<int32_t>{1, 2, 3})); }},
        {"line and point set", kTriangle + "v 1 1 1\nl 1 2 3\np 4\n",
         [](const GEOM& geom) {
             ASSERT_EQ(geom.numElements, 2);
             // The three points of the l line stay one polygon of three corners and are not split
             // into segments.
             EXPECT_EQ(ELEM_Kind(geom.Element(0)), ELEM_LINE);
             EXPECT_EQ(test::Corners(geom, 0), (std::vector<int32_t>{0, 1, 2}));
             EXPECT_EQ(ELEM_Kind(geom.Element(1)), ELEM_POINTS);
             EXPECT_EQ(test::Corners(geom, 1), (std::vector<int32_t>{3}));
         }},
        {"groups", kTriangle + "f 1 2 3\ng arm left\nf 1 2 3\nf 3 2 1\ng left\nf 1 2 3\ng\nf 1 2 3\n",
         [](const GEOM& geom) {
             ASSERT_EQ(geom.numElements, 5);
             // Group bits come in steps of 32 and are part of each polygon record. 32 bits take 4
             // of its 23 bytes, so 64 bits make it 23 + 4 = 27, as the next case shows.
             EXPECT_EQ(geom.groupBits, 32);
             EXPECT_EQ(geom.RecordSize(), 23);
             EXPECT_STREQ(geom.GroupName(0), "arm");
             EXPECT_STREQ(geom.GroupName(1), "left");
             EXPECT_EQ(geom.GroupName(2), nullptr);
             // "g arm left" puts the next two faces in both groups, "g left" replaces that set
             // with left alone, and a bare g empties it. The face before the first g line is in no
             // group.
             const bool arm[] = {false, true, true, false, false}, left[] = {false, true, true, true, false};
             for (int p = 0; p < 5; ++p) {
                 EXPECT_EQ(ELEM_InGroup(&geom, p, 0), arm[p]) << p;
                 EXPECT_EQ(ELEM_InGroup(&geom, p, 1), left[p]) << p;
             }
         }},
        {"40 groups", kTriangle + GroupNames(40) + "f 1 2 3\nf 1 2 3\n",
         [](const GEOM& geom) {
             // 40 names do not fit in 32 bits, so the field grows to 64. The case after this one
             // shows the ceiling: 2000 names still give only 1024 bits.
             EXPECT_EQ(geom.groupBits, 64);
             EXPECT_EQ(geom.RecordSize(), 27);
             EXPECT_STREQ(geom.GroupName(39), "part39");
             // Bit 39 lies beyond the first 32, and polygon 1 lies one record further on, so a
             // wrong record size would show here or in its corners.
             EXPECT_TRUE(ELEM_InGroup(&geom, 1, 39));
             EXPECT_EQ(test::Corners(geom, 1), (std::vector<int32_t>{0, 1, 2}));
         }},
        {"2000 groups", kTriangle + GroupNames(2000) + "f 1 2 3\n",
         [](const GEOM& geom) { EXPECT_EQ(geom.groupBits, 1024); }},
        {"materials", kTriangle + "mtllib m.mtl\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 2 3\nusemtl red\nf 1 2 3\n",
         [](const GEOM& geom) {
             // Materials are numbered by first use. The second "usemtl red" finds entry 0 again
             // instead of adding a third, and no "Default" entry is made.
             ASSERT_EQ(geom.numMaterials, 2);
             EXPECT_STREQ(geom.materials[0].name, "red");
             EXPECT_STREQ(geom.materials[1].name, "blue");
             EXPECT_EQ(ELEM_Material(geom.Element(0)), 0);
             EXPECT_EQ(ELEM_Material(geom.Element(1)), 1);
             EXPECT_EQ(ELEM_Material(geom.Element(2)), 0);
         }},
        {"smoothing groups", kTriangle + "s 2\nf 1 2 3\ns off\nf 1 2 3\ns 7\nf 1 2 3\ns 0\nf 1 2 3\ns -4\nf 1 2 3\n",
         [](const GEOM& geom) {
             // off, 0 and the negative number all mean no smoothing group. A positive number is
             // stored as it is.
             const uint32_t groups[] = {2, 0, 7, 0, 0};
             ASSERT_EQ(geom.numElements, 5);
             for (int p = 0; p < 5; ++p)
                 EXPECT_EQ(ELEM_SmoothingGroup(geom.Element(p)), groups[p]) << p;
         }},
        {"a face naming vertex 99 of 8", test::CubeObj() + "f 1 2 99\nf 0 1 2\nf -9 1 2\n",
         [](const GEOM& geom) {
             // A face with one bad corner is dropped whole: 99 is beyond the 8 vertices, 0 is no
             // index in a format that counts from 1, and -9 would reach one before the first. None
             // leaves indices behind, hence still 24.
             EXPECT_EQ(geom.numElements, 6);
             EXPECT_EQ(geom.numIndices, 24);
         }},
        {"a face naming vertex 2147483647 reserves nothing for it", kTriangle + "f 2147483647 1 2\nf 1 2 3\n",
         [](const GEOM& geom) {
             EXPECT_EQ(geom.numElements, 1);
             // The block sizes are checked as well as the counts, because a reader that made room
             // up to the named vertex would still report the right number of polygons.
             EXPECT_EQ(MEM_Size(geom.verts), 3 * sizeof(VERTEX));
             EXPECT_EQ(MEM_Size(geom.indices), 3 * sizeof(int32_t));
         }},
        {"a line of 100,000 characters", "# " + std::string(100000, 'c') + "\r\n" + kTriangle + "f" + [] {
             // Writes 12500 corners of the form " 1/", so the face line has 37,501 characters
             // before its line end. The slash with nothing after it must still count as a corner.
             std::string corners;
             for (int i = 0; i < 12500; ++i)
                 corners += " " + std::to_string(1 + i % 3) + "/";
             return corners;
         }() + "\r\n",
         [](const GEOM& geom) {
             ASSERT_EQ(geom.numElements, 1);
             EXPECT_EQ(ELEM_Count(geom.Element(0)), 12500);
         }},
        {"tabs, objects and unknown keywords", "o thing\nv\t0 0 0\nv 1 0 0\nv 0 1 0\nvp 1\nf\t1\t2\t3\n",
         [](const GEOM& geom) { EXPECT_EQ(test::Corners(geom, 0), (std::vector<int32_t>{0, 1, 2})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::GeomPtr geom = ReadObj(c.obj);
        ASSERT_TRUE(geom);
        c.check(*geom);
        // Comes after the case's own check because GeomIsSound welds vertices and purges
        // materials, which would change what the check expects.
        EXPECT_TRUE(GeomIsSound(*geom));
    }
}

TEST(GeomObj, HostileFilesReadCleanly)
{
    // Uses every corner form, relative indices, groups, smoothing, two materials, a line and a
    // point, so that damage to the text can reach each part of the reader.
    const std::string model = "# a cube corner\nmtllib parts.mtl\n"
                              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n"
                              "vt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 1 0\n"
                              "g side top\ns 1\nusemtl Red\nf 1/1/1 2/2/1 3/3/1 4/1/1\n"
                              "usemtl Blue\ns off\nf -5//2 -4//2 -1//2\nl 1 2 3\np 5\nf 1 2 3 4 5\n";
    std::vector<test::Corruption> inputs = test::Corruptions(model, 174, 800, 120, 400);
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(1741);
    for (int i = 0; i < 20; ++i) {
        std::string bytes(1 + random() % 3000, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // The random bytes follow the first half of the model and a line end closes them, so the
        // reader must recover and take in a complete model afterwards.
        inputs.push_back({"model with random bytes", model.substr(0, model.size() / 2) + bytes + "\n" + model, 0});
    }
    // One texture coordinate and one normal are enough for the faces below to name either an
    // existing one or one far out of range.
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
    for (const char* face : {"f 2147483647 1 2", "f -2147483648 1 2", "f 99999999999999999999 1 2",
                             "f -99999999999999999999 -1 -2", "f 1/-2147483648/1 2 3", "f 1/1/2147483647 2 3",
                             "l 1/1/-2 2 3", "p 0/0/0 1 2", "f /1/1 2 3", "g \0 \0", "usemtl\nf 1 2 3",
                             "s 99999999999999999999\nf 1 2 3", "v 1e39 0 0\nv nan 0 0\nf -1 -2 -3"}) {
        inputs.push_back({face, points + face + "\n", 0});
    }
    for (const test::Corruption& input : inputs) {
        test::GeomPtr geom = ReadObj(input.text);
        // No geometry is an acceptable answer to a damaged file. Only a geometry that is handed
        // out has to be sound.
        if (geom) {
            ASSERT_TRUE(GeomIsSound(*geom)) << input.what << ":\n" << test::Printable(input.text);
        }
    }
}

TEST(GeomObj, AGzipFileCutShortReadsWhatItHolds)
{
    test::TempFolder folder;
    const std::string whole = folder.Join("whole.obj.gz");
    BFile* writer = BFile::OpenFile(whole.c_str(), BFile::msWrite, BFile::msUseCompression);
    ASSERT_NE(writer, nullptr);
    const std::string text = test::CubeObj() + test::CubeObj();
    writer->Write(text.data(), text.size());
    delete writer;
    const std::string bytes = test::ReadFile(whole);
    // Tries every third length, starting with an empty file, so the cuts fall in the gzip header
    // as well as in the compressed data.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 3) {
        const std::string path = folder.Join("cut.obj.gz");
        test::WriteFile(path, bytes.substr(0, cut));
        test::GeomPtr geom = ReadObjPath(path);
        if (geom) {
            ASSERT_TRUE(GeomIsSound(*geom)) << "cut at " << cut;
        }
    }
}
