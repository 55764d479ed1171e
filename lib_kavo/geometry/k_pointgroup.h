// A named set of mesh points that tools and scripts select again by name.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"
#include "lib_kavo/forward.h"

class K_PointGroup {
public:
    K_PointGroup();
    ~K_PointGroup();

    // The group's i-th point; null with a message when i or the stored index names none.
    K_Point* GetPoint(int32_t i) const;
    bool ContainsPointID(int32_t index) const;
    // Duplicates are stored again.
    void AddPointID(int32_t index);
    int32_t GetNumPoints() const { return static_cast<int32_t>(fPointIDs.size()); }
    const QV_String& GroupName() const { return fName; }

    // The group record; point indices read have pointBase added.
    bool Load(QV_IoStream& stream, int32_t pointBase);
    void Save(QV_IoStream& stream);

    // The mesh holding the group; not owned.
    K_Mesh* fMesh;
    QV_String fName;
    // Point indices in the order they were added.
    std::vector<int32_t> fPointIDs;
};
