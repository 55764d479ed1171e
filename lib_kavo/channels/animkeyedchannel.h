// A channel whose keys hold values of one type: the value array, storing keys, the virtual key
// operations, inserting and blending actions, and the value part of the text block.
#pragma once

#include <vector>

#include "lib_kavo/channels/animchannel.h"

// T is the type a key holds and V the type of the cached current value (the script field
// `value`); they differ only for colours, whose keys hold floats and whose current value bytes.
// The value array runs parallel to the key frames, is always as long as the key capacity and
// has every entry initialised (0, the zero vector, white, false, the empty text).
//
// Instantiated for the channel kinds in animkeyedchannel.cpp.
template <typename T, typename V = T>
class AnimKeyedChannel : public AnimChannel {
public:
    ~AnimKeyedChannel() override;
    // The channel copy (CopyFrom) of a channel of the same class.
    AnimKeyedChannel& operator=(const AnimKeyedChannel& source);

    bool Load(QV_IoStream& stream, bool flag) override;
    void Save(QV_IoStream& stream, bool withActions) override;
    void SetCurFrame(int32_t frame) override;
    void AddKey(int32_t frame) override;
    void Reset(int32_t frame) override;
    // Keeps the last key.
    void DeleteKey(int32_t frame) override;
    void InsertAction(const char* name, int32_t frame) override;
    float BlendAction(const char* name, int32_t frame, float weight) override;

    // Stores a key holding the value. With an active action the key goes into the action; a
    // value at frame 0 also reaches this channel, so the first values stay in step.
    void SetValue(int32_t frame, const T& value);

    // The value at the current frame.
    const V& Value() const { return fValue; }
    // Changes the value at the current frame until the channel evaluates again; no key changes.
    void SetCurrentValue(const V& value) { fValue = value; }

protected:
    // The one key at frame 0 holds the zero value of the kind.
    explicit AnimKeyedChannel(const T& zero);

    // The value at the frame, through the active action when there is one.
    virtual T ValueAt(int32_t frame) = 0;
    // What AddKey stores: the cached value at the current frame, else the evaluated one.
    virtual T AddedKeyValue(int32_t frame);
    // Hands settings that travel with the channel (the width flag) to an action or source.
    virtual void PassSettingsTo(AnimChannel* channel);
    // The target's value with the source's blended in; false when the source value is skipped.
    virtual bool BlendValue(const T& target, const T& source, float weight, T& result) = 0;

    void ResizeKeyStorage(int32_t capacity) override;
    void OpenKeySlot(int32_t index) override;
    void CloseKeySlot(int32_t index) override;
    bool ReadKeyValue(QV_IoStream& stream, int32_t index) override;
    void WriteKeyValue(QV_IoStream& stream, int32_t index) const override;
    void CopyFirstValueToActions() override;
    void CopyKindFrom(const AnimChannel& source) override;

    // Actions are always of their owner's class.
    static AnimKeyedChannel* Keyed(AnimChannel* channel) { return static_cast<AnimKeyedChannel*>(channel); }

    // A new key with the default setting at the index, growing this channel's own arrays.
    void InsertKey(int32_t index, int32_t frame, const T& value);

    V fValue;
    T* fValues;

private:
    struct SourceKey {
        int32_t frame;
        T value;
        InterpSetting setting;
    };

    // The keys after the base key with their values and settings, the copy that inserting and
    // blending hand on.
    std::vector<SourceKey> TakeKeys();
    // The named action (its settings passed on), this channel for an empty name, else null.
    AnimKeyedChannel* ActionSource(const char* name);
};
