// K_Mesh3D: the model block of the document.
#include <cstring>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoblockreader.h"
#include "lib_kavo/kavorecordio.h"
#include "lib_kavo/mesh3d/k_face3d.h"
#include "lib_kavo/mesh3d/k_material3d.h"
#include "lib_kavo/mesh3d/k_mesh3d.h"

namespace {

// Reads and writes a mesh as a text block of keywords, with counted lists of points, normals,
// texture points, materials and faces. Load empties the mesh, then hands one keyword at a time to
// LoadKeyword, which fills a default value, the clockwise flag or a list. A failing step stores
// its own error and returns false, which ends the loop at once, so what was read before it stays
// in the mesh. Default colours and edge width wait in BlockDefaults until the loop ends, because
// material 0 may not exist before then. Save writes the same keywords but no edges, since Load
// rebuilds those from the faces.
const char* const kSourceName = "k_mesh3d";

// Where each failing read reports itself, as documents made elsewhere name them.
enum {
    SITE_WORD = 408,
    SITE_DEFAULT_COLOR = 420,
    SITE_EDGE_COLOR = 421,
    SITE_EDGE_WIDTH = 422,
    SITE_CLOCKWISE = 423,
    SITE_POINT_COUNT = 427,
    SITE_POINT = 431,
    SITE_NORMAL_COUNT = 439,
    SITE_NORMAL = 443,
    SITE_TEXTURE_POINT_COUNT = 452,
    SITE_TEXTURE_POINT = 456,
    SITE_MATERIAL_COUNT = 464,
    SITE_MATERIAL = 470,
    SITE_FACE_COUNT = 477,
    SITE_FACE = 483
};

// Equals 1/243, the same width DefaultEdgeWidth gives for a mesh without a material.
constexpr float kMissingEdgeWidth = 0.0041152262f;

// The fewest words a record of each list can take: a material has a quoted name, a colour and
// a path at least, a face numP and at least nine more numbers.
constexpr int32_t kMaterialWords = 6;
constexpr int32_t kFaceWords = 10;

// A count whose records could not fit into what is left of the text: each word takes at least
// one byte and one separator. Refusing it keeps a broken count from allocating or looping.
bool ReadCount(QV_IoStream& stream, int32_t wordsPerRecord, int32_t& count)
{
    // A count of 0 passes here and gives an empty list; only negative or unreadable counts stop at
    // this line.
    if (!stream.ReadInt(count) || count < 0)
        return false;
    // Worked in 64 bits because a count near the int32_t limit times the words would overflow 32
    // bits. The last word needs no separator, hence left + 1: two 3D points are 6 words, 12 <=
    // left + 1, so at least 11 bytes must remain.
    int64_t left = stream.Size() - stream.Tell();
    return static_cast<int64_t>(count) * wordsPerRecord * 2 <= left + 1;
}

void WriteKeyword(QV_IoStream& stream, const char* keyword)
{
    stream.WriteIndent();
    stream.WriteString(keyword);
}

void WriteCount(QV_IoStream& stream, const char* keyword, int32_t count)
{
    // The keyword must bring its own trailing space, as in "faces ", because nothing here
    // separates it from the number.
    WriteKeyword(stream, keyword);
    stream.WriteInt(count);
    stream.WriteNewline();
}

} // namespace

// The three default keywords apply to material 0 once the whole block is read.
struct K_Mesh3D::BlockDefaults {
    rgb_color color = {255, 255, 255, 255};
    rgb_color edgeColor = {0, 0, 0, 255};
    float edgeWidth = kMissingEdgeWidth;
};

// Success needs the block end to be reached. A failed load still leaves a material in place, but
// returns before the default colours are applied and the edges are built.
bool K_Mesh3D::Load(QV_IoStream& stream)
{
    Empty();
    // Empty has just added a default material. It has to go before reading, or the block's first
    // material would land at index 1 and the material indices in the faces would be off by one.
    delete MaterialAt(0);
    fMaterials.fCount = 0;
    BlockDefaults defaults;
    KavoBlockReader words(stream, KavoBlockReader::Comments::kToLineEnd);
    bool loaded = true;
    for (;;) {
        KavoBlockReader::Next next = words.NextKeyword();
        if (next == KavoBlockReader::Next::kNoWord) {
            KavoRecordIO::StoreReadError(stream, kSourceName, SITE_WORD);
            loaded = false;
            break;
        }
        if (next == KavoBlockReader::Next::kBlockEnd)
            break;
        // LoadKeyword has already stored the reason, so nothing is stored here that could replace
        // it.
        if (!LoadKeyword(stream, words.Keyword(), defaults)) {
            loaded = false;
            break;
        }
    }
    // Material 0 must exist whatever the block held: saving and drawing read it.
    if (CountMaterials() == 0)
        fMaterials.Add(new K_Material3D);
    if (!loaded)
        return false;
    // These values win over what material 0's own record held, even when the block lacks the
    // keyword: without "edge_width" the width becomes 1/243.
    K_Material3D& first = *MaterialAt(0);
    first.color = defaults.color;
    first.edgeColor = defaults.edgeColor;
    first.edgeWidth = defaults.edgeWidth;
    RebuildEdgeList();
    // For these versions normals are computed only if the block brought none, as the argument
    // false keeps existing ones. From version 20 on the normal list stays as read, even when
    // empty.
    if (stream.Version() < 20)
        RebuildNormals(false);
    return true;
}

bool K_Mesh3D::LoadKeyword(QV_IoStream& stream, const char* keyword, BlockDefaults& defaults)
{
    // Returns false so that it can follow || below: a successful read skips it, a failed one
    // stores the site and yields false.
    auto failAt = [&stream](int32_t site) {
        KavoRecordIO::StoreReadError(stream, kSourceName, site);
        return false;
    };
    if (std::strcmp(keyword, "default_color") == 0)
        return stream.ReadColor(defaults.color) || failAt(SITE_DEFAULT_COLOR);
    if (std::strcmp(keyword, "edge_color") == 0)
        return stream.ReadColor(defaults.edgeColor) || failAt(SITE_EDGE_COLOR);
    if (std::strcmp(keyword, "edge_width") == 0)
        return stream.ReadFloat(defaults.edgeWidth) || failAt(SITE_EDGE_WIDTH);
    // Goes straight into the mesh rather than into the defaults, so it holds even if a later
    // keyword fails.
    if (std::strcmp(keyword, "clockwise") == 0)
        return stream.ReadBool(fClockwise) || failAt(SITE_CLOCKWISE);
    // The list readers append, so a list keyword that appears twice adds its records to those
    // already there.
    if (std::strcmp(keyword, "points") == 0)
        return LoadVectors(stream, fPoints, 3, SITE_POINT_COUNT, SITE_POINT);
    if (std::strcmp(keyword, "normals") == 0)
        return LoadVectors(stream, fNormals, 3, SITE_NORMAL_COUNT, SITE_NORMAL);
    if (std::strcmp(keyword, "texture_points") == 0)
        return LoadVectors(stream, fTexturePoints, 2, SITE_TEXTURE_POINT_COUNT, SITE_TEXTURE_POINT);
    if (std::strcmp(keyword, "materials") == 0)
        return LoadMaterials(stream);
    if (std::strcmp(keyword, "faces") == 0)
        return LoadFaces(stream);
    // An unknown keyword ends the load, since the length of its data is not known and it cannot be
    // skipped.
    KavoRecordIO::StoreUnknownKeyword(stream, keyword);
    return false;
}

// The dimensions, 3 or 2, serve both as the words per record for the count check and as the choice
// of record type, which must match what the list holds.
bool K_Mesh3D::LoadVectors(QV_IoStream& stream, QV_ArrayList& list, int32_t dimensions, int32_t countSite,
                           int32_t recordSite)
{
    int32_t count;
    if (!ReadCount(stream, dimensions, count)) {
        KavoRecordIO::StoreReadError(stream, kSourceName, countSite);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        bool read;
        if (dimensions == 3) {
            QV_Vector3 v;
            read = stream.ReadVector3(v);
            // The record is allocated only after a good read, so a failure leaves nothing to free.
            if (read)
                list.Add(new QV_Vector3(v));
        } else {
            QV_Vector2 v;
            read = stream.ReadVector2(v);
            if (read)
                list.Add(new QV_Vector2(v));
        }
        if (!read) {
            KavoRecordIO::StoreReadError(stream, kSourceName, recordSite);
            return false;
        }
    }
    return true;
}

bool K_Mesh3D::LoadMaterials(QV_IoStream& stream)
{
    int32_t count;
    // From version 20 on a material takes at least 14 words instead of 6, so the count check
    // becomes stricter.
    if (!ReadCount(stream, stream.Version() < 20 ? kMaterialWords : kMaterialWords + 8, count)) {
        KavoRecordIO::StoreReadError(stream, kSourceName, SITE_MATERIAL_COUNT);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        K_Material3D* material = new K_Material3D;
        if (!material->Load(stream)) {
            // The list does not own the half-read material yet, so it is deleted here; the
            // materials before it stay.
            delete material;
            KavoRecordIO::StoreReadError(stream, kSourceName, SITE_MATERIAL);
            return false;
        }
        fMaterials.Add(material);
    }
    return true;
}

bool K_Mesh3D::LoadFaces(QV_IoStream& stream)
{
    int32_t count;
    // With 10 words a face, a count of 100 needs 2000 <= left + 1, so at least 1999 bytes; from
    // version 20 on the minimum is 14 words.
    if (!ReadCount(stream, stream.Version() < 20 ? kFaceWords : kFaceWords + 4, count)) {
        KavoRecordIO::StoreReadError(stream, kSourceName, SITE_FACE_COUNT);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        K_Face3D* face = new K_Face3D;
        if (!face->Load(stream)) {
            delete face;
            KavoRecordIO::StoreReadError(stream, kSourceName, SITE_FACE);
            return false;
        }
        // Indices are stored as read and not compared with the lists.
        fFaces.Add(face);
    }
    return true;
}

void K_Mesh3D::Save(QV_IoStream& stream) const
{
    WriteKeyword(stream, "[");
    stream.WriteNewline();
    stream.IncreaseIndent();
    WriteKeyword(stream, "default_color ");
    // Taken from material 0, so loading the block puts the same colour back over that material.
    stream.WriteColor(DefaultColor());
    stream.WriteNewline();
    WriteKeyword(stream, "edge_color ");
    stream.WriteColor(DefaultEdgeColor());
    stream.WriteNewline();
    WriteKeyword(stream, "edge_width ");
    stream.WriteFloat(DefaultEdgeWidth());
    stream.WriteNewline();
    WriteKeyword(stream, "clockwise ");
    KavoRecordIO::WriteFlag(stream, fClockwise);
    stream.WriteNewline();
    // The flag threeD must match the record type of the list, because the entries are untyped
    // pointers and are cast by it.
    auto writeVectors = [&stream](const char* keyword, const QV_ArrayList& list, bool threeD) {
        WriteCount(stream, keyword, list.CountItems());
        stream.IncreaseIndent();
        for (int32_t i = 0; i < list.CountItems(); ++i) {
            stream.WriteIndent();
            if (threeD) {
                stream.WriteVector3(*static_cast<const QV_Vector3*>(list[i]));
            } else {
                const QV_Vector2& v = *static_cast<const QV_Vector2*>(list[i]);
                stream.WriteFloat(v.x);
                stream.WriteSpace();
                stream.WriteFloat(v.y);
            }
            stream.WriteNewline();
        }
        stream.DecreaseIndent();
    };
    writeVectors("points ", fPoints, true);
    writeVectors("normals ", fNormals, true);
    writeVectors("texture_points ", fTexturePoints, false);
    WriteCount(stream, "materials ", CountMaterials());
    stream.IncreaseIndent();
    for (int32_t i = 0; i < CountMaterials(); ++i)
        MaterialAt(i)->Save(stream);
    stream.DecreaseIndent();
    WriteCount(stream, "faces ", CountFaces());
    stream.IncreaseIndent();
    for (int32_t j = 0; j < CountFaces(); ++j)
        FaceAt(j)->Save(stream);
    stream.DecreaseIndent();
    // The first decrease closes the face list, this one the block, so that "]" lines up with "[".
    stream.DecreaseIndent();
    WriteKeyword(stream, "]");
    stream.WriteNewline();
}
