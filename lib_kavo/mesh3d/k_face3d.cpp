// K_Face3D: corner access and the face line of the model block.
#include "lib_kavo/mesh3d/k_face3d.h"

#include <algorithm>

#include "framework/core/streams/qv_iostream.h"
#include "lib_kavo/kavoscriptobjects.h"

namespace {

// Presents a face's separately named index fields as numbered slots 0 to 3, and moves the whole
// face to and from its line in a document. The getters copy the fields into an array and answer -1
// for a slot number out of range, just as for an absent index, while the setters go through
// pointers to the fields and ignore such a number. Load stores its indices through those setters.
int32_t Slot(const int32_t* first, int32_t k)
{
    return k >= 0 && k < 4 ? first[k] : -1;
}

} // namespace

int32_t K_Face3D::Corners() const
{
    // numP itself stays as it was given: 7 counts as 4 corners here and -2 as none.
    return std::max(0, std::min(numP, 4));
}

int32_t K_Face3D::PointIndex(int32_t k) const
{
    const int32_t slots[] = {p1, p2, p3, p4};
    return Slot(slots, k);
}

int32_t K_Face3D::NormalIndex(int32_t k) const
{
    const int32_t slots[] = {n1, n2, n3, n4};
    return Slot(slots, k);
}

int32_t K_Face3D::TextureIndex(int32_t k) const
{
    const int32_t slots[] = {t1, t2, t3, t4};
    return Slot(slots, k);
}

void K_Face3D::SetPointIndex(int32_t k, int32_t index)
{
    int32_t* slots[] = {&p1, &p2, &p3, &p4};
    if (k >= 0 && k < 4)
        *slots[k] = index;
}

void K_Face3D::SetNormalIndex(int32_t k, int32_t index)
{
    int32_t* slots[] = {&n1, &n2, &n3, &n4};
    if (k >= 0 && k < 4)
        *slots[k] = index;
}

void K_Face3D::SetTextureIndex(int32_t k, int32_t index)
{
    int32_t* slots[] = {&t1, &t2, &t3, &t4};
    if (k >= 0 && k < 4)
        *slots[k] = index;
}

bool K_Face3D::Load(QV_IoStream& stream)
{
    int32_t version = stream.Version();
    int32_t corners;
    // Normals start from the face's present indices, so a line before version 20, which has none
    // to read, leaves them unchanged.
    int32_t points[4], normals[4] = {n1, n2, n3, n4}, textures[4];
    int32_t material;
    if (!stream.ReadInt(corners) || corners < 0 || corners > 4)
        return false;
    // All four slots are in the line whatever the corner count, so a triangle's unused fourth
    // index must be read too.
    for (int32_t& index : points) {
        if (!stream.ReadInt(index))
            return false;
    }
    if (version >= 20) {
        for (int32_t& index : normals) {
            if (!stream.ReadInt(index))
                return false;
        }
    }
    for (int32_t& index : textures) {
        if (!stream.ReadInt(index))
            return false;
    }
    if (!stream.ReadInt(material))
        return false;
    // Older documents counted materials from the default one.
    if (version < 19 && material < INT32_MAX)
        material++;
    // Nothing can fail from here on. Reading into locals first means that a broken line leaves the
    // face as it was.
    numP = corners;
    for (int32_t k = 0; k < 4; ++k) {
        SetPointIndex(k, points[k]);
        SetNormalIndex(k, normals[k]);
        SetTextureIndex(k, textures[k]);
    }
    matID = material;
    return true;
}

void K_Face3D::Save(QV_IoStream& stream) const
{
    // This order must match the one in which Load reads.
    const int32_t values[] = {numP, p1, p2, p3, p4, n1, n2, n3, n4, t1, t2, t3, t4, matID};
    stream.WriteIndent();
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
        if (i > 0)
            stream.WriteSpace();
        stream.WriteInt(values[i]);
    }
    stream.WriteNewline();
}

K_Face3D::~K_Face3D()
{
    KavoObjectDestroyed(this, "K_Face3D");
}
