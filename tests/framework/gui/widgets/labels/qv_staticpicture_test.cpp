// QV_StaticPicture: its size and picture, clicks that pass through to the parent, the tip that
// shows at once, and the web link that reaches the browser only as a well-formed address.
#include "tests/framework/gui/widgets/buttons/clickwidgettestsupport.h"

#include "framework/graphics/images/pixelfill.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "tests/support/test_files.h"

#include <filesystem>
#include <memory>

using namespace clicktest;
using namespace windowtest;

namespace {

namespace fs = std::filesystem;

// Opaque red on the left half, fully transparent on the right half.
std::unique_ptr<QV_BaseImage> HalfRedPicture(int32_t width, int32_t height)
{
    auto picture = std::make_unique<QV_BaseImage>();
    // 32 bits per pixel, as the picture needs an alpha channel.
    picture->Allocate(width, height, 32);
    QV_PixelBuffer pixels;
    picture->GetPixelBuffer(pixels);
    // The whole picture is made transparent first; then only the left half is painted.
    FillImage(pixels, rgb_color { 0, 0, 0, 0 });
    // The bounds are inclusive: a width of 20 paints columns 0..9.
    FillImageRect(pixels, viewtest::kRed, 0, 0, width / 2 - 1, height - 1);
    return picture;
}

// Each test gets a stand-alone desktop: a private xdg-open found first in PATH, an empty home
// folder, and a picture widget inside a parent that logs the presses and releases it receives.
class StaticPictures : public ClickWidgetTest {
protected:
    void SetUp() override
    {
        ClickWidgetTest::SetUp();
        // The desktop's opener is a script that logs its arguments, one call per line.
        const std::string opener = fBin.Join("xdg-open");
        // Every argument is logged in its own brackets, so an address split in two would show as
        // two pairs.
        test::WriteFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"" + fBin.Join("log")
                                    + "\"\necho >> \"" + fBin.Join("log") + "\"\n");
        // The script can only be started with the execute permission.
        fs::permissions(opener, fs::perms::owner_all);
        fPicture = HalfRedPicture(20, 12);
        // Inside a parent that logs what reaches it, at (30, 40) of the window.
        fParent = new viewtest::ProbeView(&fViews, "parent", QV_Rect(20, 30, 119, 99));
        fBottom->AddView(fParent);
        // The widget gets a plain pointer; the fixture keeps the picture in fPicture. The second
        // argument is the tip's text, empty here.
        fWidget = new QV_StaticPicture(fPicture.get(), "");
        fWidget->MoveTo(10, 10);
        fParent->AddChild(fWidget);
        fBottom->RenderViews();
    }
    // The script creates the log on its first run; until then the tests expect an empty string.
    // They read it straight after a click, so they rely on the opener having finished by then.
    std::string OpenerLog() const { return test::ReadFile(fBin.Join("log")); }

    // Declared before fPath, whose initialiser uses its path; members are initialised in this
    // order. The same holds for fHome and the three variables after it.
    test::TempFolder fBin { "velmo_opener" };
    test::TempFolder fHome { "velmo_home" };
    // The test's folder comes first, so its xdg-open is found before an installed one.
    test::ScopedEnv fPath { "PATH", (fBin.Path() + ":/usr/bin:/bin").c_str() };
    test::ScopedEnv fHomeVariable { "HOME", fHome.Path().c_str() };
    // The XDG folders point to the same place as HOME, so a file written to any of the three turns
    // up in fHome.
    test::ScopedEnv fConfig { "XDG_CONFIG_HOME", fHome.Path().c_str() };
    test::ScopedEnv fData { "XDG_DATA_HOME", fHome.Path().c_str() };
    std::unique_ptr<QV_BaseImage> fPicture;
    viewtest::Log fViews;
    viewtest::ProbeView* fParent = nullptr;
    QV_StaticPicture* fWidget = nullptr;
};

} // namespace

TEST_F(StaticPictures, APictureIsItsOwnSizeAndIsBlendedByItsAlpha)
{
    EXPECT_EQ(fWidget->Size(), QV_Point(20, 12));
    EXPECT_TRUE(fWidget->fCachesBackground);
    EXPECT_FLOAT_EQ(fWidget->fToolTip.fDelay, 0.0f);
    EXPECT_EQ(fWidget->FollowFlags(), QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP);
    EXPECT_EQ(fWidget->fUrl, "");
    // Window coordinates of the widget's corner: parent (20, 30) + (10, 10).
    EXPECT_TRUE(SameColor(Pixel(30, 40), viewtest::kRed));
    EXPECT_TRUE(SameColor(Pixel(39, 51), viewtest::kRed));
    EXPECT_TRUE(SameColor(Pixel(40, 40), InterfaceColor(IC_WINDOW_BACKGROUND))) << Describe(Pixel(40, 40));

    // A null picture gives an empty size and a null tip an empty text.
    QV_StaticPicture none(nullptr, nullptr);
    EXPECT_EQ(none.Size(), QV_Point(0, 0));
    EXPECT_EQ(none.fToolTipText, "");
}

TEST_F(StaticPictures, WithoutAWebAddressPressesAndReleasesGoOnToTheParent)
{
    Press(35, 45);
    Release(35, 45);
    // In the parent's coordinates.
    EXPECT_EQ(viewtest::Lines(fViews, "parent down"), viewtest::Log { "parent down 15,15 b1" });
    // Window (35, 45) less the parent's corner (20, 30) is (15, 15).
    EXPECT_EQ(viewtest::Lines(fViews, "parent up"), viewtest::Log { "parent up 15,15 b1" });
    EXPECT_EQ(OpenerLog(), "");
}

TEST_F(StaticPictures, AReleaseInsideOpensTheAddressAsOneArgumentWithNoPageWritten)
{
    fWidget->fUrl = "https://example.com/help?topic=a b&x=\"y\"";
    Click(35, 45);
    EXPECT_EQ(OpenerLog(), "") << "an address with a blank or quote is refused";

    // A shell would end the command at the semicolon and replace $(id). The log must show the text
    // unchanged inside one pair of brackets.
    fWidget->fUrl = "https://example.com/help?topic=angles;id=$(id)";
    Click(35, 45);
    EXPECT_EQ(OpenerLog(), "[https://example.com/help?topic=angles;id=$(id)]\n");
    EXPECT_TRUE(fHome.Entries().empty()) << "nothing written for the browser";
    // The presses still went to the parent; releases on a link did not.
    EXPECT_EQ(viewtest::Lines(fViews, "parent down").size(), 2u);
    EXPECT_TRUE(viewtest::Lines(fViews, "parent up").empty());
}

TEST_F(StaticPictures, AddressesThatAreNoWebAddressesNeverReachTheOpener)
{
    // Other schemes, an option, a plain path, an address with no host, one with a blank, one with
    // backslashes and one lacking its colon.
    for (const char* address :
         { "javascript:alert(1)", "file:///etc/passwd", "-e /bin/sh", "/usr/bin/xterm", "ftp://example.com/",
           "http://", "https://exa mple.com/", "http://example.com\\..\\x", "HTTP//example.com" }) {
        fWidget->fUrl = address;
        Click(35, 45);
        EXPECT_EQ(OpenerLog(), "") << address;
    }
}

TEST_F(StaticPictures, AReleaseOutsideWithAnAddressGoesToTheParentAndOpensNothing)
{
    fWidget->fUrl = "http://example.com/";
    Press(35, 45);
    // The widget covers columns 30..49, so 90 is off it but still within the parent, which sees it
    // at 90 - 20 = 70.
    Release(90, 45);
    EXPECT_EQ(OpenerLog(), "");
    EXPECT_EQ(viewtest::Lines(fViews, "parent up"), viewtest::Log { "parent up 70,15 b1" });
}

TEST_F(StaticPictures, TheTipShowsAtOnceOnMovesWithoutAButtonHeld)
{
    fWidget->fToolTipText = "Velmo on the web";
    Press(35, 45);
    Move(36, 45);
    Tick(0.0f);
    EXPECT_FALSE(fWidget->fToolTip.fShown) << "a mouse button is held";
    Release(36, 45);

    Move(37, 46);
    // No time passes: with a delay of 0 the tip is due at the very next tick.
    Tick(0.0f);
    EXPECT_TRUE(fWidget->fToolTip.fShown);
    EXPECT_EQ(fWidget->fToolTip.fText, "Velmo on the web");
    EXPECT_EQ(fWidget->fToolTip.fAnchorX, 37);
    EXPECT_EQ(fWidget->fToolTip.fAnchorY, 46);
    // A tip is a layer of its own, placed above the others.
    EXPECT_EQ(fWindow->TopLayer(), &fWidget->fToolTip);
    EXPECT_EQ(ActiveToolTip, &fWidget->fToolTip);
}

TEST_F(StaticPictures, WithoutTipTextOrOffAWindowNoTipShows)
{
    Move(37, 46);
    Tick(1.0f);
    EXPECT_FALSE(fWidget->fToolTip.fShown);
    // Only the bottom layer: the tip did not join the window.
    EXPECT_EQ(fWindow->CountLayers(), 1);

    QV_StaticPicture loose(fPicture.get(), "tip");
    // Called directly, since a widget on no window gets no pointer events. It has a tip text, so
    // only the lack of a window holds the tip back.
    loose.MouseMoved(2, 2, 0, nullptr);
    Tick(1.0f);
    EXPECT_FALSE(loose.fToolTip.fShown);
    EXPECT_EQ(loose.fToolTip.fWindow, nullptr);
}
