// A scene object: a control geometry, the subdivided geometry built from it, transforms, names,
// display-list slots the drawing back end fills, state bits, a default material, a parent, its
// silhouette edges and two host procedures that bracket drawing. The scene owns its objects.
//
// Copying is not offered: a copy would share the geometries that both would delete.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/bmatrix.h"
#include "platform/brevik/bstring.h"
#include "vantor/vantor_export.h"
#include "vantor/vtbbox.h"
#include "vantor/vtmaterial.h"

#include <cstdint>

struct EDGELIST;
class VTGeom;

class VANTOR_EXPORT VTObject {
public:
    enum Flags : uint32_t {
        kChanged = 0x1,
        kVisible = 0x2,
        kSilhouetteDirty = 0x4,
        kCastsShadow = 0x8,
        kTypeCurve = 0x10,
        kIgnoreZBufferEdges = 0x20,
        kTypeHair = 0x40,
        kWorldvertsExternalSet = 0x80,
        kTypeCamera = 0x100,
        kTypeLight = 0x200,
    };

    using PrepareProc = int (*)(VTObject* object, void* data);
    using EndProc = void (*)(VTObject* object, void* data);

    VTObject();
    VTObject(const VTObject&) = delete;
    VTObject& operator=(const VTObject&) = delete;
    virtual ~VTObject();

    // Geometry. A copied geometry is owned, a given one borrowed; the third argument is unused.
    int SetGeom(VTGeom* g, bool copy, bool unused);
    VTGeom* Geom() const { return fGeom; }
    VTGeom* ControlMeshGeom() const { return fGeom; }
    VTGeom* SubdivGeom() const { return fSubdivGeom; }
    int SetSubdivGeom(VTGeom* g);
    int RebuildSubDiv();
    void Idle();
    int NumbDrawGeoms() const { return 2; }
    VTGeom* DrawGeom(int i) const;
    bool ForceLinesOnly(int i) const;
    int NumSubDivLevels() const { return fSubDivLevels; }
    void SetNumSubDivLevels(int levels);
    bool GetBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ, float* centerX,
                   float* centerY, float* centerZ) const;
    void Weld(float tolerance);
    void ComputeSilhouette(float view[4][4]);
    BArray<int32_t>& SilhouetteEdges() { return fSilhouetteEdges; }
    bool PrepareCreaseEdgesFromDisplayList(EDGELIST* list);

    // Transforms, names and the default material.
    VTBBox& BoundingBox() { return fBoundingBox; }
    void SetBBoxTransform(const float m[4][4]);
    float (*GetBBoxTransform())[4] { return fBBoxTransform; }
    void SetTransform(const float m[4][4]);
    float (*GetTransform())[4] { return fTransform; }
    VERTEX Origin() const { return fOrigin; }
    void SetInternalName(const char* name) { fInternalName = name; }
    const BString& InternalName() const { return fInternalName; }
    void SetExternalName(const char* name) { fExternalName = name; }
    const BString& ExternalName() const { return fExternalName; }
    VTMaterial& DefaultMaterial() { return fDefaultMaterial; }
    void SetParentObject(VTObject* parent) { fParent = parent; }
    VTObject* ParentObject() const { return fParent; }
    void SetCollisionOn(bool on) { fCollisionOn = on; }
    bool CollisionOn() const { return fCollisionOn; }

    // Display-list slots 0 and 1; other slots read 0 or false and take nothing.
    unsigned PolyDisplayListID(int slot) const;
    void SetPolyDisplayListID(unsigned id, int slot);
    bool PolyDisplayListReady(int slot) const;
    void SetPolyDisplayListReady(bool ready, int slot);
    unsigned LineDisplayListID(int slot) const;
    void SetLineDisplayListID(unsigned id, int slot);
    bool LineDisplayListReady(int slot) const;
    void SetLineDisplayListReady(bool ready, int slot);

    // Host procedures, called once per outermost PrepareForDrawing/EndDrawing pair.
    void SetPrepareProc(PrepareProc proc, void* data);
    void SetEndProc(EndProc proc, void* data);
    int PrepareForDrawing();
    void EndDrawing();

    // true also marks the silhouette dirty, performs the current scene's changed step and
    // clears the display-list ready flags; false clears the changed bit only.
    void SetChanged(bool on);
    bool Changed() const { return fFlags & kChanged; }
    // One setter and one query per other flag bit.
#define VT_OBJECT_FLAG(name)                                       \
    void Set##name(bool on) { SetFlag(k##name, on); }             \
    bool name() const { return (fFlags & k##name) != 0; }
    VT_OBJECT_FLAG(Visible)
    VT_OBJECT_FLAG(SilhouetteDirty)
    VT_OBJECT_FLAG(CastsShadow)
    VT_OBJECT_FLAG(TypeCurve)
    VT_OBJECT_FLAG(IgnoreZBufferEdges)
    VT_OBJECT_FLAG(TypeHair)
    VT_OBJECT_FLAG(WorldvertsExternalSet)
    VT_OBJECT_FLAG(TypeCamera)
    VT_OBJECT_FLAG(TypeLight)
#undef VT_OBJECT_FLAG
    uint32_t Flags() const { return fFlags; }

protected:
    float fTransform[4][4];

private:
    friend class VTScene;

    void SetFlag(uint32_t bit, bool on) { fFlags = on ? (fFlags | bit) : (fFlags & ~bit); }
    // Installs g as the object's own: the scene hands over geometry it read.
    void AdoptGeom(VTGeom* g)
    {
        SetGeom(g, false, false);
        fGeomBorrowed = false;
    }

    bool fGeomBorrowed = false;
    bool fCollisionOn = false;
    VTGeom* fGeom = nullptr;  // owned unless borrowed
    VTGeom* fSubdivGeom = nullptr;  // owned
    VTBBox fBoundingBox;
    float fBBoxTransform[4][4];
    VERTEX fOrigin{};
    BString fInternalName;
    BString fExternalName;
    uint32_t fPolyListIDs[2] = {};
    bool fPolyListReady[2] = {};
    uint32_t fLineListIDs[2] = {};
    bool fLineListReady[2] = {};
    uint32_t fFlags = kVisible;
    int32_t fSubDivLevels = 0;
    PrepareProc fPrepareProc = nullptr;
    void* fPrepareData = nullptr;
    EndProc fEndProc = nullptr;
    void* fEndData = nullptr;
    VTMaterial fDefaultMaterial;
    VTObject* fParent = nullptr;  // not owned
    BArray<int32_t> fSilhouetteEdges{128};
    int32_t fDrawReferenceCount = 0;
};
