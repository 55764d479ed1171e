// kavo_v4::SwitchLayer: the switch layer of older documents, a group whose keys name the child to
// show, filled from the document or from a switch data file, with the morph between two vector
// children; written as the current switch block.
#pragma once

#include <cstdint>

#include "framework/core/streams/qv_path.h"
#include "legacy/channels/animstring.h"
#include "legacy/layers/grouplayer.h"

namespace kavo_v4 {

class SwitchLayer : public GroupLayer {
public:
    int32_t LayerType() const override;
    // No mask or sort lines.
    void Save(QV_IoStream& stream) override;
    bool Load(QV_IoStream& stream) override;
    // Every child moves to the frame; with interpolation on, the vector child the keys show before
    // the frame morphs toward the one they show after it.
    void SetCurFrame(int32_t frame) override;
    // The switch keys and the base channels; the children do not count.
    int32_t AnimDuration() const override;

    // Keys the frames and names of the data file ("KavoSwitch1", then a frame number and a child
    // name per line) beside the keys' frame-0 key. A missing or unreadable file, or one without
    // that exact first line, leaves the keys as they were.
    void LoadSwitchFile();

    QV_Path fSwitchPath;
    bool fInterpolation = false;
    AnimString fSwitchKeys;
};

} // namespace kavo_v4
