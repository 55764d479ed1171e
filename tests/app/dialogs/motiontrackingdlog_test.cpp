// The Motion Tracking dialog: the menus of movie layers and points, the options' states, and
// the keys it writes on a layer or a bone from tracking-point keys the tests write directly.
#include "app/dialogs/motiontrackingdlog.h"

#include "framework/core/records/qv_message.h"
#include "framework/gui/dialogs/qv_dialogwnd.h"
#include "framework/gui/menus/qv_menu.h"
#include "framework/gui/menus/qv_popupmenu.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/bone/bonelayer.h"
#include "lib_kavo/layers/group/grouplayer.h"
#include "lib_kavo/layers/image/imagelayer.h"
#include "lib_kavo/layers/image/trackingpoint.h"
#include "lib_kavo/layers/kavolayerchannel.h"
#include "lib_kavo/layers/vector/meshlayer.h"
#include "tests/app/dialogs/commanddialogsupport.h"
#include "tests/framework/gui/dialogs/dialogtestsupport.h"
#include "tests/lib_kavo/skeleton_fixtures.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace dialogtest;

namespace {

// Builds a small document with a movie layer and a target layer, drives the dialog over it and
// compares the resulting keys with positions worked out by hand. The fixture writes pixel
// positions straight into the tracking points; Run then fills the widgets, picks menu items and
// boxes, and takes the values, which writes the keys on the current layer. InParent and InRig
// repeat the transforms set up for the layers, so a change to one side needs the same change on
// the other. Three clocks are in play, the document's and those of the two layers, and the offsets
// convert between them. Saved text taken before a run serves to prove that undo, cancel or an
// empty choice leaves no trace.
constexpr int32_t kMovieOffset = 2;
constexpr int32_t kLayerOffset = 3;
constexpr int32_t kCurrentFrame = 7;
// In radians, as it goes straight into cos and sin.
constexpr float kTurn = 0.1f;

// Every picture that is missing shows this one: 64 x 48 pixels.
const QV_BaseImage* MissingPicture(const char*)
{
    static QV_BaseImage picture;
    // The picture is static, so only the first call finds it empty and allocates it; later calls
    // return the same pointer.
    if (picture.Width() <= 0)
        picture.Allocate(64, 48, 32);
    return &picture;
}

// One key to write on a tracking point: the frame counts on the movie's own clock, the position is
// in pixels of the movie.
struct PointKey {
    int32_t frame;
    QV_Vector2 position;
};

// A document of 640 x 480 with, side by side at the top level, the movie layer "Clip" (timing
// offset kMovieOffset, moved and scaled) and the vector layer "Tracked" (offset kLayerOffset,
// moved, turned and scaled, its origin off the centre), the current layer.
class MotionTracking : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        fSavedIcons = KavoLayerChannel::LookupIcon;
        KavoLayerChannel::LookupIcon = MissingPicture;
        fDoc.SetShape(640, 480);
        fDoc.SetEndFrame(100);
        fMovie = AddMovie("Clip", nullptr, 2, kMovieOffset);
        // InParent repeats these two values as plain numbers; change them together.
        fMovie->fTranslation.SetValue(0, QV_Vector3(0.5f, -0.25f, 0.0f));
        fMovie->fScale.SetValue(0, QV_Vector3(2.0f, 2.0f, 1.0f));
        fTracked = new MeshLayer;
        fTracked->SetName("Tracked");
        fDoc.AddLayer(fTracked);
        fTracked->timingOffset = kLayerOffset;
        // The depth, the turn, the uneven scale and the shifted origin all differ from their
        // neutral values, so a run that dropped or mixed up one of them would show in the expected
        // keys.
        fTracked->fTranslation.SetValue(0, QV_Vector3(0.1f, 0.1f, 0.7f));
        fTracked->fRotationZ.SetValue(0, 0.3f);
        fTracked->fScale.SetValue(0, QV_Vector3(1.0f, 2.0f, 3.0f));
        fTracked->SetOrigin(QV_Vector2(0.05f, -0.02f));
        fDoc.SetSelLayer(fTracked);
        fDoc.SetCurFrame(kCurrentFrame);
        // Cleared once the layers stand, so that a test finding it set knows the dialog did it.
        // The point keys written next go directly to the channels and leave it clear.
        fDoc.fDirty = false;
        WriteStandardKeys();
    }
    void TearDown() override
    {
        KavoLayerChannel::LookupIcon = fSavedIcons;
        DialogTest::TearDown();
    }

    // A movie layer of the name (the file need not exist: the kind follows the name) with
    // tracking points started at tracking frame 5, in the group or at the document's top level.
    ImageLayer* AddMovie(const char* name, GroupLayer* group, int32_t points, int32_t offset = 0,
                         const char* path = "/nowhere/clip.mov")
    {
        auto* movie = new ImageLayer;
        movie->SetName(name);
        if (group)
            group->AddLayer(movie);
        else
            fDoc.AddLayer(movie);
        movie->SetDocument(&fDoc);
        movie->timingOffset = offset;
        movie->SetSourceImage(path);
        // The frame passed is the document's: with offset 2 the call gets 3 and the point starts
        // at tracking frame 3 + 2 = 5. The check is an EXPECT because an ASSERT can't be used in a
        // function that returns a value.
        for (int32_t i = 0; i < points; ++i)
            EXPECT_NE(movie->AddTrackingPoint(QV_Vector2(0, 0), 5 - offset), nullptr) << name;
        return movie;
    }

    static void SetKeys(TrackingPoint& point, const std::vector<PointKey>& keys)
    {
        for (const PointKey& key : keys)
            point.fAnimPos.SetValue(key.frame, key.position);
    }

    // P1 moves right by 10 pixels a frame from tracking frame 5 to 15; P2 lies 100 pixels to its
    // right and from frame 10 on is turned by kTurn (y down).
    void WriteStandardKeys()
    {
        TrackingPoint& p1 = *fMovie->GetTrackingPoint(0);
        TrackingPoint& p2 = *fMovie->GetTrackingPoint(1);
        // Confirms the conversion made in AddMovie, on which every expected frame rests. A failure
        // leaves only this helper, not the test that is being set up.
        ASSERT_EQ(p1.StartFrame(), 5);
        // The key at frame 0 gives the line between the points its reference, here 100 pixels long
        // and level; turn and stretch are measured against it.
        std::vector<PointKey> first { { 0, QV_Vector2(10, 20) } };
        std::vector<PointKey> second { { 0, QV_Vector2(110, 20) } };
        for (int32_t t = 5; t <= 15; ++t) {
            // At t = 5 this is x = 10, the same place as at frame 0, and at t = 15 it is x = 110.
            const QV_Vector2 at(10.0f + 10.0f * (t - 5), 20.0f);
            first.push_back({ t, at });
            const float angle = t >= 10 ? kTurn : 0.0f;
            // Up to t = 9 the second point is 100 pixels to the right. From t = 10 it is about
            // 99.5 to the right and 10 down, so the length stays 100 and only the direction
            // changes.
            second.push_back({ t, at + QV_Vector2(100.0f * std::cos(angle), 100.0f * std::sin(angle)) });
        }
        SetKeys(p1, first);
        SetKeys(p2, second);
        // Far beyond the last key at 15, so the last frame cuts nothing off unless a test lowers
        // it.
        p1.fLastFrame = 1000;
        p2.fLastFrame = 1000;
    }

    // Where a pixel of the movie lies in the parent's space at any frame: the movie's fixed
    // transform, scale 2 then the move.
    QV_Vector2 InParent(const QV_Vector2& pixels) const
    {
        QV_Vector2 local;
        // The first step goes from pixels to the movie's own space; the scale and the move below
        // then lead to the space shared by the sibling layers. The movie has no turn, so none is
        // applied.
        fMovie->ImageToLayer(pixels, local);
        return QV_Vector2(local.x * 2.0f + 0.5f, local.y * 2.0f - 0.25f);
    }

    // A dialog in the mode, its values shown, the menus set to the items, the options given,
    // then the values taken as OK does.
    void Run(int32_t mode, int32_t firstItem, int32_t secondItem, bool angle, bool scale)
    {
        MotionTrackingDlog dialog(&fDoc, nullptr, mode);
        // This fills the menus, so it has to come before the choices; done afterwards it would put
        // the default items back.
        dialog.UpdateWidgets(false);
        Choose(dialog.FirstPointPopup(), firstItem);
        Choose(dialog.SecondPointPopup(), secondItem);
        // The boxes are set without sending a message, so their enabled state is not refreshed. A
        // test can thus ask for both options with a single point and check that they have no
        // effect.
        dialog.AngleBox()->SetValue(angle);
        dialog.ScaleBox()->SetValue(scale);
        dialog.UpdateWidgets(true);
    }

    // Clears the old check first, because the tests read a menu by its first checked item and a
    // leftover check higher up would win. It sends no message; a test that wants the dialog to
    // react calls SendWhat itself.
    static void Choose(QV_PopupMenu* popup, int32_t code)
    {
        popup->Menu()->UncheckAll();
        popup->Menu()->SetChecked(code, true);
    }

    // The frames are those of the layer or bone that owns the channel, in the channel's order, so
    // comparing the whole list also catches surplus keys.
    static std::vector<int32_t> KeyFrames(const AnimChannel& channel)
    {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < channel.CountKeys(); ++i)
            frames.push_back(channel.GetKeyWhen(i));
        return frames;
    }

    static std::vector<int32_t> Codes(const QV_Menu& menu)
    {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < menu.CountItems(); ++i)
            codes.push_back(menu.CodeAt(i));
        return codes;
    }

    // The frames of the layer's channels where tracking frames 5 to 15 land.
    static std::vector<int32_t> TrackedFrames(int32_t from = 5, int32_t to = 15)
    {
        std::vector<int32_t> frames;
        for (int32_t t = from; t <= to; ++t)
            frames.push_back(t - kMovieOffset + kLayerOffset);
        return frames;
    }
    // Puts frame 0 in front, since the channels already hold a key there before a run and are
    // expected to keep it.
    static std::vector<int32_t> WithRest(std::vector<int32_t> frames)
    {
        frames.insert(frames.begin(), 0);
        return frames;
    }

    // The bone layer "Rig" beside the others, moved by (0.2, 0.1) and scaled by 2, with the
    // chain 0 - 1 - 2 standing up from the origin and bone 3 as a second child of bone 0; the
    // bone given is selected and the rig is the current layer.
    BoneLayer* AddRig(int32_t selected)
    {
        auto* rig = new BoneLayer;
        rig->SetName("Rig");
        fDoc.AddLayer(rig);
        rig->timingOffset = kLayerOffset;
        rig->fTranslation.SetValue(0, QV_Vector3(0.2f, 0.1f, 0.0f));
        rig->fScale.SetValue(0, QV_Vector3(2.0f, 2.0f, 1.0f));
        K_Skeleton& skeleton = *rig->Skeleton();
        test::MakeChain(skeleton, 3);
        // The chain has bones 0 to 2, so the bone placed here is number 3. It gives bone 0 two
        // children, which is where the inverse kinematics test expects the turning to stop.
        test::PlaceBone(skeleton, 0, QV_Vector2(1, 0), 0.5f);
        skeleton.UpdateBoneMatrix(-1);
        skeleton.GetBone(selected)->fSelected = true;
        // The dialog works on the current layer, so from here on runs address the rig and no
        // longer "Tracked".
        fDoc.SetSelLayer(rig);
        fDoc.fDirty = false;
        return rig;
    }
    // A pixel of the movie in the rig's own space.
    QV_Vector2 InRig(const QV_Vector2& pixels) const
    {
        const QV_Vector2 q = InParent(pixels);
        // Undoes AddRig's move of (0.2, 0.1) and then its scale of 2, the reverse of the order in
        // which they apply. A rig with a turn or another scale needs a different formula.
        return QV_Vector2((q.x - 0.2f) / 2.0f, (q.y - 0.1f) / 2.0f);
    }

    KavoDoc fDoc;
    // Both layers are made with new and handed to fDoc; the fixture keeps these pointers only to
    // reach them and does not delete them.
    ImageLayer* fMovie = nullptr;
    MeshLayer* fTracked = nullptr;
    KavoLayerChannel::IconLookup fSavedIcons = nullptr;
};

// A point's menu code is the base code plus the point's index in the movie, so P1 stands for point
// 0 and P2 for point 1.
constexpr int32_t P1 = MotionTrackingDlog::kPointMessage;
constexpr int32_t P2 = MotionTrackingDlog::kPointMessage + 1;
constexpr int32_t None = MotionTrackingDlog::kNoneMessage;

} // namespace

// Of the five image layers only "Clip" and "Second" qualify: "Still" is a picture file, "No
// points" has nothing to follow and "Inside a group" is no sibling of the current layer. The first
// point menu offers "None" in bone mode only, while the second offers it in both modes.
TEST_F(MotionTracking, TheMoviePopupListsTheSiblingMoviesThatHoldPointsAndThePointMenusTheirPoints)
{
    AddMovie("Still", nullptr, 1, 0, "/nowhere/still.png");
    AddMovie("No points", nullptr, 0);
    auto* group = new GroupLayer;
    fDoc.AddLayer(group);
    AddMovie("Inside a group", group, 1);
    AddMovie("Second", nullptr, 3);

    struct Case {
        int32_t mode;
        std::vector<int32_t> firstCodes;
    } cases[] = {
        { MotionTrackingDlog::kLayerMode, { P1, P2 } },
        { MotionTrackingDlog::kBoneMode, { None, P1, P2 } },
    };
    for (const Case& c : cases) {
        MotionTrackingDlog dialog(&fDoc, nullptr, c.mode);
        dialog.UpdateWidgets(false);
        const QV_Menu& movies = *dialog.MoviePopup()->Menu();
        // Codes run on from 8950 in the order of the candidates, so code 8951 is the item at index
        // 1 and also Candidate(1).
        EXPECT_EQ(Codes(movies), (std::vector<int32_t> { 8950, 8951 })) << c.mode;
        EXPECT_STREQ(movies.LabelAt(0).Buffer(), "Clip");
        EXPECT_STREQ(movies.LabelAt(1).Buffer(), "Second");
        EXPECT_STREQ(movies.Title().Buffer(), "Image Layers");
        EXPECT_EQ(movies.FirstCheckedMsg(), 8950);
        EXPECT_EQ(dialog.Candidate(1)->Name(), std::string("Second"));

        const QV_Menu& first = *dialog.FirstPointPopup()->Menu();
        const QV_Menu& second = *dialog.SecondPointPopup()->Menu();
        EXPECT_EQ(Codes(first), c.firstCodes) << c.mode;
        EXPECT_EQ(Codes(second), (std::vector<int32_t> { None, P1, P2 })) << c.mode;
        EXPECT_STREQ(first.Title().Buffer(), "Tracking Point");
        EXPECT_STREQ(second.ItemLabel(P2).Buffer(), fMovie->GetTrackingPoint(1)->Name().Buffer());
        EXPECT_STREQ(second.ItemLabel(None).Buffer(), "None");
        EXPECT_EQ(first.FirstCheckedMsg(), P1) << c.mode;
        EXPECT_EQ(second.FirstCheckedMsg(), None) << c.mode;
        EXPECT_TRUE(dialog.AngleBox()->Value());
        EXPECT_FALSE(dialog.ScaleBox()->Value());
        // The angle box starts checked yet disabled, as the second menu starts at "None" and one
        // point gives no line to measure.
        EXPECT_FALSE(dialog.AngleBox()->IsEnabled());
        EXPECT_FALSE(dialog.ScaleBox()->IsEnabled());
    }
}

// The document holds 53 movies with points. "Clip" drops out as the current layer, and of the
// other 52 the list keeps the first 50, "Movie 0" to "Movie 49", with codes 8950 to 8999.
TEST_F(MotionTracking, TheCurrentLayerIsNoCandidateAndAtMostFiftyMoviesAreListed)
{
    for (int32_t i = 0; i < 52; ++i)
        AddMovie(("Movie " + std::to_string(i)).c_str(), nullptr, 1);
    fDoc.SetSelLayer(fMovie);
    MotionTrackingDlog dialog(&fDoc, nullptr, MotionTrackingDlog::kLayerMode);
    dialog.UpdateWidgets(false);
    const QV_Menu& movies = *dialog.MoviePopup()->Menu();
    ASSERT_EQ(movies.CountItems(), 50);
    EXPECT_EQ(dialog.CountCandidates(), 50);
    EXPECT_STREQ(movies.LabelAt(0).Buffer(), "Movie 0");
    EXPECT_STREQ(movies.LabelAt(49).Buffer(), "Movie 49");
    EXPECT_EQ(movies.CodeAt(49), 8999);
}

// The options need a point in both menus. The same point twice still enables them, although a run
// then treats it as a single point.
TEST_F(MotionTracking, ChoosingAnotherMovieResetsThePointsAndTheOptionsFollowTheSecondMenu)
{
    AddMovie("Second", nullptr, 3);
    struct Case {
        int32_t mode;
        int32_t first;
        int32_t second;
        bool enabled;
    } cases[] = {
        { MotionTrackingDlog::kLayerMode, P1, None, false },
        { MotionTrackingDlog::kLayerMode, P1, P2, true },
        { MotionTrackingDlog::kLayerMode, P2, P2, true },
        { MotionTrackingDlog::kBoneMode, P1, P2, true },
        { MotionTrackingDlog::kBoneMode, None, P2, false },
        { MotionTrackingDlog::kBoneMode, P1, None, false },
    };
    for (const Case& c : cases) {
        MotionTrackingDlog dialog(&fDoc, nullptr, c.mode);
        dialog.UpdateWidgets(false);
        Choose(dialog.FirstPointPopup(), c.first);
        Choose(dialog.SecondPointPopup(), c.second);
        // Both boxes get the opposite of their defaults, so the checks after the change of movie
        // can tell a reset from values that were never touched.
        dialog.AngleBox()->SetValue(false);
        dialog.ScaleBox()->SetValue(true);
        // Any message that is no movie choice, as a menu's choice is.
        dialog.SendWhat(c.second);
        EXPECT_EQ(dialog.AngleBox()->IsEnabled(), c.enabled) << c.mode << " " << c.first << " " << c.second;
        EXPECT_EQ(dialog.ScaleBox()->IsEnabled(), c.enabled) << c.mode << " " << c.first << " " << c.second;

        // Checking the item alone changes nothing else; the message with the movie's code is what
        // makes the dialog rebuild the point menus.
        Choose(dialog.MoviePopup(), 8951);
        dialog.SendWhat(8951);
        const QV_Menu& first = *dialog.FirstPointPopup()->Menu();
        // "Second" has three points, and bone mode adds "None" to the first menu.
        EXPECT_EQ(first.CountItems(), c.mode == MotionTrackingDlog::kBoneMode ? 4 : 3);
        EXPECT_EQ(first.FirstCheckedMsg(), P1);
        EXPECT_EQ(dialog.SecondPointPopup()->Menu()->CountItems(), 4);
        EXPECT_EQ(dialog.SecondPointPopup()->Menu()->FirstCheckedMsg(), None);
        EXPECT_TRUE(dialog.AngleBox()->Value());
        EXPECT_FALSE(dialog.ScaleBox()->Value());
        EXPECT_FALSE(dialog.AngleBox()->IsEnabled());
        EXPECT_FALSE(dialog.ScaleBox()->IsEnabled());
    }
}

TEST_F(MotionTracking, OnePointKeysOnlyTheTranslationAtEachKeyOfThePoint)
{
    // Later keys, so that the values at the point's start frame are not those of frame 0.
    fTracked->fTranslation.SetValue(30, QV_Vector3(1.0f, 1.0f, 5.0f));
    fTracked->fRotationZ.SetValue(30, 1.0f);
    fTracked->fScale.SetValue(30, QV_Vector3(2.0f, 2.0f, 2.0f));
    // Layer frame 6, where the point's start frame lands. The depth is read before the run,
    // because afterwards the channel has new keys there.
    const int32_t rest = 5 - kMovieOffset + kLayerOffset;
    const float restZ = fTracked->fTranslation.GetValue(rest).z;
    const std::string before = SavedText(fDoc);

    // Both boxes are on, yet with no second point neither the rotation nor the scale may gain a
    // key.
    Run(MotionTrackingDlog::kLayerMode, P1, None, true, true);

    std::vector<int32_t> expected = WithRest(TrackedFrames());
    expected.push_back(30);
    EXPECT_EQ(KeyFrames(fTracked->fTranslation), expected);
    EXPECT_EQ(KeyFrames(fTracked->fRotationZ), (std::vector<int32_t> { 0, 30 }));
    EXPECT_EQ(KeyFrames(fTracked->fScale), (std::vector<int32_t> { 0, 30 }));
    TrackingPoint& p1 = *fMovie->GetTrackingPoint(0);
    for (int32_t t = 5; t <= 15; ++t) {
        const QV_Vector2 q = InParent(p1.fAnimPos.GetValue(t));
        const QV_Vector3 key = fTracked->fTranslation.GetValue(t - kMovieOffset + kLayerOffset);
        // The layer's origin (0.05, -0.02) is taken off the followed position, so it is the origin
        // that lands on the point. The layer's own turn and scale don't enter.
        EXPECT_NEAR(key.x, q.x - 0.05f, 1e-5f) << t;
        EXPECT_NEAR(key.y, q.y + 0.02f, 1e-5f) << t;
        EXPECT_NEAR(key.z, restZ, 1e-6f) << "the depth stays as at the start frame, " << t;
    }
    EXPECT_TRUE(fDoc.fDirty);
    // Keying visits other frames, so the layer has to be back at 7 + 3 = 10 when the run is done.
    EXPECT_EQ(fTracked->curFrame, kCurrentFrame + kLayerOffset) << "back at the current frame";
    // The run writes eleven keys, but a single undo takes them all back and leaves no further
    // level.
    fDoc.Undo();
    EXPECT_EQ(SavedText(fDoc), before);
    EXPECT_FALSE(fDoc.IsUndoable()) << "one undo level";
}

TEST_F(MotionTracking, TwoPointsKeyTheTurnAndTheStretchOfTheLineBetweenThem)
{
    TrackingPoint& p1 = *fMovie->GetTrackingPoint(0);
    TrackingPoint& p2 = *fMovie->GetTrackingPoint(1);
    // At frame 12 the line is half as long again.
    p2.fAnimPos.SetValue(12, p1.fAnimPos.GetValue(12) + QV_Vector2(150.0f * std::cos(kTurn), 150.0f * std::sin(kTurn)));
    fTracked->fRotationZ.SetValue(30, 1.3f);
    fTracked->fScale.SetValue(30, QV_Vector3(2.0f, 3.0f, 4.0f));
    const int32_t rest = 5 - kMovieOffset + kLayerOffset;
    // Angle and scale are read at the start frame before the first run, and the later keys at 30
    // make them differ from those at frame 0. The expected keys are changes against these values.
    const float restRotation = fTracked->fRotationZ.GetValue(rest);
    const QV_Vector3 restScale = fTracked->fScale.GetValue(rest);

    struct Case {
        bool angle;
        bool scale;
    } cases[] = { { true, false }, { false, true }, { true, true } };
    for (const Case& c : cases) {
        Run(MotionTrackingDlog::kLayerMode, P1, P2, c.angle, c.scale);
        std::vector<int32_t> keyed = WithRest(TrackedFrames());
        keyed.push_back(30);
        const std::vector<int32_t> unkeyed { 0, 30 };
        EXPECT_EQ(KeyFrames(fTracked->fRotationZ), c.angle ? keyed : unkeyed);
        EXPECT_EQ(KeyFrames(fTracked->fScale), c.scale ? keyed : unkeyed);
        // The translation is keyed whichever options are on. It has no key at 30 in this test, so
        // its list ends at 16.
        EXPECT_EQ(KeyFrames(fTracked->fTranslation), WithRest(TrackedFrames()));
        for (int32_t t = 5; t <= 15 && c.angle; ++t) {
            const float turned = t >= 10 ? kTurn : 0.0f;
            // The sign flips because pixel rows count downwards: a turn of +0.1 in the picture
            // lowers the layer's angle by 0.1. The t + 1 is the usual conversion of t - 2 + 3.
            EXPECT_NEAR(fTracked->fRotationZ.GetValue(t + 1), restRotation - turned, 1e-5f) << t;
        }
        for (int32_t t = 5; t <= 15 && c.scale; ++t) {
            // Only frame 12 has the line of 150 pixels against the 100 of frame 0, which gives
            // 1.5. The factor applies to z as well as to x and y.
            const float factor = t == 12 ? 1.5f : 1.0f;
            const QV_Vector3 scale = fTracked->fScale.GetValue(t + 1);
            EXPECT_NEAR(scale.x, restScale.x * factor, 1e-4f) << t;
            EXPECT_NEAR(scale.y, restScale.y * factor, 1e-4f) << t;
            EXPECT_NEAR(scale.z, restScale.z * factor, 1e-4f) << t;
        }
        // Takes the case's keys back, so the next case starts from the same channels and its lists
        // aren't mixed with these.
        fDoc.Undo();
    }
}

TEST_F(MotionTracking, TheSamePointInBothMenusIsOnePoint)
{
    Run(MotionTrackingDlog::kLayerMode, P2, P2, true, true);
    EXPECT_EQ(KeyFrames(fTracked->fRotationZ), (std::vector<int32_t> { 0 }));
    EXPECT_EQ(KeyFrames(fTracked->fScale), (std::vector<int32_t> { 0 }));
    ASSERT_EQ(KeyFrames(fTracked->fTranslation), WithRest(TrackedFrames()));
    const QV_Vector2 q = InParent(fMovie->GetTrackingPoint(1)->fAnimPos.GetValue(12));
    // Tracking frame 12 is layer frame 13. There P1 is at x = 80 and P2 at about 179.5, so the
    // check can tell which of them was followed.
    EXPECT_NEAR(fTracked->fTranslation.GetValue(13).x, q.x - 0.05f, 1e-5f) << "keyed from the second point";
}

// The second point keeps its keys at 8, 14 and 15, but the first point alone decides the frames.
// With its key at 8 gone and its last frame at 13, layer frames 6 to 14 without 9 remain, for the
// rotation too.
TEST_F(MotionTracking, OnlyFramesWithAKeyOfTheMainPointUpToItsLastFrameAreKeyed)
{
    TrackingPoint& p1 = *fMovie->GetTrackingPoint(0);
    p1.fAnimPos.DeleteKey(8);
    p1.fLastFrame = 13;
    Run(MotionTrackingDlog::kLayerMode, P1, P2, true, true);
    std::vector<int32_t> expected = WithRest(TrackedFrames(5, 13));
    expected.erase(std::find(expected.begin(), expected.end(), 8 - kMovieOffset + kLayerOffset));
    EXPECT_EQ(KeyFrames(fTracked->fTranslation), expected);
    EXPECT_EQ(KeyFrames(fTracked->fRotationZ), expected);
}

// Frame 0 holds the rest values of a layer or bone, so a track that begins earlier must not write
// over them.
TEST_F(MotionTracking, APointStartedAtOrBeforeTheLayersFrameZeroKeysFromItsFrameOne)
{
    auto* rig = new BoneLayer;
    fDoc.AddLayer(rig);
    rig->timingOffset = kLayerOffset;
    test::MakeChain(*rig->Skeleton(), 3);
    rig->Skeleton()->GetBone(0)->fSelected = true;
    // Tracking frame t now lands on layer frame t - 7: the start frame 5 on -2.
    fMovie->timingOffset = 10;
    const QV_Vector3 restTranslation = fTracked->fTranslation.GetValue(0);

    Run(MotionTrackingDlog::kLayerMode, P1, None, false, false);
    // Tracking frames 5 to 7 land on -2 to 0 and are left out; 8 to 15 land on 1 to 8. The 0 in
    // the list is the key that was there before.
    const std::vector<int32_t> expected { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ(KeyFrames(fTracked->fTranslation), expected);
    EXPECT_FLOAT_EQ(fTracked->fTranslation.GetValue(0).x, restTranslation.x) << "the rest value stays";

    fDoc.SetSelLayer(rig);
    Run(MotionTrackingDlog::kBoneMode, P1, None, false, false);
    EXPECT_EQ(KeyFrames(rig->Skeleton()->GetBone(0)->fAnimPos), expected);
    EXPECT_FLOAT_EQ(rig->Skeleton()->GetBone(0)->fAnimPos.GetValue(0).x, 0.0f);
}

TEST_F(MotionTracking, WithoutAPointToFollowNothingChanges)
{
    struct Case {
        const char* what;
        int32_t mode;
        int32_t first;
        int32_t second;
    } cases[] = {
        { "bone mode with neither point", MotionTrackingDlog::kBoneMode, None, None },
        { "a point item beyond the layer's points", MotionTrackingDlog::kLayerMode, P1 + 5, None },
    };
    const std::string before = SavedText(fDoc);
    for (const Case& c : cases) {
        Run(c.mode, c.first, c.second, true, true);
        EXPECT_EQ(SavedText(fDoc), before) << c.what;
        // Comparing the text isn't enough: a run that changes nothing must also leave no empty
        // undo level and no dirty mark.
        EXPECT_FALSE(fDoc.IsUndoable()) << c.what;
        EXPECT_FALSE(fDoc.fDirty) << c.what;
    }

    // No sibling movie at all: empty menus, no candidate.
    KavoDoc alone;
    auto* layer = new MeshLayer;
    alone.AddLayer(layer);
    alone.SetSelLayer(layer);
    alone.fDirty = false;
    MotionTrackingDlog dialog(&alone, nullptr, MotionTrackingDlog::kLayerMode);
    dialog.UpdateWidgets(false);
    EXPECT_EQ(dialog.CountCandidates(), 0);
    EXPECT_EQ(dialog.MoviePopup()->Menu()->CountItems(), 0);
    EXPECT_EQ(dialog.FirstPointPopup()->Menu()->CountItems(), 0);
    // Taking the values has to cope with empty menus, where no item is checked and no candidate
    // exists.
    dialog.UpdateWidgets(true);
    EXPECT_FALSE(alone.IsUndoable());
    EXPECT_FALSE(alone.fDirty);
}

// With two bones selected, the one with the lower index is keyed. Turn and stretch follow the same
// rule as for a layer, as changes against the bone's angle and scale at the start frame.
TEST_F(MotionTracking, BoneModeKeysTheFirstSelectedBonesPositionAngleAndScaleInTheLayersSpace)
{
    BoneLayer* rig = AddRig(1);
    K_Skeleton& skeleton = *rig->Skeleton();
    skeleton.GetBone(3)->fSelected = true;
    K_Bone* bone = skeleton.GetBone(1);
    bone->fAnimAngle.SetValue(30, 1.0f);
    // Gives the scale channel a known key at 0, so that the list expected below starts with it.
    bone->fAnimScale.SetValue(0, 1.0f);
    bone->fAnimScale.SetValue(30, 3.0f);
    const int32_t rest = 5 - kMovieOffset + kLayerOffset;
    const float restAngle = bone->fAnimAngle.GetValue(rest);
    const float restScale = bone->fAnimScale.GetValue(rest);
    TrackingPoint& p1 = *fMovie->GetTrackingPoint(0);
    TrackingPoint& p2 = *fMovie->GetTrackingPoint(1);
    p2.fAnimPos.SetValue(12, p1.fAnimPos.GetValue(12) + QV_Vector2(150.0f * std::cos(kTurn), 150.0f * std::sin(kTurn)));
    const std::string before = SavedText(fDoc);

    Run(MotionTrackingDlog::kBoneMode, P1, P2, true, true);

    std::vector<int32_t> keyed = WithRest(TrackedFrames());
    EXPECT_EQ(KeyFrames(bone->fAnimPos), keyed);
    keyed.push_back(30);
    EXPECT_EQ(KeyFrames(bone->fAnimAngle), keyed);
    EXPECT_EQ(KeyFrames(bone->fAnimScale), keyed);
    for (int32_t t = 5; t <= 15; ++t) {
        const int32_t x = t - kMovieOffset + kLayerOffset;
        // The position is compared in the rig's own space, with no origin taken off and no
        // transform of the parent bone applied.
        const QV_Vector2 expected = InRig(p1.fAnimPos.GetValue(t));
        const QV_Vector2 position = bone->fAnimPos.GetValue(x);
        EXPECT_NEAR(position.x, expected.x, 1e-5f) << t;
        EXPECT_NEAR(position.y, expected.y, 1e-5f) << t;
        EXPECT_NEAR(bone->fAnimAngle.GetValue(x), restAngle - (t >= 10 ? kTurn : 0.0f), 1e-5f) << t;
        EXPECT_NEAR(bone->fAnimScale.GetValue(x), restScale * (t == 12 ? 1.5f : 1.0f), 1e-4f) << t;
    }
    EXPECT_EQ(KeyFrames(skeleton.GetBone(3)->fAnimPos), std::vector<int32_t> { 0 }) << "the first selected bone only";
    EXPECT_EQ(KeyFrames(fTracked->fTranslation), std::vector<int32_t> { 0 });
    EXPECT_EQ(rig->curFrame, kCurrentFrame + kLayerOffset);
    fDoc.Undo();
    EXPECT_EQ(SavedText(fDoc), before);
}

// With only the second menu set, the point is a target for the bone's far end. The selected bone 2
// turns, and so does bone 1, whose single child it is; bone 0 also carries bone 3 and stays still.
TEST_F(MotionTracking, ATipPointAloneTurnsTheBoneAndItsSingleChildParentsByInverseKinematics)
{
    BoneLayer* rig = AddRig(2);
    K_Skeleton& skeleton = *rig->Skeleton();
    TrackingPoint& tip = *fMovie->GetTrackingPoint(1);
    const QV_Vector2 target = InRig(tip.fAnimPos.GetValue(15));
    // Measured before the run, while the matrix still holds the rest pose; the same point (1, 0)
    // of the bone is measured again afterwards.
    const float restDistance = (test::Apply(skeleton.GetBone(2)->fMovedMatrix, 1.0f, 0.0f) - target).Mag();

    Run(MotionTrackingDlog::kBoneMode, None, P2, true, true);

    const std::vector<int32_t> keyed = WithRest(TrackedFrames());
    EXPECT_EQ(KeyFrames(skeleton.GetBone(2)->fAnimAngle), keyed);
    EXPECT_EQ(KeyFrames(skeleton.GetBone(1)->fAnimAngle), keyed) << "bone 1 leads to bone 2 alone";
    EXPECT_EQ(KeyFrames(skeleton.GetBone(0)->fAnimAngle), std::vector<int32_t> { 0 }) << "bone 0 has two children";
    EXPECT_EQ(KeyFrames(skeleton.GetBone(2)->fAnimPos), std::vector<int32_t> { 0 }) << "no position from a tip";
    EXPECT_EQ(KeyFrames(skeleton.GetBone(2)->fAnimScale).size(), 1u);

    // The keyed pose reaches towards the point.
    rig->SetCurFrame(15 - kMovieOffset);
    skeleton.UpdateBoneMatrix(-1);
    const float keyedDistance = (test::Apply(skeleton.GetBone(2)->fMovedMatrix, 1.0f, 0.0f) - target).Mag();
    // Asks for a distance more than a tenth shorter, not for contact, since bone 0 doesn't help to
    // reach the target.
    EXPECT_LT(keyedDistance, restDistance * 0.9f);
}

TEST_F(MotionTracking, RunningTheDialogShowsTheFirstMovieAndOkKeysWhileCancelLeavesTheDocument)
{
    const std::string before = SavedText(fDoc);
    // Cancel goes first, while the document is still untouched; after the OK pass the comparison
    // with the saved text would fail.
    for (int32_t answer : { MSG_CANCEL, MSG_OK }) {
        // The last run's safety end, never reached, goes first.
        Drain();
        std::vector<int32_t> shownCodes;
        // Running the dialog blocks until it closes, so the answer is posted beforehand and
        // handled by the dialog's own message loop. It finds the dialog among the open windows and
        // notes the menu's codes before it answers.
        PostCall(fWindow, [&] {
            for (int32_t i = 0; i < QV_Wnd::CountWindows(); ++i) {
                auto* window = dynamic_cast<QV_DialogWnd*>(QV_Wnd::WindowAt(i));
                auto* dialog = window ? dynamic_cast<MotionTrackingDlog*>(window->fDialog) : nullptr;
                if (!dialog)
                    continue;
                shownCodes = Codes(*dialog->FirstPointPopup()->Menu());
                QV_Message message(answer);
                window->HandleMessage(&message);
                // Stops here, as the answer may have changed the list of windows being walked.
                return;
            }
        });
        // If the first call found no dialog to answer, this one ends the modal loop with kStuck,
        // and the test fails on the wrong result and doesn't hang. It captures nothing, as it may
        // still be waiting when this pass is over.
        PostCall(fWindow, [] {
            for (int32_t i = 0; i < QV_Wnd::CountWindows(); ++i) {
                if (auto* window = dynamic_cast<QV_DialogWnd*>(QV_Wnd::WindowAt(i)))
                    window->EndModal(true, kStuck);
            }
        });
        EXPECT_EQ(RunMotionTrackingDialog(&fDoc, fWindow, MotionTrackingDlog::kLayerMode), answer);
        EXPECT_EQ(shownCodes, (std::vector<int32_t> { P1, P2 }));
        if (answer == MSG_CANCEL) {
            EXPECT_EQ(SavedText(fDoc), before);
            EXPECT_FALSE(fDoc.fDirty);
        }
    }
    EXPECT_EQ(KeyFrames(fTracked->fTranslation), WithRest(TrackedFrames()));
    EXPECT_TRUE(fDoc.fDirty);
}

TEST_F(MotionTracking, DegenerateGeometryWritesNoBrokenKeys)
{
    // Both points on one pixel at frame 0: there is no length to measure the stretch by.
    TrackingPoint& p1 = *fMovie->GetTrackingPoint(0);
    TrackingPoint& p2 = *fMovie->GetTrackingPoint(1);
    p2.fAnimPos.SetValue(0, p1.fAnimPos.GetValue(0));
    Run(MotionTrackingDlog::kLayerMode, P1, P2, true, true);
    // Without a reference length no scale key is written at all, whereas the rotation is still
    // keyed at each tracked frame and has to be a finite number.
    EXPECT_EQ(KeyFrames(fTracked->fScale), std::vector<int32_t> { 0 });
    EXPECT_EQ(KeyFrames(fTracked->fRotationZ), WithRest(TrackedFrames()));
    for (int32_t x : TrackedFrames())
        EXPECT_TRUE(std::isfinite(fTracked->fRotationZ.GetValue(x))) << x;

    // A rig scaled to nothing has no inside for the points.
    BoneLayer* rig = AddRig(1);
    // Bringing a point into the rig's space would mean dividing by this scale, so the bone is
    // expected to keep its single key at 0.
    rig->fScale.SetValue(0, QV_Vector3(0.0f, 0.0f, 0.0f));
    Run(MotionTrackingDlog::kBoneMode, P1, None, true, true);
    EXPECT_EQ(KeyFrames(rig->Skeleton()->GetBone(1)->fAnimPos), std::vector<int32_t> { 0 });
}
