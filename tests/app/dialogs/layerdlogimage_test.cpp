// The Image tab of the Layer Settings dialog: what it enables for a picture or a movie, the
// source chooser and the name that follows the file, what OK stores (the movie rate, bone
// warping, sampling, the one-movie limit), and the live toon preview with its clamping, its
// Cancel and its single undo step.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlogimage.h"
#include "framework/core/application/alert.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "tests/lib_kavo/layers/image/imagelayer_fixtures.h"

#include <algorithm>
#include <array>
#include <string>

using namespace layerdlogtest;

namespace {

using I = LayerDlogImage;

// The toon settings as one value, so that a test can compare the whole set at once. The maximum
// edge is kept beside the minimum although the dialog has no field for it, because a layer may
// hold a pair that the dialog would not derive.
struct ToonValues {
    bool on;
    int32_t minEdge, maxEdge, gray, black, saturation, lightness, quantize;
    bool operator==(const ToonValues& o) const
    {
        return on == o.on && minEdge == o.minEdge && maxEdge == o.maxEdge && gray == o.gray && black == o.black &&
               saturation == o.saturation && lightness == o.lightness && quantize == o.quantize;
    }
};

// HasToonEffect hands the settings back through its arguments, the on state included, so its
// return value is not needed here.
ToonValues ToonOf(const ImageLayer& layer)
{
    ToonValues t {};
    layer.HasToonEffect(t.on, t.minEdge, t.maxEdge, t.gray, t.black, t.saturation, t.lightness, t.quantize);
    return t;
}

// The arguments stand in the same order as in ToonOf; a change in one has to be made in the other.
void SetToon(ImageLayer& layer, const ToonValues& t)
{
    layer.SetToonEffect(t.on, t.minEdge, t.maxEdge, t.gray, t.black, t.saturation, t.lightness, t.quantize);
}

// Fixture with one small picture and two movies on disk. Unlike the General tab's files these are
// really opened, since the tests depend on the kind of source and on the movie's rate.
class ImageTab : public LayerSettingsTest {
protected:
    void SetUp() override
    {
        LayerSettingsTest::SetUp();
        fPicture = fFolder.Join("still.png");
        // Fatal checks: when one fails in SetUp, the test body is skipped and does not go on to
        // report misleading errors about a missing file.
        ASSERT_TRUE(test::WritePng(fPicture, 8, 6, test::ColorOf(200, 40, 90)));
        fMovie = fFolder.Join("clip.avi");
        // The 30 is the rate that later tests expect where a movie plays at its own.
        ASSERT_TRUE(test::WriteNumberedAvi(fMovie, 10, 30));
        fOtherMovie = fFolder.Join("other.avi");
        ASSERT_TRUE(test::WriteNumberedAvi(fOtherMovie, 6, 30));
        // Recorded alerts are counted in a test below, so each test has to start with none.
        ClearRecordedAlerts();
    }
    void TearDown() override
    {
        ClearRecordedAlerts();
        LayerSettingsTest::TearDown();
    }

    // Adds a layer to the given document, or to the fixture's own when none is given. It joins the
    // document before it gets its source, and it bypasses the dialog, so the limit of one movie
    // tested below does not get in the way of a test's setup.
    ImageLayer* AddImage(const std::string& source, KavoDoc* doc = nullptr)
    {
        auto* layer = new ImageLayer;
        (doc ? *doc : fDoc).AddLayer(layer);
        EXPECT_EQ(layer->SetSourceImage(source.c_str()), 0) << source;
        return layer;
    }
    // The page, brought to the front for the clicks that follow.
    I* Page(Dialog& dialog)
    {
        ShowTab(dialog, LayerDlog::TAB_IMAGE);
        return static_cast<I*>(dialog.Page(LayerDlog::TAB_IMAGE));
    }
    // For a dialog that is filled but not running: it has no clicks to prepare for, so the tab is
    // not brought to the front.
    I* Page(LayerDlog& dialog) { return static_cast<I*>(dialog.Page(LayerDlog::TAB_IMAGE)); }

    std::string fPicture, fMovie, fOtherMovie;
};

} // namespace

// The AVI alpha box goes with AVI files alone, while looping, playing backwards and the rate go
// with any movie. A layer without a rate of its own shows the file's 30, and one whose movie was
// not opened shows 0.
TEST_F(ImageTab, FillingEnablesTheMovieControlsByTheKindOfSourceAndShowsTheRate)
{
    struct Case {
        const char* name;
        // A function, so that a layer is made when its turn comes and not while the table is being
        // built.
        std::function<ImageLayer*()> make;
        bool aviAlpha, looping, fpsEnabled;
        float fps;
        bool info;
    } cases[] = {
        { "a still picture", [&] { return AddImage(fPicture); }, false, false, false, 0.0f, false },
        { "an AVI movie at its chosen rate",
          [&] {
              ImageLayer* layer = AddImage(fMovie);
              layer->SetMovieFps(12.5f);
              return layer;
          },
          true, true, true, 12.5f, true },
        { "an AVI movie at its own rate",
          [&] {
              ImageLayer* layer = AddImage(fMovie);
              // A negative rate means the movie's own, which is why the field is expected to show
              // 30 and not -1.
              layer->SetMovieFps(-1.0f);
              return layer;
          },
          true, true, true, 30.0f, true },
        { "a QuickTime movie not opened yet",
          [&] {
              auto* layer = Add(new ImageLayer);
              // Written straight into the member, past SetSourceImage, so no file is opened. The
              // kind of movie can then be told only from the extension.
              layer->imagePath = "scene.mov";
              return layer;
          },
          false, true, true, 0.0f, true },
    };
    for (const Case& c : cases) {
        ImageLayer* layer = c.make();
        LayerDlog dialog(nullptr, &fDoc, layer);
        dialog.UpdateWidgets(false);
        I* page = Page(dialog);
        EXPECT_EQ(page->MovieCheckBox(I::MOVIE_AVI_ALPHA)->IsEnabled(), c.aviAlpha) << c.name;
        EXPECT_EQ(page->MovieCheckBox(I::MOVIE_LOOP)->IsEnabled(), c.looping) << c.name;
        EXPECT_EQ(page->MovieCheckBox(I::MOVIE_BACKWARDS)->IsEnabled(), c.looping) << c.name;
        EXPECT_EQ(page->FpsField()->IsEnabled(), c.fpsEnabled) << c.name;
        EXPECT_FLOAT_EQ(page->FpsField()->FloatValue(), c.fps) << c.name;
        EXPECT_EQ(page->ShowsMovieInfo(), c.info) << c.name;
        EXPECT_EQ(page->SourcePath(), layer->SourceImage()) << c.name;
    }
}

// Two of the boxes show one state of a number that has more. Warping is checked just for
// kWarpedByBones, so parent bones -1 and 2 look alike, and nearest is checked just for sampling 0,
// so 1 and 2 look alike. This is why an untouched OK must not write these boxes back.
TEST_F(ImageTab, FillingShowsTheMovieFlagsWarpingAndSampling)
{
    struct Case {
        bool flags;
        int32_t parentBone;
        int32_t sampling;
        bool warp, nearest;
    } cases[] = {
        { true, ImageLayer::kWarpedByBones, 0, true, true },
        { false, -1, 1, false, false },
        { true, 2, 2, false, false },
    };
    for (const Case& c : cases) {
        ImageLayer* layer = AddImage(fMovie);
        layer->SetAviAlpha(c.flags);
        layer->SetMovieLooping(c.flags);
        layer->SetReverseMovie(c.flags);
        layer->parentBone = c.parentBone;
        layer->SetSamplingMode(c.sampling);
        LayerDlog dialog(nullptr, &fDoc, layer);
        dialog.UpdateWidgets(false);
        I* page = Page(dialog);
        for (int32_t i = 0; i < I::MOVIE_BOX_COUNT; ++i)
            EXPECT_EQ(page->MovieCheckBox(static_cast<I::MovieBox>(i))->Value(), c.flags) << "box " << i;
        EXPECT_EQ(page->WarpBox()->Value(), c.warp) << "parent bone " << c.parentBone;
        EXPECT_EQ(page->NearestBox()->Value(), c.nearest) << "sampling " << c.sampling;
    }
}

// The layer is renamed only if its name equals the file name with its extension: "still.png" turns
// into "clip.avi", while "still" counts as a name the user gave and stays.
TEST_F(ImageTab, TheSourceChooserOffersPicturesAndMoviesAndALayerNamedAfterItsFileFollowsTheNewOne)
{
    struct Case {
        const char* name;
        const char* kept;
    } cases[] = {
        { "still.png", "clip.avi" },
        { "still", "still" },
        { "Face", "Face" },
    };
    for (const Case& c : cases) {
        // A new document each time, because OK stores a movie here and a movie left by the case
        // before would make the limit refuse it.
        std::unique_ptr<KavoDoc> doc = NewDocument();
        ImageLayer* layer = AddImage(fPicture, doc.get());
        layer->SetName(c.name);
        // Set although the source is a picture, so that the reset is visible: the boxes open
        // checked and have to be cleared by the new source.
        layer->SetAviAlpha(true);
        layer->SetMovieLooping(true);
        Chosen() = Chooser();
        Chosen().answers = { fMovie };
        bool unchecked = false;
        bool fpsEmpty = false;
        bool aviEnabled = false;
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          I* page = Page(dialog);
                          InjectClick(dialog.Window(), page->SourceButton());
                          PostCall(dialog.Window(), [&, page] {
                              // Starts as true and is narrowed by each box, so one box left
                              // checked makes it false. Before the callback runs it is false, so a
                              // skipped callback fails too.
                              unchecked = true;
                              for (int32_t i = 0; i < I::MOVIE_BOX_COUNT; ++i)
                                  unchecked = unchecked && !page->MovieCheckBox(static_cast<I::MovieBox>(i))->Value();
                              // The field is empty and does not show the new movie's rate yet; on
                              // OK the empty field means the movie's own rate, 30.
                              fpsEmpty = std::string(page->FpsField()->Value()).empty();
                              aviEnabled = page->MovieCheckBox(I::MOVIE_AVI_ALPHA)->IsEnabled();
                          });
                          PressOk(dialog);
                      },
                      doc.get()),
                  MSG_OK);
        ASSERT_EQ(Chosen().requests.size(), 1u) << c.name;
        const Platform::FileDialogRequest& asked = Chosen().requests[0];
        EXPECT_EQ(asked.title, "Select Image");
        ASSERT_FALSE(asked.filters.empty());
        EXPECT_EQ(asked.filters[0].name, "Image Files");
        EXPECT_EQ(asked.filters[0].pattern, std::string(ImageFileFilter.Buffer()) + ";*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg");
        EXPECT_TRUE(unchecked) << c.name << ": a new source starts with the movie boxes unchecked";
        EXPECT_TRUE(fpsEmpty) << c.name;
        EXPECT_TRUE(aviEnabled) << c.name;
        EXPECT_STREQ(layer->Name(), c.kept) << c.name;
        EXPECT_EQ(layer->SourceImage(), QV_String(fMovie.c_str())) << c.name;
        EXPECT_TRUE(layer->IsMovieLayer()) << c.name;
        EXPECT_FLOAT_EQ(layer->MovieFps(), 30.0f) << c.name << ": the emptied rate plays the movie at its own";
        EXPECT_FALSE(layer->AviHasAlpha()) << c.name;
        EXPECT_FALSE(layer->MovieLooping()) << c.name;
    }
}

// Each case starts from a rate of 20 and a sampling of 1, so an untouched control is seen to keep
// them. Checking the warp box replaces parent bone 5 with kWarpedByBones, and unchecking it leaves
// -1, not the earlier bone. For a still picture the rate reads 0 whatever was typed.
TEST_F(ImageTab, OkStoresTheRateTheWarpingAndTheSampling)
{
    struct Case {
        const char* name;
        bool movie;
        // Set into the rate field; null leaves it.
        const char* fps;
        int32_t parentBone;
        bool clickWarp;
        bool clickNearest;
        float storedFps;
        int32_t storedBone;
        int32_t storedSampling;
    } cases[] = {
        { "an emptied rate", true, "", ImageLayer::kWarpedByBones, false, false, 30.0f, ImageLayer::kWarpedByBones, 1 },
        { "a typed rate", true, "12.5", ImageLayer::kWarpedByBones, false, false, 12.5f, ImageLayer::kWarpedByBones,
          1 },
        { "a rate for a still", false, "12.5", ImageLayer::kWarpedByBones, false, false, 0.0f,
          ImageLayer::kWarpedByBones, 1 },
        { "warping unchecked", true, nullptr, ImageLayer::kWarpedByBones, true, false, 20.0f, -1, 1 },
        { "warping checked", true, nullptr, 5, true, false, 20.0f, ImageLayer::kWarpedByBones, 1 },
        { "another bone left alone", true, nullptr, 5, false, false, 20.0f, 5, 1 },
        { "nearest neighbour checked", true, nullptr, -1, false, true, 20.0f, -1, 0 },
    };
    for (const Case& c : cases) {
        ImageLayer* layer = AddImage(c.movie ? fMovie : fPicture);
        layer->SetMovieFps(20.0f);
        layer->parentBone = c.parentBone;
        layer->SetSamplingMode(1);
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          I* page = Page(dialog);
                          // The text is set from inside the running dialog, after it has been
                          // filled; set any earlier, filling could overwrite it.
                          if (c.fps)
                              PostCall(dialog.Window(), [page, &c] { page->FpsField()->SetValue(c.fps); });
                          if (c.clickWarp)
                              InjectClick(dialog.Window(), page->WarpBox());
                          if (c.clickNearest)
                              InjectClick(dialog.Window(), page->NearestBox());
                          PressOk(dialog);
                      }),
                  MSG_OK)
            << c.name;
        EXPECT_FLOAT_EQ(layer->MovieFps(), c.storedFps) << c.name;
        EXPECT_EQ(layer->parentBone, c.storedBone) << c.name;
        EXPECT_EQ(layer->SamplingMode(), c.storedSampling) << c.name;
    }
}

// The limit looks at the other layers. A picture cannot become a movie while another layer holds
// one, but the layer that holds it may switch to a different file. A refusal concerns the source
// alone and neither keeps the dialog open nor discards the other edits.
TEST_F(ImageTab, ASecondMovieIsRefusedWithAnAlertAndTheRestIsStillWritten)
{
    // Added first, so the document already has its movie when the picture's dialog opens.
    ImageLayer* movie = AddImage(fOtherMovie);
    ImageLayer* layer = AddImage(fPicture);
    layer->SetSamplingMode(1);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      // Hands over the path as the source message, so the chooser takes no part in
                      // this test.
                      Send(dialog, I::kSourceImage, fMovie.c_str());
                      InjectClick(dialog.Window(), Page(dialog)->NearestBox());
                      PressOk(dialog);
                  }),
              MSG_OK);
    const char* const refused = "No more than one video layer is allowed.";
    ASSERT_EQ(AlertsSaying(refused), 1);
    // The alert is looked up by its text, as the record may hold others.
    for (int i = 0; i < RecordedAlertCount(); ++i) {
        if (RecordedAlert(i).message == refused) {
            EXPECT_EQ(RecordedAlert(i).button1, QV_String("OK"));
        }
    }
    // The old picture is still the source: the refused path did not replace it or clear it.
    EXPECT_EQ(layer->SourceImage(), QV_String(fPicture.c_str()));
    EXPECT_FALSE(layer->IsMovieLayer());
    EXPECT_EQ(layer->SamplingMode(), 0) << "the other values are written";

    // The layer holding the only movie may change it.
    ClearRecordedAlerts();
    EXPECT_EQ(Run(movie,
                  [&](Dialog& dialog) {
                      Send(dialog, I::kSourceImage, fMovie.c_str());
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_EQ(AlertsSaying(refused), 0);
    EXPECT_EQ(movie->SourceImage(), QV_String(fMovie.c_str()));
}

// The fields come in the order edge, gray, black, saturation, lightness, quantize. The maximum
// edge is the edge level plus 4, except that level 0 gives 0. The level is clamped before the 4 is
// added, so 300 becomes 255 and the maximum 259, which may exceed 255. Gray and black are held to
// 0 to 255, saturation and lightness to -255 to 255, quantize to 0 to 12.
TEST_F(ImageTab, TheToonSettingsAreHeldWithinTheirRangesAndTheMaximumEdgeFollowsTheEdgeLevel)
{
    struct Case {
        std::array<int32_t, I::TOON_COUNT> fields;
        ToonValues toon;
    } cases[] = {
        { { 0, 96, 32, 60, 0, 6 }, { true, 0, 0, 96, 32, 60, 0, 6 } },
        { { 10, 96, 32, 60, 0, 6 }, { true, 10, 14, 96, 32, 60, 0, 6 } },
        { { 300, -5, 256, 999, -999, 20 }, { true, 255, 259, 0, 255, 255, -255, 12 } },
        { { -3, 0, 0, 0, 0, -1 }, { true, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        const I::Toon toon = I::ToonFromFields(true, c.fields);
        // Copied by name into the struct that has the comparison, in the order of its members.
        const ToonValues got { toon.on,         toon.minEdge,   toon.maxEdge,   toon.gray,
                               toon.black,      toon.saturation, toon.lightness, toon.quantize };
        EXPECT_TRUE(got == c.toon) << "edge " << c.fields[0] << ": max " << got.maxEdge << ", saturation "
                                   << got.saturation << ", quantize " << got.quantize;
    }
}

// The preview writes into the layer itself while the dialog is open, so Cancel has to put back the
// settings from before the first edit, not those before the last one. The box starts off and the
// edges at 216 and 220, none of which the edits leave as they were.
TEST_F(ImageTab, EditingTheToonFieldsChangesTheCanvasAtOnceAndCancelPutsTheSettingsBack)
{
    ImageLayer* layer = AddImage(fPicture);
    const ToonValues before { false, 216, 220, 96, 32, 60, 0, 6 };
    SetToon(*layer, before);
    // The layer's settings after the first click, after edge 0, and after the last three edits.
    std::vector<ToonValues> seen;
    size_t redrawsBeforeClose = 0;
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      I* page = Page(dialog);
                      QV_Wnd* window = dialog.Window();
                      InjectClick(window, page->ToonBox());
                      PostCall(window, [&] { seen.push_back(ToonOf(*layer)); });
                      Type(dialog, page->ToonFieldAt(I::TOON_EDGE), "0");
                      PostCall(window, [&] { seen.push_back(ToonOf(*layer)); });
                      // From 0 back to 10, so the maximum edge has to return as 14 and not stick
                      // at 0.
                      Type(dialog, page->ToonFieldAt(I::TOON_EDGE), "10");
                      Type(dialog, page->ToonFieldAt(I::TOON_SATURATION), "999");
                      Type(dialog, page->ToonFieldAt(I::TOON_QUANTIZE), "20");
                      PostCall(window, [&] {
                          seen.push_back(ToonOf(*layer));
                          // Counted while the dialog is still open, so a redraw caused by Cancel
                          // cannot make up for one missing during the edits.
                          redrawsBeforeClose = static_cast<size_t>(std::count(fSent.begin(), fSent.end(), 1001));
                      });
                      PressCancel(dialog);
                  }),
              MSG_CANCEL);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].on) << "checking the box turns the effect on at once";
    EXPECT_EQ(seen[1].minEdge, 0);
    EXPECT_EQ(seen[1].maxEdge, 0) << "no edge level, no maximum edge";
    EXPECT_EQ(seen[2].minEdge, 10);
    EXPECT_EQ(seen[2].maxEdge, 14);
    EXPECT_EQ(seen[2].saturation, 255) << "a typed number never reaches the layer beyond its range";
    EXPECT_EQ(seen[2].quantize, 12);
    EXPECT_GE(redrawsBeforeClose, 4u) << "every edit redraws the canvas";
    EXPECT_TRUE(ToonOf(*layer) == before) << "Cancel puts the settings back";
    // The preview is not an edit of the document until OK, so a cancelled dialog leaves nothing to
    // undo.
    EXPECT_EQ(fDoc.fUndoLevel, 0);
}

// The layer has been changed by the preview before OK is pressed. A snapshot taken from it at that
// point would hold the new numbers, so the settings from before the dialog have to go into the
// undo step.
TEST_F(ImageTab, OkLeavesOneUndoStepWhoseUndoRestoresTheToonSettingsFromBeforeTheDialog)
{
    ImageLayer* layer = AddImage(fPicture);
    const ToonValues before { true, 216, 220, 96, 32, 60, 0, 6 };
    SetToon(*layer, before);
    EXPECT_EQ(Run(layer,
                  [&](Dialog& dialog) {
                      Type(dialog, Page(dialog)->ToonFieldAt(I::TOON_GRAY), "50");
                      Type(dialog, Page(dialog)->ToonFieldAt(I::TOON_EDGE), "100");
                      PressOk(dialog);
                  }),
              MSG_OK);
    // Edge 100 brings a maximum of 104 with it; the saturation, lightness, black and quantize
    // values are untouched.
    const ToonValues after { true, 100, 104, 50, 32, 60, 0, 6 };
    EXPECT_TRUE(ToonOf(*layer) == after);
    EXPECT_EQ(fDoc.fUndoLevel, 1);
    fDoc.Undo();
    // Looked up in the document again and not read through the old pointer, since Undo restores
    // the layer from a snapshot.
    auto* undone = dynamic_cast<ImageLayer*>(fDoc.Layer(0));
    ASSERT_NE(undone, nullptr);
    EXPECT_TRUE(ToonOf(*undone) == before) << "the snapshot holds the settings from before the preview";
}

// A number out of range is not accepted silently. The first OK puts the nearest allowed number
// into the field, beeps once and keeps the dialog open, so the user sees what will be stored; the
// second OK closes it.
TEST_F(ImageTab, TypedToonNumbersOutOfRangeAreHeldAndTheFirstOkIsRefused)
{
    struct Case {
        I::ToonField field;
        const char* typed;
        const char* shown;
    } cases[] = {
        { I::TOON_EDGE, "300", "255" },
        { I::TOON_SATURATION, "-400", "-255" },
        { I::TOON_LIGHTNESS, "256", "255" },
        { I::TOON_QUANTIZE, "20", "12" },
    };
    for (const Case& c : cases) {
        ImageLayer* layer = AddImage(fPicture);
        SetToon(*layer, { true, 216, 220, 96, 32, 60, 0, 6 });
        std::string afterFirstOk;
        // Set to zero for each case, so that exactly one beep can be expected from the two presses
        // of OK.
        dialogtest::Beeps() = 0;
        EXPECT_EQ(Run(layer,
                      [&](Dialog& dialog) {
                          QV_TextControl* field = Page(dialog)->ToonFieldAt(c.field);
                          Type(dialog, field, c.typed);
                          PressOk(dialog);
                          // Posted between the two presses, so it reads the field while the
                          // refused dialog is still open.
                          PostCall(dialog.Window(), [&, field] { afterFirstOk = field->Value(); });
                          PressOk(dialog);
                      }),
                  MSG_OK)
            << c.typed;
        EXPECT_EQ(afterFirstOk, c.shown) << c.typed;
        EXPECT_EQ(dialogtest::Beeps(), 1) << c.typed;
    }
}

// These layers hold values that the widgets would alter if they were written back: with edge 100
// the maximum would become 104 instead of 200, and an edge of 300 would be clamped to 255.
// Sampling 2 and parent bone 4 have no state of their own in the boxes.
TEST_F(ImageTab, AnUntouchedOkLeavesTheSavedLayerAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(ImageLayer&)> set;
    } cases[] = {
        { "toon values the fields do not derive", [](ImageLayer& l) { SetToon(l, { true, 100, 200, 96, 32, 60, 0, 6 }); } },
        { "toon values beyond the ranges", [](ImageLayer& l) { SetToon(l, { false, 300, 304, 999, -7, 999, -999, 20 }); } },
        { "a sampling mode the box has no state for", [](ImageLayer& l) { l.SetSamplingMode(2); } },
        { "a parent bone", [](ImageLayer& l) { l.parentBone = 4; } },
    };
    // Each case runs for a picture and for a movie, since the movie controls are enabled and
    // filled only for the second.
    for (bool movie : { false, true }) {
        for (const Case& c : cases) {
            std::unique_ptr<KavoDoc> doc = NewDocument();
            ImageLayer* layer = AddImage(movie ? fMovie : fPicture, doc.get());
            if (movie)
                layer->SetMovieFps(12.34f);
            c.set(*layer);
            // Set before the first text is taken, so both texts are made at the same current
            // frame.
            doc->SetCurFrame(3);
            const std::string before = dialogtest::SavedText(*doc);
            EXPECT_EQ(RunUntouched(layer, doc.get()), MSG_OK) << c.name;
            EXPECT_EQ(dialogtest::SavedText(*doc), before) << c.name << (movie ? " (movie)" : "");
            // OK leaves its undo step even when nothing was changed; what has to stay the same is
            // the saved text.
            EXPECT_EQ(doc->fUndoLevel, 1) << c.name;
        }
    }
}
