// The common lines an older layer writes, wrapped in a vector-layer block with an empty mesh,
// read by the current vector layer as a document of version 11: every value arrives.
#include "legacy/layers/kavolayer.h"

#include "lib_kavo/channels/animchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/legacy/channels/channel_fixtures.h"
#include "tests/legacy/layers/layer_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every keyword read, most away from their defaults; the channels hold every key code but the
// cycle, whose key the current reader places differently in documents of version 11.
const char* const kBlock =
    "name \"Left arm\"\nvisible false\nrender_only true\nscale_compensation false\nrotate_to_follow true\n"
    "face_camera true\nmaskable false\ncamera_immune true\ndof_immune true\norigin 1.5 -2.25\n"
    "hsv_image \"\\\\server\\hsv.png\"\nparent_bone 2\n"
    "layer_shadow 2 0  0 1 true  6 3 false  1 0 0 1 1  1 0 0 2 0.1  1 0 0 1 0.2  2 0  0 1 0.5  9 4 0  "
    "1 0 0 1 10 20 30 40\n"
    "layer_shading 1 0 0 1 true  1 0 0 1 2  1 0 0 1 0.3  1 0 0 1 0.4  1 0 0 1 0.05  1 0 4 1 255 0 0 255\n"
    "motion_blur 1 0 0 1 true  1 0 0 1 3  1 0 0 1 2  2 0 0 1 200 8 0 100  1 0 0 1 50  1 0 0 1 0.1\n"
    "translation 3 0  0 1 0 0  10 2 1 2  20 0 3 4\nscale 2 0  0 1 1 1  5 1 2 -2\nrotation 1 0  0 4 0.5\n"
    "flip_h 2 0  0 3 false  7 3 true\nflip_v 1 0  0 3 true\nshear 1 0  3 1 0.1 0.2\n"
    "perspective 2 0  0 1 0.1 0.2  12 1 0.3 0.4\nblur 1 0  0 1 0.01\nalpha 2 0  0 1 255  15 0 0\n"
    "visibility 2 0  0 3 true  4 3 false\ndepth 2 0  0 1 0.5  5 1 1\nend_layer\n";

// The keywords are those the converter writes, not those of the block above: the single
// layer_shadow line, for instance, is spread over six written lines from layer_shadow_on to
// layer_shadow_color. Each is paired with the channel that has to receive it.
std::vector<std::pair<const char*, AnimChannel*>> CurrentChannels(MeshLayer& layer)
{
    // The pointers lead into the layer that was passed in, so the list is good for as long as that
    // layer lives.
    return {
        {"translation", &layer.fTranslation},
        {"scale", &layer.fScale},
        {"rotation_x", &layer.fRotationX},
        {"rotation_y", &layer.fRotationY},
        {"rotation_z", &layer.fRotationZ},
        {"flip_h", &layer.fFlipH},
        {"flip_v", &layer.fFlipV},
        {"shear", &layer.fShear},
        {"visibility", &layer.fVisibility},
        {"blur", &layer.fBlur},
        {"alpha", &layer.fAlpha},
        {"layer_shadow_on", &layer.fLayerShadow},
        {"layer_shadow_angle", &layer.fShadowAngle},
        {"layer_shadow_offset", &layer.fShadowOffset},
        {"layer_shadow_blur", &layer.fShadowBlur},
        {"layer_shadow_expansion", &layer.fShadowExpansion},
        {"layer_shadow_color", &layer.fShadowColor},
        {"layer_shading_on", &layer.fLayerShading},
        {"layer_shading_angle", &layer.fShadingAngle},
        {"layer_shading_offset", &layer.fShadingOffset},
        {"layer_shading_blur", &layer.fShadingBlur},
        {"layer_shading_contraction", &layer.fShadingContraction},
        {"layer_shading_color", &layer.fShadingColor},
        {"motion_blur_on", &layer.fMotionBlur},
        {"motion_blur_frames", &layer.fMotionBlurFrames},
        {"motion_blur_skip", &layer.fMotionBlurSkip},
        {"motion_blur_alpha_start", &layer.fMotionBlurAlphaStart},
        {"motion_blur_alpha_end", &layer.fMotionBlurAlphaEnd},
        {"motion_blur_radius", &layer.fMotionBlurRadius},
    };
}

} // namespace

TEST(ConvertedLegacyLayer, IsReadByTheCurrentVectorLayerWithEveryValue)
{
    kavo_v4::KavoLayer legacy;
    ASSERT_TRUE(test::LoadLayer(legacy, kBlock, 10));
    // Kept apart from the wrapped block because it is used twice: as input for the current reader
    // and, line by line, as the expected text of every channel.
    const std::string lines = test::WrittenValues(legacy);
    const std::string block = "{\n" + lines + "\tmesh\n\t[\n\t]\n}\n";

    MeshLayer current;
    QV_MemStream stream;
    test::FillStream(stream, block, 11);
    // Fatal, since after a failed read every check below would fail as well and bury the reader's
    // own error text.
    ASSERT_TRUE(current.Load(stream)) << stream.ErrorText().Buffer() << "\n" << block;

    EXPECT_STREQ(current.name.Buffer(), "Left arm");
    EXPECT_FLOAT_EQ(current.origin.x, 1.5f);
    EXPECT_FLOAT_EQ(current.origin.y, -2.25f);
    EXPECT_EQ(current.parentBone, 2);
    EXPECT_FALSE(current.visible);
    EXPECT_TRUE(current.renderOnly);
    EXPECT_FALSE(current.scaleCompensation);
    EXPECT_TRUE(current.rotateToFollow);
    EXPECT_TRUE(current.faceCamera);
    // The old flag "maskable false" arrives as masking mode 1; a layer left maskable is written as
    // 0.
    EXPECT_EQ(current.masking, 1);
    EXPECT_TRUE(current.cameraImmune);
    EXPECT_TRUE(current.dofImmune);
    // The path begins with two backslashes and has a single one further on. All three must come
    // through, so neither writer nor reader may treat them as escapes.
    EXPECT_STREQ(current.HsvImage().Buffer(), "\\\\server\\hsv.png");

    // Each channel is saved again from the current layer and compared with the line it was read
    // from, which covers frames, codes and values without naming them one by one.
    for (const auto& [keyword, channel] : CurrentChannels(current)) {
        SCOPED_TRACE(keyword);
        const std::string written = test::WrittenLine(lines, keyword);
        // An empty line means the converter left the keyword out. Stopping here also keeps the
        // erase below from running on an empty list.
        ASSERT_FALSE(written.empty());
        // The binding is copied under its own name because C++17 lambdas cannot capture structured
        // bindings.
        const std::string again = test::WrittenText([channel = channel](QV_IoStream& out) { channel->Save(out, false); });
        std::vector<std::string> expected = test::Words(written);
        // The written line starts with its keyword, while the channel saves just its bracketed
        // block, so the first word has to go before the two can match.
        expected.erase(expected.begin());
        EXPECT_EQ(test::Words(again), expected) << again;
    }
}
