// Gathering a vector layer's textures and its shapes' effect files beside a saved document.
#include "lib_kavo/layers/vector/meshlayer.h"

#include <filesystem>
#include <string>

#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/styles/k_shapestyle.h"
#include "lib_kavo/styles/k_style.h"
#include "tests/lib_kavo/vector_fixtures.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

namespace {

// An effect that notes the folder it was asked to gather into.
class GatheringEffect : public K_ShapeStyle {
public:
    // Keeps a reference, so the test's own string receives the folder when GatherMedia runs, even
    // though the style holds the effect.
    explicit GatheringEffect(std::string& folder) : fFolder(folder) {}
    void GatherMedia(KavoDoc*, const QV_Path& folder) override { fFolder = folder.Buffer(); }

private:
    std::string& fFolder;
};

} // namespace

TEST(MeshLayerMedia, TexturesGoIntoImagesAndEachShapesEffectsGatherTheirOwn)
{
    test::TempFolder media{"velmo_textures"};
    test::TempFolder gathered{"velmo_gathered_textures"};
    test::WriteFile(media.Join("paper.png"), "paper bytes");
    // A directory with a picture's name, which has to be told apart by more than its extension.
    std::filesystem::create_directories(media.Join("chalk.png"));

    MeshLayer layer;
    layer.fFillTexture = media.Join("paper.png").c_str();
    // Documents name their textures: a folder dressed as a picture is not copied.
    layer.fLineTexture = media.Join("chalk.png").c_str();
    K_Shape* shape = test::ShapeOver(layer.fMesh, test::Square(layer.fMesh, 0, 0, 1), true);
    std::string fillFolder, lineFolder;
    shape->fMyStyle.fFillEffect2 = new GatheringEffect(fillFolder);
    shape->fMyStyle.fLineEffect = new GatheringEffect(lineFolder);

    layer.GatherMedia(gathered.Path().c_str());
    // The layer's path is rewritten relative to the gathered folder, where the copy lies under
    // Images.
    EXPECT_STREQ(layer.fFillTexture.Buffer(), "Images/paper.png");
    EXPECT_EQ(test::ReadFile(gathered.Join("Images/paper.png")), "paper bytes");
    // What isn't copied keeps its full path.
    EXPECT_EQ(std::string(layer.fLineTexture.Buffer()), media.Join("chalk.png"));
    // Effects are given the top folder and not its Images subfolder.
    EXPECT_EQ(fillFolder, gathered.Path());
    EXPECT_EQ(lineFolder, gathered.Path());
}

TEST(MeshLayerMedia, ShapeEffectChannelsAreListedShapeByShapeFillsFirst)
{
    MeshLayer layer;
    K_Shape* plain = test::ShapeOver(layer.fMesh, test::Square(layer.fMesh, 0, 0, 1), true);
    K_Shape* shaded = test::ShapeOver(layer.fMesh, test::Square(layer.fMesh, 2, 0, 1), true);
    (void)plain;
    K_ShapeStyle* gradient = K_ShapeStyle::CreateStyleOfType(SS_COMMAND_FIRST + SS_TYPE_GRADIENT2);
    ASSERT_NE(gradient, nullptr);
    // Sub-channel 1 is read below, so the gradient needs at least two.
    ASSERT_GT(gradient->CountChannels(), 1);
    shaded->fMyStyle.fFillEffect2 = gradient;
    KavoLayerChannel info;
    layer.GetChannelInfo(8, info);
    // Channel 8 covers the effects of all shapes. The plain shape has none and adds nothing, so
    // the gradient's channels start at index 0.
    EXPECT_EQ(info.subChannelCount, gradient->CountChannels());
    EXPECT_EQ(layer.Channel(8, 1, nullptr), gradient->Channel(1));
    // The index just past the last sub-channel yields null.
    EXPECT_EQ(layer.Channel(8, gradient->CountChannels(), nullptr), nullptr);
    layer.GetChannelInfo(9, info);
    // Channel 9 lists selected shapes only, so it stays empty until the flag is set.
    EXPECT_EQ(info.subChannelCount, 0);
    shaded->fSelected = true;
    layer.GetChannelInfo(9, info);
    EXPECT_EQ(info.subChannelCount, gradient->CountChannels());
    EXPECT_EQ(layer.Channel(9, 0, nullptr), gradient->Channel(0));
}
