// kavo_v4::AnimKeyedChannel: an older channel whose keys hold values of one type: the value
// array, the key list and block of that type, evaluation and key edits.
#pragma once

#include <memory>

#include "legacy/channels/animchannel.h"

namespace kavo_v4 {

// The value array runs parallel to the key frames and is as long as the capacity. Instantiated
// for the six kinds in animkeyedchannel.cpp, where each type's reading, writing and
// interpolation live.
template <typename T>
class AnimKeyedChannel : public AnimChannel {
public:
    ~AnimKeyedChannel() override;

    // On failure the keys read so far stay; the owner fails its own record.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    void StoreValue(int32_t frame) override;
    void DeleteKey(int32_t frame) override;
    void Grow() override;

    // Without keys, the kind's empty value.
    T GetValue(int32_t frame) const;
    // Changes the value of the key at the frame (its code stays), or inserts a key there with
    // code 1.
    void SetValue(int32_t frame, const T& value);
    // The value of key index; the caller keeps the index within the keys.
    const T& KeyValue(int32_t index) const { return fValues[index]; }

protected:
    // One key at frame 0 with code 1 and the kind's default, which is also its empty value.
    explicit AnimKeyedChannel(const T& defaultValue);
    // Load, and with repeatedStart a second key at frame 0 takes the place of a first one there.
    bool LoadKeys(QV_IoStream& stream, bool repeatedStart);

private:
    T fEmpty;
    std::unique_ptr<T[]> fValues;
};

} // namespace kavo_v4
