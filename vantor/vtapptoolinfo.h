// Read access to the host's modelling-tool state (grouping and morph editing): it holds
// references to the host's variables and reads them at call time. The constructor's last flag
// is the host's and read by nothing.
#pragma once

#include "platform/brevik/bmatrix.h"
#include "vantor/vantor_export.h"

// Gives read access to tool state that stays in the host's variables, and carries two optional
// host callbacks. The constructor binds the references, and the getters follow them on each call,
// so a change by the host shows at the next read. The callbacks are the only state held here by
// value, and they are set after construction.
struct ELEMENT;
class VTObject;

// The host's variables must outlive this object and its copies. Reference members cannot be
// rebound, so objects can be copied but not assigned.
class VANTOR_EXPORT VTAppToolInfo {
public:
    using IsSameMorphEditingObjProc = bool (*)(VTObject* object);
    using CheckElemCollideProc = bool (*)(VTObject* object, ELEMENT* element);

    // Binds without reading any value. Many neighbouring parameters are bool&, so two swapped
    // arguments would still compile; keep the order in step with the caller.
    VTAppToolInfo(bool& groupModeOn, bool& multiGroupedMode, bool& nonGroupedMode, int& groupingMode, long& groupWord,
                  unsigned long& groupBits, bool& morphModeOn, VERTEX& morphMagicVert, long& morphClosestVertIndex,
                  bool& morphModeDisplayMesh, bool& collisionDisplayA, bool& collisionDisplayB, bool& /*unused*/)
        : fGroupModeOn(groupModeOn), fMultiGroupedMode(multiGroupedMode), fNonGroupedMode(nonGroupedMode),
          fGroupingMode(groupingMode), fGroupWord(groupWord), fGroupBits(groupBits), fMorphModeOn(morphModeOn),
          fMorphMagicVert(morphMagicVert), fMorphClosestVertIndex(morphClosestVertIndex),
          fMorphModeDisplayMesh(morphModeDisplayMesh), fCollisionDisplayA(collisionDisplayA),
          fCollisionDisplayB(collisionDisplayB)
    {
    }
    // A copy refers to the same host variables but takes its own callback pointers, so a callback
    // set later on one object does not reach the other.
    VTAppToolInfo(const VTAppToolInfo&) = default;

    bool GroupModeOn() const { return fGroupModeOn; }
    bool CheckMultiGroupedMode() const { return fMultiGroupedMode; }
    bool CheckNonGroupedMode() const { return fNonGroupedMode; }
    int CurGroupingMode() const { return fGroupingMode; }
    long CurGroupWord() const { return fGroupWord; }
    unsigned long CurGroupBits() const { return fGroupBits; }
    bool MorphModeOn() const { return fMorphModeOn; }
    // Returns a reference to the host's vertex, not a snapshot: a caller that keeps it sees later
    // changes.
    const VERTEX& MorphMagicVert() const { return fMorphMagicVert; }
    long MorphClosestVertIndex() const { return fMorphClosestVertIndex; }
    bool MorphModeDisplayMesh() const { return fMorphModeDisplayMesh; }
    // Both flags must be on; either one alone gives false.
    bool DisplayCDModeOn() const { return fCollisionDisplayA && fCollisionDisplayB; }

    void SetIsSameMorphEditingObjProc(IsSameMorphEditingObjProc proc) { fIsSameMorphEditingObj = proc; }
    IsSameMorphEditingObjProc IsSameMorphEditingObj() const { return fIsSameMorphEditingObj; }
    void SetCheckElemCollideProc(CheckElemCollideProc proc) { fCheckElemCollide = proc; }
    CheckElemCollideProc CheckElemCollide() const { return fCheckElemCollide; }

private:
    bool& fGroupModeOn;
    bool& fMultiGroupedMode;
    bool& fNonGroupedMode;
    int& fGroupingMode;
    long& fGroupWord;
    unsigned long& fGroupBits;
    bool& fMorphModeOn;
    VERTEX& fMorphMagicVert;
    long& fMorphClosestVertIndex;
    bool& fMorphModeDisplayMesh;
    bool& fCollisionDisplayA;
    bool& fCollisionDisplayB;
    // Both callbacks are null until set, so test the getter's result before calling through it.
    IsSameMorphEditingObjProc fIsSameMorphEditingObj = nullptr;
    CheckElemCollideProc fCheckElemCollide = nullptr;
};
