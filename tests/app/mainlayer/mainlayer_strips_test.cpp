// The main layer's construction: the tool strip, the status bar, the playback strip and its
// row, how the strips look, the Reset Tool menu, the window's size limits, the layer's flags and
// what its destructor frees.
#include "app/mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/palettes/layerwnd.h"
#include "app/palettes/stylewnd.h"
#include "app/palettes/timelinewnd.h"
#include "app/palettes/toolwnd.h"
#include "framework/core/records/qv_message.h"
#include "framework/graphics/fonts/qv_font.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "framework/gui/widgets/widgetmetrics.h"
#include "framework/media/qv_audioplayer.h"
#include "lib_kavo/kavoglobals.h"
#include "scripting/kavo/kavoview.h"
#include "tests/app/mainlayer/mainlayerrun.h"

namespace {

using test::MainLayerRun;
using test::TestKavo;

// The status bar's expected height is the plain font's line height plus a quarter, in whole
// pixels: a line of 15 gives 15 + 3 = 18.
int32_t StatusHeight()
{
    const int32_t line = InterfaceFont(FONT_ROLE_PLAIN)->LineHeight();
    return line + line / 4;
}

TEST_F(MainLayerRun, TheToolStripHoldsTheLibraryWizardAndBeginnerControlsFromTheRight)
{
    for (const char* beginner : { "TRUE", "FALSE" }) {
        SCOPED_TRACE(beginner);
        // The settings have to be on disk before RunApp, because the beginner box takes its value
        // as the program starts.
        WriteSettings({ { "KavoVersion", "4021" }, { "BeginnerMode", beginner } });
        RunApp([&](TestKavo&, KavoWnd& window) {
            MainLayer& layer = *window.mainLayer;
            EXPECT_EQ(layer.FollowFlags(), 15);
            const CtrlView& strip = *layer.fToolStrip;
            EXPECT_EQ(strip.Frame().left, 0);
            // Frames include their right and bottom edges, so bottom + 1 is the first free row and
            // the strip touches the menu bar without a gap.
            EXPECT_EQ(strip.Frame().top, layer.fMenuBar->Frame().bottom + 1);
            EXPECT_EQ(strip.Width(), layer.Width());
            // With a standard widget height of 20 this is 24.44, rounded to 24, plus 8, so 32.
            EXPECT_EQ(strip.Height(), std::lround(1.222 * StandardWidgetHeight()) + 8);
            EXPECT_EQ(strip.FollowFlags(), 7);
            EXPECT_TRUE(strip.fRuleAtBottom);
            EXPECT_TRUE(strip.fOffersResetMenu);
            // Exactly three children means that no tool picture is present. The strip's reset menu
            // depends on a fourth.
            ASSERT_EQ(strip.CountChildren(), 3);
            EXPECT_EQ(strip.ChildAt(0), layer.fLibraryButton);
            EXPECT_EQ(strip.ChildAt(1), layer.fWizardButton);
            EXPECT_EQ(strip.ChildAt(2), layer.fBeginnerBox);
            EXPECT_EQ(layer.fLibraryButton->fLabel, "Library");
            EXPECT_EQ(layer.fLibraryButton->fMessage, 3255);
            EXPECT_EQ(layer.fWizardButton->fLabel, "Character Wizard");
            EXPECT_EQ(layer.fWizardButton->fMessage, 3258);
            EXPECT_EQ(layer.fBeginnerBox->fLabel, "Beginner's Mode");
            EXPECT_EQ(layer.fBeginnerBox->fMessage, 3010);
            EXPECT_EQ(layer.fBeginnerBox->Value(), std::string(beginner) == "TRUE");
            // The loop walks leftwards from the strip's width. In a strip 800 wide the first child
            // ends at 791, leaving the 8 columns 792 to 799 free. If that child starts at 700, the
            // next ends at 691, again 8 columns away.
            int32_t right = strip.Width();
            for (int32_t i = 0; i < 3; ++i) {
                const QV_View& child = *strip.ChildAt(i);
                EXPECT_EQ(child.Frame().right, right - 8 - 1) << i;
                EXPECT_EQ(child.Frame().top, (strip.Height() - child.Height()) / 2) << i;
                EXPECT_EQ(child.FollowFlags(), 6) << i;
                right = child.Frame().left;
            }
        });
    }
}

TEST_F(MainLayerRun, TheStatusBarLiesUnderTheToolStripOrAtTheBottomUnderThePlaybackStrip)
{
    for (const char* top : { "TRUE", "FALSE" }) {
        SCOPED_TRACE(top);
        WriteSettingsWithFloatingPalettes({ { "TopStatusBar", top } });
        RunApp([&](TestKavo&, KavoWnd& window) {
            MainLayer& layer = *window.mainLayer;
            const StatusBar& status = *layer.fStatusBar;
            const CtrlView& playback = *layer.fPlaybackStrip;
            // A font without a height would make the expected bar zero pixels high, and the
            // comparisons below would prove little.
            ASSERT_GT(StatusHeight(), 0);
            EXPECT_EQ(status.Height(), StatusHeight());
            EXPECT_EQ(status.Width(), layer.Width());
            EXPECT_EQ(playback.Width(), layer.Width());
            EXPECT_EQ(playback.Height(), StandardWidgetHeight() + 4);
            EXPECT_EQ(playback.FollowFlags(), 13);
            EXPECT_FALSE(playback.fRuleAtBottom);
            EXPECT_FALSE(playback.fOffersResetMenu);
            // The setting moves the status bar between two places. At the top it follows the tool
            // strip and the playback strip gets the last row; at the bottom it takes the last row
            // itself and pushes the playback strip up.
            if (std::string(top) == "TRUE") {
                EXPECT_EQ(status.Frame().top, layer.fToolStrip->Frame().bottom + 1);
                EXPECT_EQ(status.FollowFlags(), 7);
                EXPECT_EQ(playback.Frame().bottom, layer.Height() - 1);
            } else {
                EXPECT_EQ(status.Frame().bottom, layer.Height() - 1);
                EXPECT_EQ(status.FollowFlags(), 13);
                // The two strips touch: the playback strip's last row is the one directly above
                // the status bar.
                EXPECT_EQ(playback.Frame().bottom, status.Frame().top - 1);
            }
        });
    }
}

TEST_F(MainLayerRun, ThePlaybackRowHoldsItsButtonsFieldsAndLabelsCentredInTheStrip)
{
    WriteSettingsWithFloatingPalettes();
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        const QV_LayoutView& row = *layer.fPlaybackRow;
        EXPECT_EQ(row.Parent(), layer.fPlaybackStrip);
        EXPECT_EQ(row.Spacing(), 1);
        EXPECT_FALSE(row.IsColumn());
        // The table is in the row's order, from left to right, and entry i must also be
        // fPlaybackButtons[i]. The commands are not consecutive, as 1103 has no button here, so
        // they can't be computed from the index.
        const struct {
            const char* picture;
            const char* toolTip;
            int32_t command;
        } buttons[] = {
            { "prev_key", "Previous Keyframe", 1100 }, { "rewind", "Rewind", 1101 },
            { "step_back", "Step Back", 1102 },        { "play", "Play/Stop", 1104 },
            { "step_forward", "Step Forward", 1105 },  { "forward", "Jump To End", 1106 },
            { "next_key", "Next Keyframe", 1107 },
        };
        // Seven buttons, a gap of 8, the label and field of the current frame, a gap of 2, the
        // label and field of the end frame, another gap of 8 and the mute button make 15. The
        // fixed indices below depend on this order.
        ASSERT_EQ(row.CountChildren(), 15);
        for (int32_t i = 0; i < 7; ++i) {
            SCOPED_TRACE(buttons[i].picture);
            auto* button = dynamic_cast<QV_Button*>(row.ChildAt(i));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button, layer.fPlaybackButtons[i]);
            // Pointers are compared, not pixels: asking for the same picture name again has to
            // return the very image the button holds.
            EXPECT_EQ(button->fImage, GetResourceImage(buttons[i].picture));
            EXPECT_EQ(button->fToolTipText, buttons[i].toolTip);
            EXPECT_EQ(button->fMessage, buttons[i].command);
            // The shipped picture, not the placeholder of a missing one.
            EXPECT_EQ(button->fImage->Width(), 24);
            EXPECT_EQ(button->fImage->Height(), 18);
        }
        EXPECT_EQ(row.ChildAt(7)->Width(), 8);
        EXPECT_EQ(dynamic_cast<QV_StaticText*>(row.ChildAt(8))->fText, "Frame");
        EXPECT_EQ(row.ChildAt(9), layer.fFrameField);
        EXPECT_EQ(row.ChildAt(10)->Width(), 2);
        EXPECT_EQ(dynamic_cast<QV_StaticText*>(row.ChildAt(11))->fText, "of");
        EXPECT_EQ(row.ChildAt(12), layer.fEndFrameField);
        EXPECT_EQ(row.ChildAt(13)->Width(), 8);
        EXPECT_EQ(row.ChildAt(14), layer.fMuteButton);
        EXPECT_EQ(layer.fMuteButton->fImage, GetResourceImage("nomute"));
        EXPECT_EQ(layer.fMuteButton->fToolTipText, "Mute");
        EXPECT_EQ(layer.fMuteButton->fMessage, 3214);
        // Each field is as wide as a full time code.
        QV_TextControl sample(0, "00:00:00:00", 0, FIELD_TEXT);
        for (QV_TextControl* field : { layer.fFrameField, layer.fEndFrameField })
            EXPECT_EQ(field->Width(), sample.Width());
        // The controls were brought up to date for the started program's document.
        EXPECT_STREQ(layer.fEndFrameField->Value(), std::to_string(layer.fDocument->EffectiveEndFrame()).c_str());
        EXPECT_EQ(layer.fFrameField->fMessage, 3001);
        EXPECT_EQ(layer.fEndFrameField->fMessage, 3002);
        // The right edge is inclusive, so right + 1 would touch the neighbour and right + 2 leaves
        // the one pixel of spacing.
        for (int32_t i = 1; i < row.CountChildren(); ++i)
            EXPECT_EQ(row.ChildAt(i)->Frame().left, row.ChildAt(i - 1)->Frame().right + 2) << "spacing 1 at " << i;
        // Half of the space left over, rounded down: a row 501 wide in a strip of 800 starts at
        // 149.
        EXPECT_EQ(row.Frame().left, (layer.fPlaybackStrip->Width() - row.Width()) / 2);

        // The started program's document shows in one canvas view, with no tool yet; playback
        // ends at the document's end frame.
        ASSERT_NE(layer.fDocument, nullptr);
        EXPECT_EQ(layer.fViewCount, 1);
        ASSERT_NE(layer.fViews[0], nullptr);
        // There are four view slots, and the ones not in use must be null.
        for (int32_t i = 1; i < 4; ++i)
            EXPECT_EQ(layer.fViews[i], nullptr) << i;
        EXPECT_EQ(layer.fActiveView, layer.fViews[0]);
        EXPECT_EQ(layer.fViews[0]->fDocument, layer.fDocument);
        EXPECT_EQ(layer.fActiveTool, nullptr);
        // fPlayEnd follows EndFrame, while the end frame field above shows EffectiveEndFrame. They
        // are separate calls, so neither should be swapped for the other.
        EXPECT_EQ(layer.fPlayEnd, layer.fDocument->EndFrame());
        EXPECT_TRUE(Alerts().shown.empty()) << "every picture was found";
    });
}

// The grey of the layer's back image at (x, y).
int32_t Grey(MainLayer& layer, int32_t x, int32_t y)
{
    // Reads the layer's back image, so RenderViews has to run first or the pixels are not those of
    // the current strips. One channel stands for the colour because all three are checked to be
    // equal.
    QV_PixelBuffer pixels;
    EXPECT_EQ(layer.BackImage().GetPixelBuffer(pixels), 0);
    const uint8_t* p = pixels.PixelAt(x, y);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << ", " << y;
    return p[0];
}

TEST_F(MainLayerRun, TheStripsShowTheirGradientWithTheDarkRuleOnTheOutsideAndTheGreyOneInside)
{
    WriteSettingsWithFloatingPalettes();
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        layer.RenderViews();
        // Left of every child: the tool strip's buttons sit at the right, the row in the middle.
        const int32_t x = 2;
        const QV_Rect tool = layer.fToolStrip->Frame();
        EXPECT_EQ(Grey(layer, x, tool.top), 0xCF);
        // Stops before the last two rows, which belong to the rules. Equal neighbours are allowed:
        // from 0xCF down to 0xBA there are only 21 steps, so a higher strip has to repeat some
        // greys.
        for (int32_t y = tool.top + 1; y < tool.bottom - 1; ++y)
            EXPECT_LE(Grey(layer, x, y), Grey(layer, x, y - 1)) << "darker downwards at " << y;
        // The last visible row of the gradient lies above the rules and need not reach the end
        // colour exactly, hence the tolerance.
        EXPECT_NEAR(Grey(layer, x, tool.bottom - 2), 0xBA, 3);
        EXPECT_EQ(Grey(layer, x, tool.bottom - 1), 0xA3);
        EXPECT_EQ(Grey(layer, x, tool.bottom), 0x7B);

        const QV_Rect playback = layer.fPlaybackStrip->Frame();
        // The playback strip is the mirror image, with its rules in the top two rows and the dark
        // one outermost. Its gradient first shows two rows down, already a little past 0xCF, and
        // runs undisturbed to 0xBA in the bottom row.
        EXPECT_EQ(Grey(layer, x, playback.top), 0x7B);
        EXPECT_EQ(Grey(layer, x, playback.top + 1), 0xA3);
        EXPECT_NEAR(Grey(layer, x, playback.top + 2), 0xCF, 8);
        EXPECT_EQ(Grey(layer, x, playback.bottom), 0xBA);
        EXPECT_EQ(Grey(layer, layer.Width() - 3, playback.bottom), 0xBA) << "across the whole width";
    });
}

TEST_F(MainLayerRun, APressOnTheToolsPictureOpensTheResetToolMenuAimedAtTheLayer)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        CtrlView& strip = *layer.fToolStrip;
        // An open menu is a layer of the window, so the number of layers tells whether a press
        // opened one.
        const int32_t layersBefore = window.CountLayers();
        QV_Message event;
        // The point is 20 across and 10 down in the strip. It is pressed once before the picture
        // exists and again after, so only the picture can account for the different outcome.
        const QV_Point inside(strip.Frame().left + 20, strip.Frame().top + 10);
        layer.MouseDown(inside.x, inside.y, 1, 0, &event);
        layer.MouseUp(inside.x, inside.y, 1, 0, &event);
        EXPECT_EQ(window.CountLayers(), layersBefore) << "three children: no tool picture, no menu";

        // The active tool's picture comes fourth.
        auto* picture = new QV_View;
        // The picture covers columns 8 to 39 and rows 4 to 27 of the strip. That takes in the
        // inside point at 20, 10 and leaves out the outside one at column 60.
        picture->MoveTo(8, 4);
        picture->SetSize(32, 24);
        // The strip knows the picture by its place as the fourth child, not by its type: a plain
        // view is enough here.
        strip.AddChild(picture);
        const QV_Point outside(strip.Frame().left + 60, strip.Frame().top + 10);
        layer.MouseDown(outside.x, outside.y, 1, 0, &event);
        layer.MouseUp(outside.x, outside.y, 1, 0, &event);
        EXPECT_EQ(window.CountLayers(), layersBefore) << "a press beside the picture";

        // The press alone opens the menu. No release is sent, so the menu is still on top while it
        // is examined.
        layer.MouseDown(inside.x, inside.y, 1, 0, &event);
        ASSERT_EQ(window.CountLayers(), layersBefore + 1);
        auto* menu = dynamic_cast<QV_Menu*>(window.TopLayer());
        ASSERT_NE(menu, nullptr);
        // The strip holds the menu in a smart pointer while the window shows it as its top layer,
        // and both must refer to the same object.
        EXPECT_EQ(menu, strip.fResetMenu.get());
        EXPECT_STREQ(menu->Title().Buffer(), "Reset Tool");
        ASSERT_EQ(menu->CountItems(), 2);
        EXPECT_STREQ(menu->LabelAt(0).Buffer(), "Reset Tool");
        EXPECT_EQ(menu->CodeAt(0), 3008);
        EXPECT_STREQ(menu->LabelAt(1).Buffer(), "Reset All Tools");
        EXPECT_EQ(menu->CodeAt(1), 3009);
        // The target is the main layer and not the strip that opened the menu, since the two reset
        // commands are handled there.
        EXPECT_EQ(menu->Target(), &layer);
        EXPECT_EQ(menu->Frame().left, inside.x);
        EXPECT_EQ(menu->Frame().top, inside.y);
        layer.fReceived.clear();
        // Sends the second item's code straight to the target, which shows that the command
        // arrives once and with nothing beside it.
        menu->Target()->SendWhat(3009);
        EXPECT_EQ(layer.fReceived, std::vector<int32_t> { 3009 });
        menu->Close();
    });
}

TEST_F(MainLayerRun, TheWindowsSizeLimitsAddUpTheStripsAndTheDockedPalettes)
{
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& layer = *window.mainLayer;
        QV_Point minimum;
        QV_Point maximum;
        // The pointer is cleared only for this one call, to get the limits used when there is no
        // main layer. It is restored at once because everything after it needs the layer.
        window.mainLayer = nullptr;
        window.MinMaxSize(minimum, maximum);
        window.mainLayer = &layer;
        EXPECT_EQ(minimum, QV_Point(300, 200)) << "without a main layer";
        EXPECT_EQ(maximum, QV_Point(8192, 8192));

        // The palettes of the known sizes, all docked.
        ASSERT_EQ(window.layerPanel->Width(), 221);
        // The tools and style palettes' heights are their layouts': give them known ones.
        window.toolPanel->SetSize(window.toolPanel->Width(), 400);
        window.stylePanel->SetSize(window.stylePanel->Width(), 400);
        const int32_t timelineHeight = window.timelinePanel->Height();
        const int32_t line = InterfaceFont(FONT_ROLE_BOLD)->LineHeight();
        const int32_t strips =
            layer.fToolStrip->Height() + layer.fStatusBar->Height() + layer.fPlaybackStrip->Height();
        window.MinMaxSize(minimum, maximum);
        // The docked layers palette adds its 221 and a further 5 pixels to the width that the
        // playback row needs.
        EXPECT_EQ(minimum.x, layer.fPlaybackRow->Width() + 5 + 221);
        // Each docked row costs a bold title line plus 3 on top of its content. With strips of 80
        // in all, a line of 15 and a timeline of 150 this is 80 + 18 + 400 + 18 + 150 + 2 = 668.
        EXPECT_EQ(minimum.y, strips + line + 3 + 400 + line + 3 + timelineHeight + 2);
        EXPECT_EQ(maximum, QV_Point(8192, 8192));

        // Floating palettes take no room in the window, so the 226 extra pixels of width and the
        // whole timeline row drop out of the sum. With the numbers above the height becomes 80 +
        // 18 + 64 + 2 = 164.
        for (PalettePanel* panel : std::initializer_list<PalettePanel*> { window.layerPanel, window.toolPanel,
                                                                         window.stylePanel, window.timelinePanel })
            panel->Float();
        window.MinMaxSize(minimum, maximum);
        EXPECT_EQ(minimum.x, layer.fPlaybackRow->Width());
        EXPECT_EQ(minimum.y, strips + line + 3 + 64 + 2) << "the palette row is at least 64 high";
    });
}

TEST_F(MainLayerRun, TheLayerBlocksClosingUsesTabsAndItsDestructorFreesWhatItHolds)
{
    // The folder and its one file are made before any main layer is constructed, because the
    // constructor fills the import items from them.
    std::filesystem::create_directories(LibraryFolder());
    test::WriteFile(LibraryFolder() + "/hero.velm", "");
    RunApp([](TestKavo&, KavoWnd& window) {
        MainLayer& shown = *window.mainLayer;
        EXPECT_TRUE(shown.BlocksClose());
        EXPECT_FALSE(shown.IsPopup());
        EXPECT_TRUE(shown.UsesTabNavigation());

        // A second layer of its own, off the window, with something in every store.
        auto* layer = new MainLayer(QV_Rect(0, 0, 639, 479));
        // The single item is hero.velm, found by the constructor without any further call.
        EXPECT_EQ(layer->fImportItems.size(), 1u);
        EXPECT_EQ(layer->Width(), 640);
        EXPECT_EQ(layer->Height(), 480);
        // The sizes count the characters without the closing zero. Each of the three clipboards
        // gets data so that the destructor has something to free in every one.
        layer->fPointClipboard.Write("points", 6);
        layer->fAltPointClipboard.Write("alternate", 9);
        layer->fBoneClipboard.Write("bones", 5);
        QV_AudioPlayer* player = layer->SoundPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(layer->SoundPlayer(), player) << "made once";
        // The player is left playing on purpose, so the destructor has to deal with one that is in
        // use and not just an idle one.
        player->Play();
        // Nothing is asserted after this: a failure shows as a crash or in a memory checker. The
        // player goes with its layer, so the pointer must not be used again.
        delete layer;
    });
}

} // namespace
