// A bone layer that shows exactly one of its children at a time, chosen by name at each frame.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "lib_kavo/channels/animstring.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/forward.h"

// The frame and name pairs of a switch data file, read after its header line up to the file's
// end and keyed into the channel at the frames as written; names are trimmed, empty ones skipped.
void ReadSwitchPairs(QV_FileStream& file, AnimString& keys);

// The switch keys name the child to show; every other child is hidden. The keys can be filled
// from a lip-sync data file ("KavoSwitch1", then lines of a frame number and a child name), and
// the layer knows the lip-sync vocabulary: ten viseme names, the viseme of each phoneme
// character and a ranking of visemes. With interpolation on, the shown vector child's points
// are morphed towards the next key's child between keys.
//
// The editing view shows the child holding the current layer, whatever the keys say, so that it
// can be edited; rendering always follows the keys. A switch has no group mask.
class SwitchLayer : public BoneLayer {
public:
    static constexpr int32_t kVisemeCount = 10;
    static constexpr const char* kVisemes[kVisemeCount] = {"AI", "E", "etc", "FV", "L",
                                                          "MBP", "O", "rest", "U", "WQ"};

    // One key at frame 0 with the empty text; interpolation off.
    SwitchLayer() = default;

    int32_t LayerType() const override;
    // The bone block's form with the switch's own values in place of the group's and the
    // physics settings; those are still read. The physics switch always comes back off.
    bool Load(QV_IoStream& stream) override;
    void Save(QV_IoStream& stream) override;
    // The kind's own fields, after the group's "expanded" (GroupLayer::OwnFields); its channel
    // entry comes before the bone layer's.
    static const KavoFieldTable<SwitchLayer>& OwnFields();
    // The keys move first, then the bone layer and the children; interpolation last.
    void SetCurFrame(int32_t frame) override;
    void Draw(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& scratch, int32_t* drawMode,
              KavoLayer* currentLayer, int32_t* editState, RenderSettings* settings) override;
    // One item: the child the keys show.
    int32_t CountRenderItems() override;
    void RenderItem(KavoDoc* doc, XGraphics* graphics, const QV_PixelBuffer& pixels, const QV_PixelBuffer& scratch,
                    int32_t item, RenderSettings* settings) override;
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

    // Stores the path and reads the file; whether it was read.
    bool SetSourceFile(const char* path);
    // Replaces the keys by the file's, keyed at the frames as written, then moves the layer to
    // its present local frame. A missing path, a file that is no readable regular file or one
    // without the header leaves the keys as they were and gives false.
    bool LoadSourceFile();

    // The first child (stored order) named by the keys at the local frame; the last child when
    // none is; null without children.
    KavoLayer* ActiveSwitchChild(int32_t frame);
    // Every viseme name has a direct child of that name.
    bool ContainsVisemes() const;
    // The viseme of a phoneme character code; "rest" outside 33 to 122.
    static const char* PhonemeToViseme(int32_t code);
    // Exact comparison: "rest" 10, "U" 9, "L" 8, "MBP" 7, "O" 6, "FV" 5, "etc" 4, anything else 0.
    static int32_t RankViseme(const char* name);

    // The switch data file.
    QV_Path fSourceFile;
    // Morph the shown child towards the next key's between keys.
    bool fSwitchInterpolation = false;
    // The name of the child to show; one key at frame 0 with the empty text.
    AnimString fSwitchKeys;

protected:
    bool ReadKindKeyword(QV_IoStream& stream, const char* word, bool& read, int32_t& site) override;
    // Only "expanded": the group's ordering values are not written.
    void WriteGroupValues(QV_IoStream& stream) override;
    // The switch's values, then the skeleton.
    void WriteKindValues(QV_IoStream& stream) override;

private:
    // The first child of that exact name, else the last child; null without children.
    KavoLayer* ChildShowing(const QV_String& name) const;
    // The last vector child of that exact name; null when none.
    MeshLayer* LastVectorNamed(const QV_String& name) const;
    // Moves the current points and curvatures of the key's vector child towards the next key's.
    void Interpolate(int32_t frame);
};
