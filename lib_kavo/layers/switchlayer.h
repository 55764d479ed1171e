// A bone layer that shows exactly one of its children at a time, chosen by name at each frame.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/layers/bonelayer.h"

// So far the layer holds its switch keys and tells which child they show; the data file,
// interpolation drawing, rendering and the block come with its own work.
class SwitchLayer : public BoneLayer {
public:
    SwitchLayer() = default;

    int32_t LayerType() const override;
    // The switch keys lead; the bone layer's channels follow, shifted by one.
    int32_t NumChannels() override;
    void GetChannelInfo(int32_t id, KavoLayerChannel& info) override;
    AnimChannel* Channel(int32_t id, int32_t sub, KavoDoc* doc) override;

    // The child name at frame + the total timing offset.
    const QV_String& GetValue(int32_t frame);
    // Stores the name there, then moves the layer to its present local frame.
    void SetValue(int32_t frame, const char* childName);
    AnimString& SwitchValues() { return fSwitchKeys; }
    bool InterpMode() const { return fSwitchInterpolation; }
    void SetInterpMode(bool on) { fSwitchInterpolation = on; }

    // The first child (stored order) named by the keys at the local frame; the last child when
    // none is; null without children.
    KavoLayer* ActiveSwitchChild(int32_t frame);

    // The switch data file.
    QV_Path fSourceFile;
    // Morph the shown child towards the next key's between keys.
    bool fSwitchInterpolation = false;
    // The name of the child to show; one key at frame 0 with the empty text.
    AnimString fSwitchKeys;
};
