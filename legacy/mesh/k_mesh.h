// kavo_v4::K_Mesh: the drawing of an older vector layer, read from its "cMesh" blocks, cleaned,
// and written as the current mesh block.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/forward.h"
#include "legacy/mesh/k_meshrecords.h"

namespace kavo_v4 {

// Each list holds its records in the slots below its count; slots past the count hold none. A
// block's records wait past the counts until the whole block has read and every index it names
// is known to hold.
class K_Mesh {
public:
    K_Mesh();
    ~K_Mesh();
    K_Mesh(const K_Mesh&) = delete;
    K_Mesh& operator=(const K_Mesh&) = delete;

    // One "cMesh" block, its indices read relative to the records already present. On failure
    // the mesh keeps what it held before.
    bool Load(QV_IoStream& stream);
    // The same block once its "cMesh" word has been read by the layer's block reader.
    bool LoadAfterKeyword(QV_IoStream& stream);
    // Validates the edges and cleans up first, so only records the current reader takes are written.
    void Save(QV_IoStream& stream);
    void Empty();
    // Points on no curve, curves of fewer than 2 points with every shape that uses them, shapes
    // without the edges they need and groups naming no point or a missing one, until none is left.
    void CleanUp();
    // Takes the point off each of its curves, then deletes it; a curve left with fewer than 2
    // points is deleted. The caller cleans up after.
    void DeletePoint(int32_t index);
    // Deletes every shape that uses the curve, then the curve.
    void DeleteCurve(int32_t index);
    void SetFrame(int32_t frame);
    int32_t AnimDuration() const;

    int32_t fNumPoints;
    std::vector<std::unique_ptr<K_Point>> fPoints;
    int32_t fNumCurves;
    std::vector<std::unique_ptr<K_Curve>> fCurves;
    int32_t fNumShapes;
    std::vector<std::unique_ptr<K_Shape>> fShapes;
    int32_t fNumGroups;
    std::vector<std::unique_ptr<K_PointGroup>> fGroups;

private:
    struct BlockCounts;

    bool LoadBlock(QV_IoStream& stream, BlockCounts& read);
    bool LoadRecords(QV_IoStream& stream, const char* keyword, bool selection, BlockCounts& read);
    // Every membership names a place on a curve holding the point, and every place on a curve is
    // named by exactly one membership of its point.
    bool MembershipsAgree(int32_t pointEnd, int32_t curveEnd) const;
    void FreeUncounted();

    bool RemovePointsWithoutCurves();
    bool RemoveShortCurves();
    void RemoveBrokenShapes();
    void RemoveBrokenGroups();
    // Renumbers every reference to points or curves after a pass deleted some.
    void RenumberPoints(const std::vector<int32_t>& newIndex);
    void RenumberCurves(const std::vector<int32_t>& newIndex);
};

} // namespace kavo_v4
