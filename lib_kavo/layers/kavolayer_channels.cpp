// KavoLayer: the channel table through which the timeline, the actions and the scripts reach a layer's channels.
#include "lib_kavo/layers/kavolayer.h"

#include "framework/core/text/localize.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/channels/kavofieldtable.h"
#include "lib_kavo/layers/kavolayerchannel.h"

namespace {

// Turns a channel index into its description and into the AnimChannel behind it. An index is a
// position in kBaseEntries, not the channelID stored there. GetChannelInfo copies a row into a
// KavoLayerChannel; Channel finds indexes below 21 through the table of fields and 21 to 24 in the
// document. The last index is a flat view over the sub-channels of the others, and both methods
// build it by walking those entries in order, so row order and sub-channel counts decide what a
// flat position means.
enum { FLAG_A = 1, FLAG_B = 2, FLAG_C = 4, FLAG_NOT_D = 8, FLAG_E = 16 };

// One row of the table. The name holds a slash-separated path, an equals sign and the English
// text.
struct BaseEntry {
    int32_t channelID;
    const char* icon;
    const char* name;
    // Changing a count shifts the flat positions of the entries after it in the all-channels view.
    int32_t subChannels;
    int32_t flags;
};

// Entry 25, all channels, counts its sub-channels from the others.
const BaseEntry kBaseEntries[] = {
    {10000, "channel_layer_t", "/Animation/Channels/LayerTranslation=Layer Translation", 1, 0},
    {10001, "channel_layer_s", "/Animation/Channels/LayerScale=Layer Scale", 1, 0},
    {10002, "channel_layer_rot_z", "/Animation/Channels/LayerZRotation=Layer Z Rotation", 1, FLAG_E},
    {10003, "channel_layer_rot_y", "/Animation/Channels/LayerYRotation=Layer Y Rotation", 1, FLAG_E},
    {10004, "channel_layer_rot_x", "/Animation/Channels/LayerXRotation=Layer X Rotation", 1, FLAG_E},
    {10005, "channel_layer_flip_h", "/Animation/Channels/LayerHorizontalFlip=Layer Horizontal Flip", 1, 0},
    {10006, "channel_layer_flip_v", "/Animation/Channels/LayerVerticalFlip=Layer Vertical Flip", 1, 0},
    {10007, "channel_layer_sh", "/Animation/Channels/LayerShear=Layer Shear", 1, 0},
    {10008, "channel_layer_follow", "/Animation/Channels/PathFollowing=Path Following", 1, FLAG_A},
    {10009, "channel_physics", "/Animation/Channels/PhysicsNudge=Physics Nudge", 1, 0},
    {10010, "channel_physics", "/Animation/Channels/PhysicsMotorSpeed=Physics Motor Speed", 1, 0},
    {10011, "channel_physics", "/Animation/Channels/PhysicsForceField=Physics Force Field", 1, FLAG_A},
    {10012, "channel_layer_vis", "/Animation/Channels/LayerVisibility=Layer Visibility", 1, FLAG_B | FLAG_C},
    {10013, "channel_layer_blur", "/Animation/Channels/LayerBlur=Layer Blur", 1, 0},
    {10014, "channel_layer_alpha", "/Animation/Channels/LayerOpacity=Layer Opacity", 1, 0},
    {10015, "channel_layer_ao", "/Animation/Channels/AutoShading=Auto Shading", 1, 0},
    {10016, "channel_layer_shadow", "/Animation/Channels/LayerShadow=Layer Shadow", 8, FLAG_B | FLAG_NOT_D},
    {10017, "channel_layer_shading", "/Animation/Channels/LayerShading=Layer Shading", 8, FLAG_B | FLAG_NOT_D},
    {10018, "channel_layer_mb", "/Animation/Channels/MotionBlur=Layer Motion Blur", 6, FLAG_B | FLAG_NOT_D},
    {10019, "channel_layer_perspshadow", "/Animation/Channels/PerspectiveShadow=Perspective Shadow", 5,
     FLAG_B | FLAG_NOT_D},
    {10020, "channel_layer_outline", "/Animation/Channels/Outline=Outline", 3, FLAG_A | FLAG_B | FLAG_NOT_D},
    {10100, "channel_camera_track", "/Animation/Channels/CameraTracking=Camera Tracking", 1, 0},
    {10101, "channel_camera_zoom", "/Animation/Channels/CameraZoom=Camera Zoom", 1, 0},
    {10102, "channel_camera_roll", "/Animation/Channels/CameraRoll=Camera Roll", 1, FLAG_E},
    {10103, "channel_camera_pantilt", "/Animation/Channels/CameraPanTilt=Camera Pan/Tilt", 1, FLAG_E},
    {10021, "channel_layer_all", "/Animation/Channels/AllChannels=All Channels", 0, FLAG_A | FLAG_NOT_D},
};

// Both constants are row positions in kBaseEntries, so adding or removing a row means adjusting
// them together with NumChannels.
constexpr int32_t kFirstCameraEntry = 21;
constexpr int32_t kAllChannels = 25;

} // namespace

int32_t KavoLayer::NumChannels()
{
    // One more than kAllChannels; the loops below use NumChannels() - 1 to leave out the
    // all-channels entry.
    return 26;
}

void KavoLayer::GetChannelInfo(int32_t id, KavoLayerChannel& info)
{
    // Reset comes before the range check, so an id outside the table leaves a cleared info and not
    // the previous entry's data.
    info.Reset();
    if (id < 0 || id > kAllChannels)
        return;
    const BaseEntry& entry = kBaseEntries[id];
    info.Describe(entry.channelID, entry.icon, entry.name);
    info.subChannelCount = entry.subChannels;
    info.separatorAfter = (entry.flags & FLAG_A) != 0;
    info.drawAsBar = (entry.flags & FLAG_B) != 0;
    info.clickToggles = (entry.flags & FLAG_C) != 0;
    // This bit is stored inverted: a row with flags 0 turns displayFlagD on, and a row with
    // FLAG_NOT_D turns it off.
    info.displayFlagD = (entry.flags & FLAG_NOT_D) == 0;
    info.displayFlagE = (entry.flags & FLAG_E) != 0;
    if (id == kAllChannels) {
        // Counted through the kind's own table, whose all-channels entry is always its last.
        int32_t total = 0;
        // A second object is needed because each nested call resets the one it is given, while
        // info already holds this entry's description.
        KavoLayerChannel other;
        for (int32_t i = 0; i < NumChannels() - 1; ++i) {
            GetChannelInfo(i, other);
            total += other.subChannelCount;
        }
        // Replaces the 0 from the table. Here that is 16 single entries, then 8 + 8 + 6 + 5 + 3,
        // then 4 camera entries: 50.
        info.subChannelCount = total;
    }
}

// The entries of fields come from the table of fields; the all-channels entry walks the others
// and the camera entries are the document's.
AnimChannel* KavoLayer::Channel(int32_t id, int32_t sub, KavoDoc* doc)
{
    // Without this check a negative sub would pass the first comparison of the walk below and be
    // handed to entry 0.
    if (sub < 0)
        return nullptr;
    if (id == kAllChannels) {
        KavoLayerChannel info;
        for (int32_t i = 0; i < NumChannels() - 1; ++i) {
            GetChannelInfo(i, info);
            // Flat position 20 loses 1 for each of entries 0 to 15, which leaves 4; that is below
            // the 8 of entry 16, so the result is Channel(16, 4).
            if (sub < info.subChannelCount)
                return Channel(i, sub, doc);
            sub -= info.subChannelCount;
        }
        return nullptr;
    }
    if (id < kFirstCameraEntry)
        return Fields().ChannelAt(*this, id, sub);
    // Camera entries have a single sub-channel and live in the document, so without one they yield
    // null, also when reached through the all-channels walk.
    if (!doc || sub != 0)
        return nullptr;
    switch (id) {
    case kFirstCameraEntry:
        // The camera pointers refer to members of the document and are valid only as long as it
        // is.
        return &doc->fCameraTrack;
    case kFirstCameraEntry + 1:
        return &doc->fCameraZoom;
    case kFirstCameraEntry + 2:
        return &doc->fCameraRoll;
    case kFirstCameraEntry + 3:
        return &doc->fCameraPanTilt;
    default:
        return nullptr;
    }
}
