// The generic part of every layer's block: what files and memory hold, the order, the readers of
// older formats and the failure texts.
#include "lib_kavo/layers/kavolayer.h"

#include "framework/core/streams/qv_filestream.h"
#include "framework/core/streams/qv_memstream.h"
#include "lib_kavo/document/kavodoc.h"
#include "tests/lib_kavo/geometry_fixtures.h"
#include "tests/lib_kavo/layer_fixtures.h"
#include "tests/lib_kavo/record_corruptions.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::GenericBlockLayer;
using test::HasLine;

// Channels that a file holds only when they are in use, while a memory stream holds them always.
const char* const kEffectChannels[] = {"visibility", "blur", "alpha", "ambient_occlusion"};
// Section headings under the same rule; a section left out takes its channels with it.
const char* const kEffectSections[] = {"### layer shadow", "### layer shading", "### perspective shadow",
                                       "### motion blur", "### layer outline"};
// Unlike the lists above, these depend on the noise amplitude alone and not on the kind of stream.
const char* const kNoiseLines[] = {"layer_shadow_noise_amp", "layer_shadow_noise_scale", "layer_shading_noise_amp",
                                   "layer_shading_noise_scale"};

// ToMemory and ToFile give the text that one layer produces in each kind of stream, and Load goes
// the other way. The stream is a member so that a test can still ask for its error, or read the
// words left in it, after Load has returned.
class KavoLayerBlockTest : public ::testing::Test {
protected:
    std::string ToMemory(KavoLayer& layer)
    {
        return test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); });
    }
    std::string ToFile(KavoLayer& layer)
    {
        // Each call writes to the same name in the temporary folder, so only the text of the
        // latest call is on disk.
        return test::WrittenToFile(fFolder.Join("layer.velm"), [&layer](QV_IoStream& stream) { layer.Save(stream); });
    }
    // Loads the block text into the layer from a memory stream at the version.
    bool Load(KavoLayer& layer, const std::string& text, int32_t version = 32)
    {
        // The stream is replaced on each load, so Error() speaks of the latest load only.
        Refill(text, version);
        return layer.Load(*fStream);
    }
    // A fresh stream holding the text: a stream keeps its first error for good.
    QV_MemStream& Refill(const std::string& text, int32_t version = 32)
    {
        // This destroys the previous stream, so a reference returned by an earlier call must not
        // be used after it.
        fStream = std::make_unique<QV_MemStream>();
        test::FillStream(*fStream, text, version);
        return *fStream;
    }
    std::string Error() const { return fStream->ErrorText().Buffer(); }

    test::TempFolder fFolder {"velmo_layerblock"};
    // Starts out as an empty stream so that Error() has something to ask even before the first
    // load.
    std::unique_ptr<QV_MemStream> fStream = std::make_unique<QV_MemStream>();
};

TEST_F(KavoLayerBlockTest, ANewLayerInAFileLeavesOutUnusedEffectsWhileMemoryKeepsThemAll)
{
    GenericBlockLayer layer;
    const std::string file = ToFile(layer);
    const std::string memory = ToMemory(layer);
    // What holds in both kinds: the two general headings are present, while actions, noise, the
    // lock and metadata are missing because the new layer has none of them.
    for (const std::string& text : {file, memory}) {
        EXPECT_TRUE(HasLine(text, "### layer effects"));
        EXPECT_TRUE(HasLine(text, "### physics"));
        EXPECT_FALSE(HasLine(text, "### actions"));
        for (const char* noise : kNoiseLines)
            EXPECT_FALSE(HasLine(text, noise)) << noise;
        EXPECT_FALSE(HasLine(text, "locked true"));
        EXPECT_FALSE(HasLine(text, "metadata"));
    }
    for (const char* channel : kEffectChannels) {
        EXPECT_FALSE(HasLine(file, channel)) << channel;
        EXPECT_TRUE(HasLine(memory, channel)) << channel;
    }
    for (const char* section : kEffectSections) {
        EXPECT_FALSE(HasLine(file, section)) << section;
        EXPECT_TRUE(HasLine(memory, section)) << section;
    }
    // Searched for anywhere in the text, because the keyword is followed by a value and neither
    // value may appear in a file.
    EXPECT_EQ(file.find("secondary_selection"), std::string::npos);
    EXPECT_TRUE(HasLine(memory, "secondary_selection false"));
    EXPECT_NE(file.find("\r\n"), std::string::npos) << "the file stream writes its own line ends";
}

TEST_F(KavoLayerBlockTest, EffectsAreWrittenToFilesOnlyWhenTheyAreInUse)
{
    struct Case {
        const char* what;
        std::function<void(KavoLayer&)> change;
        const char* line;
        bool inFile;
    };
    // A key after frame 0 counts as use even where it changes nothing, such as opacity 1 at frame
    // 5. A value within a tiny distance of the default does not count: 0.9999995 is only 5e-7
    // below full opacity. An outline width without the outline switched on does not bring its
    // section into the file.
    const std::vector<Case> cases = {
        {"hidden", [](KavoLayer& l) { l.fVisibility.SetValue(0, false); }, "visibility", true},
        {"visibility keyed", [](KavoLayer& l) { l.fVisibility.SetValue(10, true); }, "visibility", true},
        {"blurred", [](KavoLayer& l) { l.fBlur.SetValue(0, 0.01f); }, "blur", true},
        {"blur of 1e-7", [](KavoLayer& l) { l.fBlur.SetValue(0, 1e-7f); }, "blur", false},
        {"opacity just below full", [](KavoLayer& l) { l.fAlpha.SetValue(0, 0.9999995f); }, "alpha", false},
        {"half opacity", [](KavoLayer& l) { l.fAlpha.SetValue(0, 0.5f); }, "alpha", true},
        {"opacity keyed", [](KavoLayer& l) { l.fAlpha.SetValue(5, 1.0f); }, "alpha", true},
        {"occlusion", [](KavoLayer& l) { l.ambientOcclusion.SetValue(0, 0.2f); }, "ambient_occlusion", true},
        {"shadow on", [](KavoLayer& l) { l.fLayerShadow.SetValue(0, true); }, "### layer shadow", true},
        {"shading keyed", [](KavoLayer& l) { l.fLayerShading.SetValue(3, false); }, "### layer shading", true},
        {"perspective on", [](KavoLayer& l) { l.fPerspectiveShadow.SetValue(0, true); }, "### perspective shadow", true},
        {"motion blur on", [](KavoLayer& l) { l.fMotionBlur.SetValue(0, true); }, "### motion blur", true},
        {"outline on", [](KavoLayer& l) { l.fLayerOutline.SetValue(0, true); }, "### layer outline", true},
        {"outline width alone", [](KavoLayer& l) { l.fOutlineWidth.SetValue(0, 0.5f); }, "### layer outline", false},
    };
    for (const Case& c : cases) {
        GenericBlockLayer layer;
        c.change(layer);
        // Every case starts from a fresh layer with one change, so the line in the file can only
        // come from that change.
        EXPECT_EQ(HasLine(ToFile(layer), c.line), c.inFile) << c.what;
        EXPECT_TRUE(HasLine(ToMemory(layer), c.line)) << c.what;
    }
}

TEST_F(KavoLayerBlockTest, NoiseLinesFollowTheAmplitudeInEveryKindOfStream)
{
    GenericBlockLayer layer;
    // Shadow and shading are on here, which shows that the effect being on is not enough to bring
    // in its noise lines.
    layer.fLayerShadow.SetValue(0, true);
    layer.fLayerShading.SetValue(0, true);
    EXPECT_FALSE(HasLine(ToMemory(layer), "layer_shadow_noise_amp"));
    EXPECT_FALSE(HasLine(ToFile(layer), "layer_shading_noise_amp"));

    layer.fShadowNoiseAmp.SetValue(0, 0.3f);
    // The shading amplitude is keyed twice but with 0 both times: being animated is enough to have
    // its lines written. The shadow amplitude gets there by its value, 0.3 at frame 0. The scale
    // lines come along although no scale was touched.
    layer.fShadingNoiseAmp.SetValue(10, 0.0f);
    layer.fShadingNoiseAmp.SetValue(20, 0.0f);
    for (const std::string& text : {ToMemory(layer), ToFile(layer)}) {
        for (const char* noise : kNoiseLines)
            EXPECT_TRUE(HasLine(text, noise)) << noise;
    }
}

TEST_F(KavoLayerBlockTest, OptionalLinesAppearOnlyWhenTheyHoldSomething)
{
    GenericBlockLayer layer;
    layer.SetLocked(true);
    layer.metadata.Set("author", "someone");
    layer.SetHsvImage("/pictures/tint.png");
    layer.SetLayerScript("/scripts/wave.lua");
    const std::string memory = ToMemory(layer);
    EXPECT_TRUE(HasLine(memory, "locked true"));
    EXPECT_TRUE(HasLine(memory, "metadata"));
    EXPECT_NE(memory.find("\"author\"\t\"someone\""), std::string::npos);
    EXPECT_TRUE(HasLine(memory, "hsv_image \"/pictures/tint.png\""));
    EXPECT_TRUE(HasLine(memory, "layer_script \"/scripts/wave.lua\""));

    layer.SetLocked(false);
    // Reading metadata from an empty stream leaves no entries, so the keyword must disappear with
    // them.
    layer.metadata.ReadFrom(Refill(""));
    layer.SetHsvImage("");
    layer.SetLayerScript("");
    const std::string bare = ToMemory(layer);
    // The bare keywords are searched for, so neither an empty value nor a "false" may be left
    // behind.
    EXPECT_EQ(bare.find("locked"), std::string::npos);
    EXPECT_EQ(bare.find("metadata"), std::string::npos);
    EXPECT_EQ(bare.find("hsv_image"), std::string::npos);
    EXPECT_EQ(bare.find("layer_script"), std::string::npos);
}

TEST_F(KavoLayerBlockTest, GenericValuesComeInTheirFixedOrder)
{
    GenericBlockLayer layer;
    layer.SetLocked(true);
    layer.metadata.Set("k", "v");
    layer.SetHsvImage("/h.png");
    layer.SetLayerScript("/s.lua");
    // The actions heading and the action line are written only for a layer that holds an action,
    // so one is created and then left for the main timeline.
    layer.ActivatePose("wave", true);
    layer.ActivatePose(nullptr, false);
    const std::vector<std::string> lines = test::Lines(ToMemory(layer));
    const std::vector<std::string> order = {
        "{", "### generic layer values", "secondary_selection", "name", "quality_flags", "animated_layer_effects",
        "origin", "parent_bone", "visible", "render_only", "edit_only", "scale_compensation", "rotate_to_follow",
        "face_camera", "masking", "mask_expansion", "blend_mode", "camera_immune", "dof_immune", "locked",
        "metadata", "hsv_image", "timing_offset", "follow_layer", "follow_curve", "follow_bending", "random_num",
        "layer_script", "### transforms", "translation", "scale", "rotation_x", "rotation_y", "rotation_z",
        "flip_h", "flip_v", "shear", "following", "physics_nudge", "### layer effects", "visibility", "blur",
        "alpha", "ambient_occlusion", "### layer shadow", "layer_shadow_on", "layer_shadow_angle",
        "layer_shadow_offset", "layer_shadow_blur", "layer_shadow_expansion", "layer_shadow_color",
        "### layer shading", "layer_shading_on", "layer_shading_angle", "layer_shading_offset",
        "layer_shading_blur", "layer_shading_contraction", "layer_shading_color", "### perspective shadow",
        "perspective_shadow_on", "perspective_shadow_blur", "perspective_shadow_scale", "perspective_shadow_shear",
        "perspective_shadow_color", "### motion blur", "motion_blur_on", "motion_blur_frames", "motion_blur_skip",
        "motion_blur_alpha_start", "motion_blur_alpha_end", "motion_blur_radius", "### layer outline",
        "layer_outline_on", "layer_outline_width", "layer_outline_color", "### physics", "physics_enabled",
        "physics_static", "physics_sleeping", "physics_respawn", "physics_velocity", "physics_density",
        "physics_friction", "physics_restitution", "physics_pivot", "physics_enable_motor", "physics_motor_speed",
        "physics_motor_torque", "physics_force_field", "physics_force_field_vector", "### actions", "action", "}"};
    // Each expected keyword starts a line after the line of the one before it.
    size_t at = 0;
    for (const std::string& keyword : order) {
        // A line matches if it is the keyword alone or the keyword and a blank.
        // "scale_compensation true" therefore does not pass for "scale".
        while (at < lines.size() && lines[at] != keyword && lines[at].rfind(keyword + " ", 0) != 0)
            ++at;
        // The search only moves forward, so a keyword that comes too early is passed over and then
        // reported here as missing. Lines that are not in the list are skipped without complaint.
        ASSERT_LT(at, lines.size()) << keyword << " missing or out of order";
        ++at;
    }
}

TEST_F(KavoLayerBlockTest, TheTwoChannelKeywordLinesOfPhysicsEndWithABlank)
{
    GenericBlockLayer layer;
    const std::string memory = ToMemory(layer);
    // The raw text is searched so that the tab before the keyword and the blank before the line
    // end both count.
    EXPECT_NE(memory.find("\tphysics_motor_speed \n\t["), std::string::npos);
    EXPECT_NE(memory.find("\tphysics_force_field_vector \n\t["), std::string::npos);
    EXPECT_NE(memory.find("\ttranslation\n\t["), std::string::npos) << "other channel lines hold the keyword alone";
    EXPECT_NE(ToFile(layer).find("physics_motor_speed \r\n"), std::string::npos);
}

TEST_F(KavoLayerBlockTest, TheFollowedLayerIsWrittenByItsPresentNumberInTheDocument)
{
    KavoDoc doc;
    // Layers are numbered from 0 in the order they were added, so followed has number 1.
    auto* bottom = new GenericBlockLayer;
    auto* followed = new GenericBlockLayer;
    auto* follower = new GenericBlockLayer;
    doc.AddLayer(bottom);
    doc.AddLayer(followed);
    doc.AddLayer(follower);
    follower->followLayer = followed;
    follower->followLayerSerial = followed->Serial();
    // A stale number: the pointer must win over it when the layer is saved.
    follower->followLayerID = 7;
    EXPECT_TRUE(HasLine(ToMemory(*follower), "follow_layer 1"));
    // Saving also stores the fresh number in the layer, so Save can change the object it writes.
    EXPECT_EQ(follower->followLayerID, 1);

    // Without a document there is nothing to count in, and the stored number is written.
    GenericBlockLayer alone;
    // This layer was never added to a document, so its pointer cannot be turned into a number and
    // 7 stays as it is.
    alone.followLayer = followed;
    alone.followLayerID = 7;
    EXPECT_TRUE(HasLine(ToMemory(alone), "follow_layer 7"));
    // The follower lets go of its sibling before the document is destroyed. The layer alone is
    // declared after doc and therefore goes first.
    follower->followLayer = nullptr;
}

// A layer with every generic value away from its default.
void MakeRich(KavoLayer& layer, const std::string& folder)
{
    layer.SetName("Rich layer");
    layer.SetSecondarySelection(true);
    // All eleven low bits, 2047, against the default of 2046.
    layer.qualityFlags = 0x7ff;
    layer.animatedLayerEffects = true;
    layer.origin = QV_Vector2(0.25f, -1.5f);
    layer.parentBone = 3;
    layer.visible = false;
    layer.renderOnly = true;
    layer.editOnly = true;
    layer.scaleCompensation = false;
    layer.rotateToFollow = true;
    layer.faceCamera = true;
    layer.masking = MM_ADD_MASK;
    layer.maskExpansion = true;
    layer.blendMode = 4;
    layer.cameraImmune = true;
    layer.dofImmune = true;
    layer.SetLocked(true);
    // The line break inside the value tests that it survives a format that is read line by line.
    layer.metadata.Set("note", "line one\nline two");
    // Image and script lie under the given folder, so a document saved in that folder can write
    // them as relative paths.
    layer.SetHsvImage((folder + "/tint.png").c_str());
    layer.timingOffset = 12;
    // Only the number is set and no layer pointer, so it is written just as it stands.
    layer.followLayerID = 4;
    layer.followCurveID = 2;
    layer.followBending = true;
    layer.randomNum = 4242;
    layer.SetLayerScript((folder + "/scripts/wave.lua").c_str());
    layer.fTranslation.SetValue(24, QV_Vector3(1.0f, 2.0f, 3.0f));
    layer.fRotationZ.SetValue(48, 1.25f);
    layer.fFlipH.SetValue(6, true);
    layer.fBlur.SetValue(0, 0.02f);
    layer.fAlpha.SetValue(30, 0.5f);
    layer.fLayerShadow.SetValue(0, true);
    // Without an amplitude the noise lines would be missing from the text and the round trip would
    // not cover them.
    layer.fShadowNoiseAmp.SetValue(0, 0.4f);
    layer.fMotionBlur.SetValue(12, true);
    layer.fOutlineColor.SetValue(0, rgb_color{10, 20, 30, 40});
    KavoPhysicsOptions& physics = layer.PhysicsOptions();
    physics.fPhysicsEnabled = false;
    physics.fStaticBody = true;
    physics.fSleeping = true;
    physics.fRespawnInterval = 48;
    physics.fInitialVelocity = QV_Vector2(0.5f, -0.75f);
    physics.fDensity = 2.5f;
    physics.fFriction = 0.125f;
    physics.fRestitution = 0.875f;
    physics.fPivotOnOrigin = true;
    physics.fEnableMotor = true;
    physics.fMotorSpeed.SetValue(10, 6.0f);
    physics.fMotorTorque = 500.0f;
    physics.fForceObject = true;
    physics.fForceVector.SetValue(0, QV_Vector2(-1.0f, 0.5f));
    layer.ActivatePose("walk", true);
    layer.ActivatePose("run", true);
    layer.ActivatePose(nullptr, false);
    // Set only after both poses exist, because creating an action resets its key code to 0. Index
    // 0 is walk and index 1 is run, in the order of creation.
    layer.actionKeys[0] = 'w';
    layer.actionKeys[1] = 'r';
}

TEST_F(KavoLayerBlockTest, ABlockReadBackWritesTheSameTextInBothKindsOfStream)
{
    GenericBlockLayer rich;
    MakeRich(rich, fFolder.Path());

    const std::string memory = ToMemory(rich);
    GenericBlockLayer fromMemory;
    ASSERT_TRUE(Load(fromMemory, memory)) << Error();
    // Comparing the whole text covers every value that is written. The single checks below are
    // still needed, since a value that Save left out would be missing from both texts and go
    // unnoticed.
    EXPECT_EQ(ToMemory(fromMemory), memory);
    EXPECT_EQ(fromMemory.name, "Rich layer");
    EXPECT_EQ(fromMemory.actions.CountItems(), 2);
    EXPECT_EQ(fromMemory.actionKeys[1], 'r');
    EXPECT_EQ(fromMemory.physicsOptions.fMotorSpeed.GetValue(10), 6.0f);

    // The same path that ToFile writes to on the next line.
    const std::string path = fFolder.Join("layer.velm");
    const std::string file = ToFile(rich);
    EXPECT_NE(file.find("hsv_image \"tint.png\""), std::string::npos) << "paths beside the document are relative";
    QV_FileStream stream;
    ASSERT_EQ(stream.Open(path.c_str(), true), 0);
    // The block does not state its format version, so the stream must be told before the layer
    // reads from it.
    stream.SetVersion(32);
    GenericBlockLayer fromFile;
    ASSERT_TRUE(fromFile.Load(stream)) << stream.ErrorText().Buffer();
    // Closed before the last check, because ToFile writes to this same path again.
    stream.Close();
    // The relative path in the file is joined to the document's folder again, giving back the full
    // path that was set.
    EXPECT_STREQ(fromFile.HsvImage().Buffer(), fFolder.Join("tint.png").c_str());
    EXPECT_STREQ(fromFile.LayerScript().Buffer(), fFolder.Join("scripts/wave.lua").c_str());
    QV_String note;
    EXPECT_TRUE(fromFile.metadata.GetStringCopy("note", note));
    EXPECT_EQ(note, "line one\nline two");
    EXPECT_EQ(ToFile(fromFile), file);
}

TEST_F(KavoLayerBlockTest, ABlockWithFewKeywordsKeepsTheDefaultsOfTheRest)
{
    GenericBlockLayer layer;
    // Noted before loading, because the test relies on no fixed number for a new layer; loading
    // must leave it alone when the block does not mention it.
    const int32_t randomNum = layer.randomNum;
    // The brace inside the comment must not end the block, and the blank line must be skipped. The
    // second name comes after the closing brace, so reading it as part of the block would replace
    // "Few".
    ASSERT_TRUE(Load(layer, "{\n# a comment { with braces }\nname \"Few\"\n\n}\nname \"after the block\"\n"))
        << Error();
    EXPECT_EQ(layer.name, "Few");
    EXPECT_EQ(layer.qualityFlags, 2046);
    EXPECT_FALSE(layer.animatedLayerEffects);
    EXPECT_EQ(layer.randomNum, randomNum);
    EXPECT_EQ(layer.fScale.GetValue(0).x, 1.0f);
    // The words after the block are left for the reader of what follows.
    char word[64];
    ASSERT_TRUE(fStream->ReadWord(sizeof word, word));
    EXPECT_STREQ(word, "name");
}

TEST_F(KavoLayerBlockTest, BeforeFormat16EveryGenericKeywordTurnsOnAnimatedEffectsAndTheirPreview)
{
    // The text asks for flags of 2 and no animated effects. At format 15 the layer still ends up
    // with 2 + 1024 = 2050 and the effects on; at 16 the same text is taken at its word.
    const std::string text = "{\nquality_flags 2\nanimated_layer_effects false\nvisible true\n}\n";
    GenericBlockLayer old;
    ASSERT_TRUE(Load(old, text, 15)) << Error();
    EXPECT_EQ(old.qualityFlags, 2 | 1024);
    EXPECT_TRUE(old.animatedLayerEffects);

    GenericBlockLayer current;
    ASSERT_TRUE(Load(current, text, 16)) << Error();
    EXPECT_EQ(current.qualityFlags, 2);
    EXPECT_FALSE(current.animatedLayerEffects);
}

TEST_F(KavoLayerBlockTest, BeforeFormat20ActionKeysComeFromTheActionsPositions)
{
    std::string text = "{\n";
    for (int i = 1; i <= 11; ++i)
        text += "action \"a" + std::to_string(i) + "\"\n";
    text += "}\n";
    GenericBlockLayer layer;
    ASSERT_TRUE(Load(layer, text, 19)) << Error();
    ASSERT_EQ(layer.actions.CountItems(), 11);
    // Positions one to nine get the character codes of the digits 1 to 9, that is 49 to 57. The
    // tenth gets 48, the digit 0, and from the eleventh on there is no key.
    EXPECT_EQ(layer.actionKeys[0], 49);
    EXPECT_EQ(layer.actionKeys[1], 50);
    EXPECT_EQ(layer.actionKeys[2], 51);
    EXPECT_EQ(layer.actionKeys[8], 57);
    EXPECT_EQ(layer.actionKeys[9], 48);
    EXPECT_EQ(layer.actionKeys[10], 0);

    // From format 20 the key follows the name.
    GenericBlockLayer keyed;
    ASSERT_TRUE(Load(keyed, "{\naction \"jump\" 106\n}\n", 20)) << Error();
    EXPECT_EQ(keyed.actionKeys[0], 106);
}

TEST_F(KavoLayerBlockTest, ActionsPastThe128thKeepTheirNamesButNoKey)
{
    std::string text = "{\n";
    // Action number i carries the key code 1000 + i, so a code that slips to another place shows
    // at once: a128 sits at index 127 and must hold 1128.
    for (int i = 1; i <= 130; ++i)
        text += "action \"a" + std::to_string(i) + "\" " + std::to_string(1000 + i) + "\n";
    text += "}\n";
    GenericBlockLayer layer;
    ASSERT_TRUE(Load(layer, text)) << Error();
    ASSERT_EQ(layer.actions.CountItems(), 130);
    EXPECT_EQ(*static_cast<QV_String*>(layer.actions.ItemAt(128)), "a129");
    EXPECT_EQ(layer.actionKeys[127], 1128);
    const std::string written = ToMemory(layer);
    EXPECT_TRUE(HasLine(written, "action \"a128\" 1128"));
    // The code 1129 was in the text and had to be read past, but there is no place to keep it, so
    // it is written back as 0.
    EXPECT_TRUE(HasLine(written, "action \"a129\" 0"));
    EXPECT_TRUE(HasLine(written, "action \"a130\" 0"));
}

TEST_F(KavoLayerBlockTest, BeforeFormat25PhysicsMotionWasOneValueThatBecomesTheFirstKey)
{
    GenericBlockLayer layer;
    // Two keys from before the load, both later than the timing offset of 5, which the old single
    // value must clear away.
    layer.physicsOptions.fMotorSpeed.SetValue(20, 9.0f);
    layer.physicsOptions.fMotorSpeed.SetValue(40, 9.0f);
    ASSERT_TRUE(Load(layer,
                     "{\ntiming_offset 5\nphysics_motor_speed 2.5\nphysics_force_field_vector 0.5 -2\n}\n", 24))
        << Error();
    AnimVal& speed = layer.physicsOptions.fMotorSpeed;
    EXPECT_EQ(speed.GetValue(0), 2.5f);
    EXPECT_LE(speed.GetKeyWhen(speed.CountKeys() - 1), 5) << "keys after the layer's start are gone";
    QV_Vector2 force = layer.physicsOptions.fForceVector.GetValue(0);
    EXPECT_EQ(force.x, 0.5f);
    EXPECT_EQ(force.y, -2.0f);

    // At 25 the same line is no channel block.
    GenericBlockLayer current;
    // From format 25 on the keyword must be followed by a channel block, so a bare number there
    // fails the load.
    EXPECT_FALSE(Load(current, "{\nphysics_motor_speed 2.5\n}\n", 25));
}

TEST_F(KavoLayerBlockTest, MetadataReplacesWhatTheRecordHeld)
{
    GenericBlockLayer layer;
    layer.metadata.Set("old", "value");
    // The "QV_Message_end" pair closes the metadata. The name line after it is a keyword of the
    // block again, which the last check confirms.
    ASSERT_TRUE(Load(layer, "{\nmetadata\n\"new\"\t\"value\"\n\"QV_Message_end\"\t\"TRUE\"\nname \"n\"\n}\n")) << Error();
    EXPECT_FALSE(layer.metadata.HasKey("old"));
    EXPECT_TRUE(layer.metadata.HasKey("new"));
    EXPECT_EQ(layer.name, "n");
}

TEST_F(KavoLayerBlockTest, LoadingClearsTheActionsFirst)
{
    GenericBlockLayer layer;
    // An action left from before the load; if the list were only added to, the count below would
    // be 2.
    layer.ActivatePose("stale", true);
    layer.ActivatePose(nullptr, false);
    ASSERT_TRUE(Load(layer, "{\naction \"fresh\" 0\n}\n")) << Error();
    ASSERT_EQ(layer.actions.CountItems(), 1);
    EXPECT_EQ(*static_cast<QV_String*>(layer.actions.ItemAt(0)), "fresh");
}

TEST_F(KavoLayerBlockTest, EachFailureNamesItsKeywordsSiteAndTheLineItStoppedOn)
{
    struct Case {
        std::string text;
        int32_t version;
        std::string error;
    };
    std::vector<Case> cases;
    // Each pair is a keyword and the site number that its error text must carry. The texts differ
    // only in the keyword, so a number given to the wrong keyword fails its own case.
    const std::pair<const char*, int32_t> sites[] = {
        {"name", 4060}, {"secondary_selection", 4064}, {"quality_flags", 4065}, {"animated_layer_effects", 4066},
        {"origin", 4067}, {"parent_bone", 4068}, {"visible", 4069}, {"render_only", 4070}, {"edit_only", 4071},
        {"scale_compensation", 4072}, {"rotate_to_follow", 4073}, {"face_camera", 4074}, {"masking", 4075},
        {"mask_expansion", 4076}, {"blend_mode", 4077}, {"camera_immune", 4078}, {"dof_immune", 4079},
        {"hsv_image", 4083}, {"timing_offset", 4087}, {"follow_layer", 4088}, {"follow_curve", 4089},
        {"follow_bending", 4090}, {"random_num", 4092}, {"layer_script", 4096}, {"physics_enabled", 4152},
        {"physics_static", 4153}, {"physics_sleeping", 4154}, {"physics_respawn", 4155},
        {"physics_velocity", 4156}, {"physics_density", 4157}, {"physics_friction", 4158},
        {"physics_restitution", 4159}, {"physics_pivot", 4160}, {"physics_enable_motor", 4161},
        {"physics_motor_torque", 4162}, {"physics_force_field", 4163}, {"action", 4200}, {"locked", 4228}};
    for (const auto& [keyword, site] : sites)
        cases.push_back({"{\n" + std::string(keyword) + " x\n}\n", 32, test::ReadError("kavolayer", 2, site)});
    // Format 24 is needed here, since these two are read as plain values only before format 25. In
    // the vector the first number is good, so the failure comes from the second.
    cases.push_back({"{\nphysics_motor_speed x\n}\n", 24, test::ReadError("kavolayer", 2, 4170)});
    cases.push_back({"{\nphysics_force_field_vector 1 x\n}\n", 24, test::ReadError("kavolayer", 2, 4185)});
    // Here the action's name is fine and its key code fails, which has a site of its own, 4205 and
    // not 4200.
    cases.push_back({"{\naction \"a\" x\n}\n", 20, test::ReadError("kavolayer", 2, 4205)});
    cases.push_back({"{\nname \"cut off\"\n", 32, test::ReadError("kavolayer", 3, 418)});
    cases.push_back({"", 32, test::ReadError("kavolayer", 1, 418)});
    // A channel block reports its own failure, which stays the first one.
    cases.push_back({"{\ntranslation\n[\nkeys x\n]\n}\n", 32, test::ReadError("animvec3", 4, 50)});
    std::string longText = "{\n";
    for (int line = 2; line < 40; ++line)
        longText += line % 2 ? "# filler\n" : "visible true\n";
    cases.push_back({longText + "blur_radius 3\n}\n", 32, "Unknown keyword: blur_radius at line 40"});

    for (const Case& c : cases) {
        GenericBlockLayer layer;
        EXPECT_FALSE(Load(layer, c.text, c.version)) << c.text;
        EXPECT_EQ(Error(), c.error) << c.text;
    }
}

TEST_F(KavoLayerBlockTest, AFailedBlockKeepsWhatItReadAndTheStreamsFirstError)
{
    GenericBlockLayer layer;
    // Reading goes on after the bad blend_mode, so masking behind it still takes effect although
    // the load as a whole fails.
    QV_MemStream& stream = Refill("{\nname \"kept\"\nvisible false\nblend_mode x\nmasking 3\n}\n");
    // Set before loading, so the failure inside the block must not replace it.
    stream.SetErrorText("an earlier failure");
    EXPECT_FALSE(layer.Load(stream));
    EXPECT_EQ(Error(), "an earlier failure");
    EXPECT_EQ(layer.name, "kept");
    EXPECT_FALSE(layer.visible);
    EXPECT_EQ(layer.masking, MM_MASKED);
}

TEST_F(KavoLayerBlockTest, DamagedBlocksFailCleanlyAndTheLayerStaysUsable)
{
    GenericBlockLayer rich;
    MakeRich(rich, "/nowhere");
    const std::string original = ToMemory(rich);
    test::HostileReader<GenericBlockLayer> reader {
        [] { return std::make_unique<GenericBlockLayer>(); },
        [](GenericBlockLayer& layer, QV_IoStream& stream) { return layer.Load(stream); },
        [](GenericBlockLayer& layer) {
            // Every layer that comes out of a damaged text, whether its load failed or not, must
            // still be able to move to a frame and be saved.
            layer.SetCurFrame(30);
            // The text itself is thrown away; what matters is that saving runs to its end.
            test::WrittenText([&layer](QV_IoStream& stream) { layer.Save(stream); });
        },
        true};
    test::ExpectEveryCorruptionReadsCleanly(reader, original, test::Corruptions(original, 23, 400, 60, 200));
}

} // namespace
