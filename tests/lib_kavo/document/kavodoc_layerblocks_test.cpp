// The layer blocks formatted on several threads are the bytes one thread writes, in memory and
// in files, and a failing stream stops the writing as it does for one thread.
#include "lib_kavo/document/kavodoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "framework/core/values/qv_vector2.h"
#include "framework/core/values/qv_vector3.h"
#include "lib_kavo/geometry/k_curve.h"
#include "lib_kavo/geometry/k_mesh.h"
#include "lib_kavo/geometry/k_shape.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/kavolayer.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/support/test_files.h"

namespace {

// The seed goes into the name, the points and the translation key, so layers with different seeds
// give different text. Blocks written in the wrong order would therefore change the bytes.
MeshLayer* ShapesLayer(int32_t seed, int32_t shapes)
{
    auto* layer = new MeshLayer;
    layer->SetName(("shapes " + std::to_string(seed)).c_str());
    K_Mesh& mesh = layer->fMesh;
    for (int32_t n = 0; n < shapes; ++n) {
        K_Curve* curve = mesh.AddCurve();
        for (int32_t i = 0; i < 4; ++i) {
            // Four quarter turns give the corners of a square, turned a little by seed and n: seed
            // 3 with n 2 adds 0.05 radians.
            const float angle = 1.5707963f * static_cast<float>(i) + 0.01f * static_cast<float>(seed + n);
            curve->AddPoint(mesh.NewPoint(QV_Vector2(0.1f * std::cos(angle) + 0.003f * n, 0.1f * std::sin(angle)), 0),
                            curve->GetNumPoints(), 0);
        }
        // Closed before the segments are counted, so that the loop below also gives the shape the
        // edge from the last point back to the first.
        curve->fClosed = true;
        auto* shape = new K_Shape;
        for (int32_t s = 0; s < curve->GetNumSegments(); ++s)
            shape->AppendEdge(mesh.GetCurveID(curve), s, 0);
        shape->fHasFill = true;
        mesh.AddShape(shape);
    }
    layer->fTranslation.SetValue(12, QV_Vector3(0.25f * seed, 0.0f, 0.0f));
    return layer;
}

// Every kind of layer, groups holding vector layers, and enough layers for several windows.
void MakeManyLayers(KavoDoc& doc)
{
    // Runs over the range of layer type constants, so a type added between these two is covered
    // without a change here.
    for (int32_t type = LT_VECTOR; type <= LT_PATCH; ++type) {
        KavoLayer* layer = KavoLayer::CreateLayerOfType(type);
        layer->SetName(("kind " + std::to_string(type)).c_str());
        // The cast also matches types derived from GroupLayer, so each kind of group gets nested
        // vector layers to write.
        if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
            group->AddLayer(ShapesLayer(100 + type, 3));
            group->AddLayer(ShapesLayer(200 + type, 2));
        }
        doc.AddLayer(layer);
    }
    // Sizes run from 1 to 7 shapes and start again: layer 6 has seven, layer 7 has one. Such
    // uneven blocks take uneven time to format, which gives threads the chance to finish out of
    // order.
    for (int32_t i = 0; i < 150; ++i)
        doc.AddLayer(ShapesLayer(i, 1 + i % 7));
}

std::string Blocks(KavoDoc& doc, int32_t threads)
{
    QV_MemStream stream;
    stream.Open(0);
    // Ties the document to the stream before its blocks are written, as every test here does.
    KavoDoc::SetWritingDocument(stream, &doc);
    doc.WriteLayerBlocks(stream, threads);
    const int64_t size = stream.Size();
    std::string text(static_cast<size_t>(size), '\0');
    // Writing leaves the position at the end, so the stream has to go back to the start before the
    // text is read.
    stream.Rewind();
    stream.Read(&text[0], static_cast<int32_t>(size));
    return text;
}

TEST(KavoDocLayerBlocks, SeveralThreadsWriteTheBytesOfOne)
{
    KavoDoc doc;
    MakeManyLayers(doc);
    const std::string one = Blocks(doc, 1);
    // Shows that the reference text really holds layer blocks; otherwise the comparisons below
    // could succeed on empty strings.
    ASSERT_NE(one.find("layer_type 10"), std::string::npos);
    for (int32_t threads : { 2, 3, 8, 16, 64 })
        EXPECT_EQ(Blocks(doc, threads), one) << threads << " threads";
}

TEST(KavoDocLayerBlocks, AFileGetsTheSameBytesWithItsLineEnds)
{
    test::TempFolder folder("velmo_blocks");
    KavoDoc doc;
    MakeManyLayers(doc);
    std::string files[2];
    const int32_t threads[2] = { 1, 8 };
    for (int k = 0; k < 2; ++k) {
        const std::string path = folder.Join("blocks" + std::to_string(k) + ".velm");
        QV_FileStream stream;
        ASSERT_EQ(stream.Open(path.c_str(), false), 0);
        // The lines before and after the blocks show that the threads' output lands at its place
        // in the stream, between what the caller writes.
        stream.WriteString("before\n");
        KavoDoc::SetWritingDocument(stream, &doc);
        doc.WriteLayerBlocks(stream, threads[k]);
        stream.WriteString("after\n");
        stream.Close();
        EXPECT_FALSE(stream.HasWriteError());
        files[k] = test::ReadFile(path);
    }
    EXPECT_EQ(files[1], files[0]);
    // The text begins with "before", so the first CR is at 6 and the first LF at 7. Without a CR
    // LF pair, find gives npos, which wraps to 0 when one is added, and no LF stands there.
    EXPECT_EQ(files[0].find("\n", 0), files[0].find("\r\n", 0) + 1) << "CR LF line ends";
    EXPECT_EQ(files[0].substr(files[0].size() - 7), "after\r\n");

    // The whole document, saved, reads back to the same text.
    doc.SetPath(folder.Join("whole.velm").c_str());
    ASSERT_EQ(doc.Save(nullptr), 0);
    QV_FileStream in;
    ASSERT_EQ(in.Open(folder.Join("whole.velm").c_str(), true), 0);
    KavoDoc back(in);
    EXPECT_FALSE(back.fReadError) << in.ErrorText().Buffer();
    EXPECT_EQ(back.CountLayers(), doc.CountLayers());
}

// A stream that takes a fixed number of bytes, then fails every write.
class FailingStream : public QV_MemStream {
public:
    explicit FailingStream(int32_t room) : fRoom(room) { Open(0); }
    int32_t Write(const void* bytes, int32_t n) override
    {
        // A write that does not fit is refused whole and uses up no room, so the stream's size
        // cannot pass the number given to the constructor.
        if (fRoom < n) {
            fWriteError = true;
            return 0;
        }
        fRoom -= n;
        return QV_MemStream::Write(bytes, n);
    }
    int32_t fRoom;
};

TEST(KavoDocLayerBlocks, AFailedWriteStopsTheWritingOnAnyNumberOfThreads)
{
    KavoDoc doc;
    MakeManyLayers(doc);
    for (int32_t threads : { 1, 8 }) {
        // Far less than the many layers need, so the failure comes in the middle of the blocks.
        FailingStream stream(5000);
        KavoDoc::SetWritingDocument(stream, &doc);
        doc.WriteLayerBlocks(stream, threads);
        EXPECT_TRUE(stream.HasWriteError()) << threads;
        EXPECT_LE(stream.Size(), 5000) << threads;
    }
}

} // namespace
