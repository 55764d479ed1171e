// Part-document lists made from a fixture folder of documents written by the document writer.
#include "app/charwizard/characterpartlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "framework/core/streams/directoryiterator.h"
#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/values/qv_crandom.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "platform/system/platform_file.h"
#include "tests/app/charwizard/freshfolder.h"

namespace {

// A "Hands" folder with documents of one named layer each, a text file and a broken document.
struct HandsFolder {
    HandsFolder()
    {
        // Each layer is named after its file, so a test can tell from the layer's name which
        // document was really read.
        for (const char* name : {"Square", "Simple", "Long Fingers"})
            WriteDocument(std::string(name) + ".velm", name);
        // Must not appear in the list, because its extension is not that of a document.
        WriteText("readme.txt", "not a document\n");
        // Has the right extension, so it is listed and counted, but reading it fails. This
        // separates finding a file from reading it.
        WriteText("Broken.velm", "application/x-vnd.qv_kavodoc\nversion 99\n");
    }

    void WriteDocument(const std::string& file, const char* layerName)
    {
        KavoDoc document;
        auto* layer = new MeshLayer();
        layer->SetName(layerName);
        document.AddLayer(layer);
        QV_FileStream stream;
        // Passing false opens the stream for writing.
        ASSERT_EQ(stream.Open((folder + "/" + file).c_str(), false), 0);
        document.WriteDocument(stream, nullptr);
    }

    void WriteText(const std::string& file, const char* text)
    {
        // Binary mode keeps the line feeds as they are given on every platform.
        std::FILE* out = Platform::OpenFile((folder + "/" + file).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs(text, out);
        std::fclose(out);
    }

    // Members are initialised before the constructor's body runs, so the folder exists when the
    // files are written, even though it is declared last.
    const std::string folder = charwizard_test::FreshFolder("parts_Hands");
};

} // namespace

TEST(CharacterPartListTest, OneUnreadDocumentPerDocumentFileInListingOrder)
{
    HandsFolder hands;
    CharacterPartList list(hands.folder.c_str());
    // Three good documents and the broken one; the text file is left out.
    ASSERT_EQ(list.Count(), 4);
    // The listing's own order, labelled without the extension.
    std::vector<std::string> expected;
    // The order in which a folder is listed differs between systems, so the expected labels come
    // from a listing of the same folder and not from a fixed or sorted list.
    DirectoryIterator listing(hands.folder.c_str());
    while (const char* entry = listing.Next()) {
        const std::string name = entry;
        // The length must be more than 5, so a file called just ".velm" would not count.
        // "Square.velm" has 11 characters: the last five are compared from position 6, and the
        // first six become the label.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".velm") == 0)
            expected.push_back(name.substr(0, name.size() - 5));
    }
    for (int32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.Label(i).Buffer(), expected[static_cast<size_t>(i)]);
    // An index one past the end gives an empty label instead of failing.
    EXPECT_STREQ(list.Label(4).Buffer(), "");

    // The index is searched for by label, since it depends on the listing order. A result of -1
    // stops the test at the check that follows.
    const int32_t fingers = [&] {
        for (int32_t i = 0; i < list.Count(); ++i)
            if (std::string(list.Label(i).Buffer()) == "Long Fingers")
                return i;
        return -1;
    }();
    ASSERT_GE(fingers, 0);
    KavoDoc* document = list.Load(fingers);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->CountLayers(), 1);
    EXPECT_STREQ(document->Layer(0)->Name(), "Long Fingers");
    // Read once: what the dialog's build changes is not read over.
    document->Layer(0)->SetName("changed");
    EXPECT_STREQ(list.Load(fingers)->Layer(0)->Name(), "changed");
    // IndexOf goes by the document's address, so a document from outside the list and null both
    // give -1.
    EXPECT_EQ(list.IndexOf(document), fingers);
    KavoDoc elsewhere;
    EXPECT_EQ(list.IndexOf(&elsewhere), -1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    // Indices on either side of the range, -1 and the count itself, give null.
    EXPECT_EQ(list.Load(-1), nullptr);
    EXPECT_EQ(list.Load(4), nullptr);
}

TEST(CharacterPartListTest, FindingByFileNameFallsBackOnTheFirst)
{
    HandsFolder hands;
    CharacterPartList list(hands.folder.c_str());
    KavoDoc* square = list.Find("Square.velm");
    ASSERT_NE(square, nullptr);
    EXPECT_STREQ(square->Layer(0)->Name(), "Square");
    // Byte for byte: another case is another name.
    EXPECT_EQ(list.Find("square.velm"), list.Load(0));
    // Comparing with Load(0) and not with a named document keeps the check valid whichever file
    // the listing puts first.
    EXPECT_EQ(list.Find("Missing.velm"), list.Load(0));
    EXPECT_EQ(list.Find(nullptr), list.Load(0));
    // A document that cannot be read acts as none.
    EXPECT_EQ(list.Find("Broken.velm"), nullptr);
}

TEST(CharacterPartListTest, RandomChoicesComeFromTheListAlone)
{
    // The folder is never created here, and a folder that is not there acts as an empty list.
    CharacterPartList empty((std::string(VELMO_TEST_OUTPUT_DIR) + "/charwizard_no_parts").c_str());
    EXPECT_EQ(empty.Count(), 0);
    // An empty list has nothing to pick and must give null, since a remainder by a count of zero
    // is undefined.
    EXPECT_EQ(empty.Random(), nullptr);
    EXPECT_EQ(empty.Find("Square.velm"), nullptr);

    HandsFolder hands;
    CharacterPartList list(hands.folder.c_str());
    // Reading a document may draw numbers of its own; read them all first.
    for (int32_t i = 0; i < list.Count(); ++i)
        list.Load(i);
    // Seeded only after all the reading, so that the shared generator and the replica start from
    // the same state.
    QV_Srand(3);
    QV_CRandom replica(3);
    for (int32_t i = 0; i < 20; ++i) {
        // A draw becomes an index by its remainder: with four entries, a draw of 10 picks index 2.
        // Each call to Random may use one draw only, or the two sequences would run apart in later
        // rounds.
        const int32_t expected = replica.Next() % list.Count();
        KavoDoc* chosen = list.Random();
        EXPECT_EQ(chosen, list.Load(expected));
    }
}
