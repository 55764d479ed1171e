// The base of every keyed animation channel: key frames, interpolation settings and named actions.
#pragma once

#include <cstdint>

#include "framework/core/forward.h"
#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_arraylist.h"
#include "lib_kavo/channels/interpsetting.h"

// Channel type numbers, also the script constants.
enum {
    CHANNEL_UNKNOWN = 0,
    CHANNEL_VAL = 1,
    CHANNEL_VEC2 = 2,
    CHANNEL_COLOR = 3,
    CHANNEL_BOOL = 4,
    CHANNEL_STRING = 5,
    CHANNEL_VEC3 = 6
};

// Keys are whole frames in strictly ascending order, with one interpolation setting each; the
// values live in the subclasses, in an array parallel to the frames (see AnimKeyedChannel).
//
// Every key question and key edit first follows the active-action chain (the active action,
// its own active action, ...) to its last channel, so while an action is being edited the
// channel's keys are the action's. The action operations and the virtual operations that
// forward explicitly are the exceptions.
//
// An action is a sub-channel of the same class, named, owned by its channel, whose frame 0
// holds the owner's first value and whose frame 1 is the first frame that plays.
class AnimChannel {
public:
    AnimChannel();
    virtual ~AnimChannel();
    AnimChannel(const AnimChannel&) = delete;
    AnimChannel& operator=(const AnimChannel&) = delete;

    virtual int32_t ChannelType() const;
    // Reads one channel block; the flag has no effect. The base reads nothing.
    virtual bool Load(QV_IoStream& stream, bool flag);
    // Writes one channel block at the stream's indentation. The base writes nothing.
    virtual void Save(QV_IoStream& stream, bool withActions);
    virtual void SetCurFrame(int32_t frame);
    virtual void AddKey(int32_t frame);
    virtual void Reset(int32_t frame);
    virtual void DeleteKey(int32_t frame);
    // An empty or null name means the channel's own main line as the source.
    virtual void InsertAction(const char* name, int32_t frame);
    virtual float BlendAction(const char* name, int32_t frame, float weight);
    virtual void Grow();

    int32_t CountKeys() const;
    int32_t Duration() const;
    void Clear(int32_t frame = 0);
    void StoreValue();
    bool HasKey(int32_t frame) const;
    int32_t GetClosestKeyID(int32_t frame) const;
    int32_t GetKeyWhen(int32_t id) const;
    void SetKeyWhen(int32_t id, int32_t frame);
    void SetKeyInterp(int32_t frame, int32_t mode, float val1, float val2);
    void SetKeyInterp(int32_t frame, const InterpSetting& setting);
    void SetKeyInterpByID(int32_t id, int32_t mode, float val1, float val2);
    void GetKeyInterp(int32_t frame, InterpSetting& setting) const;
    void ReadKeyInterpByID(int32_t id, InterpSetting& setting) const;
    // Each output may be null; out of range leaves them as they were.
    void GetKeyInterpByID(int32_t id, int32_t* mode, float* val1, float* val2) const;
    int32_t GetKeyInterpMode(int32_t frame) const;
    int32_t GetKeyInterpModeByID(int32_t id) const;
    int32_t GetCurFrame() const;
    // Doubles the key capacity of this channel (all of its parallel arrays).
    void GrowKeys();
    // Where a cycle from start to keyFrame maps a later frame (period keyFrame - start + 1).
    static int32_t CycleFrame(int32_t start, int32_t keyFrame, int32_t frame);

    // Makes the named action the active one, creating it when missing and none is active.
    void ActivateAction(const char* name);
    AnimChannel* FindAction(const char* name) const;
    void RenameAction(const char* oldName, const char* newName);
    // Destroys the action; references to it become ordinary keys, later ones are renumbered.
    void DeleteAction(const char* name);
    void ClearActions();
    // A mode-6 key at the frame that plays the named action from there. While an action is
    // being edited the key goes into it, and it stays the active action.
    void InsertActionReference(int32_t frame, const char* name);

    const QV_String& Name() const { return fName; }
    void SetName(const char* name) { fName.Set(name ? name : ""); }
    AnimChannel* ActiveAction() const { return fActiveAction; }
    // The layer tree clears the active action of every channel before it activates another.
    void ClearActiveAction() { fActiveAction = nullptr; }
    int32_t CountActions() const { return fActions.CountItems(); }
    AnimChannel* ActionAt(int32_t index) const;
    int32_t KeyCapacity() const { return fMaxKeys; }

    // Makes this channel a copy of the source of the same kind: current frame, name, keys with
    // their settings and values, the actions (copied the same way) with the active one chosen
    // by name, and what the kind keeps besides. The channel keeps its identity and shares no
    // storage with the source afterwards. A copy onto itself, or from another kind, does nothing.
    void CopyFrom(const AnimChannel& source);

protected:
    friend class AnimChannelBlock;

    // The last channel of the active-action chain: the one every key operation concerns.
    AnimChannel* KeyOwner();
    const AnimChannel* KeyOwner() const;

    // Index of the key exactly at the frame in this channel's own keys, -1 for none.
    int32_t OwnKeyAt(int32_t frame) const;
    // GetClosestKeyID on this channel's own keys.
    int32_t OwnClosestKey(int32_t frame) const;
    // The action a mode-6 setting refers to in this channel's own list, null when none.
    AnimChannel* ReferencedAction(const InterpSetting& setting) const;
    // Frame arithmetic is done wide, since frames read from a file may lie anywhere in the
    // 32-bit range; results are clamped back into it.
    static int32_t ClampFrame(int64_t frame);
    // Start frame of a cycle key at the given index, and the frame it maps to.
    int32_t CycleStart(int32_t keyIndex) const;
    int32_t MapCycle(int32_t keyIndex, int32_t frame) const;

    // Replaces the parallel key arrays by ones of the given capacity, keeping the entries that
    // fit. Subclasses resize their value arrays too, then call this.
    virtual void ResizeKeyStorage(int32_t capacity);
    // Opens a gap at the index (entries from there move up by one; capacity must allow it).
    virtual void OpenKeySlot(int32_t index);
    // Removes the entry at the index (later entries move down by one).
    virtual void CloseKeySlot(int32_t index);
    // Block hooks: the value of key `index`, and the first value copied into every action.
    virtual bool ReadKeyValue(QV_IoStream& stream, int32_t index);
    virtual void WriteKeyValue(QV_IoStream& stream, int32_t index) const;
    virtual void CopyFirstValueToActions();
    // Stores the first key of a newly activated action. The base stores the main line's value
    // at frame 0 as a key, which also copies it into the first value of every action.
    virtual void PrepareActivatedAction(AnimChannel* action);
    // Removes the action at the index, renumbering or dropping the references to it.
    void RemoveActionAt(int32_t index);
    // The kind's part of CopyFrom, called once the key frames and settings are in place and
    // before the channel's former actions go (the source may be one of them).
    virtual void CopyKindFrom(const AnimChannel& source);

    int32_t fCurFrame;
    QV_String fName;
    int32_t fNumKeys;
    int32_t fMaxKeys;
    int32_t* fKeyWhen;
    InterpSetting* fInterp;
    // One of fActions, or null; not owned through this field.
    AnimChannel* fActiveAction;
    // AnimChannel pointers, owned: destroyed with the channel or by DeleteAction.
    QV_ArrayList fActions;
};
