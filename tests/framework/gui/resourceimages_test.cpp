// The interface pictures: loaded once by name from the Resources folder, grown by doubling, and
// a crossed black square with one alert for a picture that cannot be had.
#include "framework/gui/resourceimages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/application/alert.h"
#include "framework/core/application/qv_app.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/images/qv_baseimage.h"
#include "platform/windows/platform_events.h"
#include "tests/support/test_files.h"
#include "tests/support/worker_call.h"

namespace {

namespace fs = std::filesystem;

// Reads the four bytes at the pixel's address as one 0xAARRGGBB value, so the image must be 32
// bits deep and x, y must lie inside it; nothing here checks either.
uint32_t PixelOf(const QV_BaseImage& image, int32_t x, int32_t y)
{
    QV_PixelBuffer pixels;
    image.GetPixelBuffer(pixels);
    return *reinterpret_cast<const uint32_t*>(pixels.PixelAt(x, y));
}

// Gives each test a temporary program folder with an empty Resources folder and a running
// application. The picture table, the recorded alerts, the alert handler and the codecs belong to
// the process and not to the fixture, so they are reset on both sides of a test.
class ResourceImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The codecs come first and go last, because WritePicture saves through them and
        // GetResourceImage has to read the result.
        RegisterImageCodecs();
        // Pictures or alerts left by an earlier test would upset the exact counts checked below.
        ReleaseResourceImages();
        ClearRecordedAlerts();
        fs::create_directories(Resources());
        // The folder is redirected before the application object exists, so the object never lives
        // with the real program folder.
        QV_App::OverrideProgramFolder(fRoot.Join("program").c_str());
        fApp.reset(new QV_App());
    }
    void TearDown() override
    {
        // Some tests leave their handler installed, and an ASSERT that fails can return before a
        // test takes its handler out.
        SetAlertHandler(nullptr);
        fApp.reset();
        QV_App::OverrideProgramFolder("");
        ReleaseResourceImages();
        ClearRecordedAlerts();
        UnregisterImageCodecs();
    }

    std::string Resources() const { return fRoot.Join("program/Resources"); }

    // A 2 x 2 PNG picture whose pixels are all the value 0xAARRGGBB.
    void WritePicture(const std::string& path, uint32_t value)
    {
        QV_BaseImage picture;
        // ASSERT ends only this helper: the failure is recorded, but the calling test carries on
        // without its file.
        ASSERT_EQ(picture.Allocate(2, 2, 32), 0);
        QV_PixelBuffer pixels;
        picture.GetPixelBuffer(pixels);
        for (int32_t y = 0; y < 2; ++y) {
            for (int32_t x = 0; x < 2; ++x)
                *reinterpret_cast<uint32_t*>(pixels.PixelAt(x, y)) = value;
        }
        ASSERT_EQ(SaveImageFile(picture, path.c_str(), PngFormatIndex, 0), 0);
    }

    // The 32 x 32 black square with its two red diagonals.
    static void ExpectPlaceholder(const QV_BaseImage* image)
    {
        // The null check and the size checks return early, so the loop below never reads through a
        // null pointer or outside the image.
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->Width(), 32);
        ASSERT_EQ(image->Height(), 32);
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 32; ++x) {
                // Row 0 is red at x = 0 and x = 31, row 15 at x = 15 and x = 16. The side is even,
                // so the diagonals never share a pixel.
                const bool diagonal = x == y || x == 31 - y;
                ASSERT_EQ(PixelOf(*image, x, y), diagonal ? 0xFFFF0000u : 0xFF000000u) << x << ", " << y;
            }
        }
    }

    test::TempFolder fRoot{ "velmo_pictures" };
    std::unique_ptr<QV_App> fApp;
};

} // namespace

TEST_F(ResourceImages, APictureIsLoadedOnceAndTheSameImageComesBackForItsName)
{
    WritePicture(Resources() + "/Button.png", 0x80102030u);
    QV_BaseImage* first = GetResourceImage("Button");
    ASSERT_NE(first, nullptr);
    // The half-transparent value must come back unchanged. Colours multiplied by their alpha would
    // turn the red part 0x10 into 0x08.
    EXPECT_EQ(PixelOf(*first, 1, 1), 0x80102030u);

    // Later requests do not read the file again.
    WritePicture(Resources() + "/Button.png", 0xFF000000u);
    EXPECT_EQ(GetResourceImage("Button"), first);
    // The file on disk is opaque black by now, so the old value proves that the pixels come from
    // memory.
    EXPECT_EQ(PixelOf(*first, 1, 1), 0x80102030u);
    EXPECT_EQ(ResourceImageCount(), 1);
    EXPECT_EQ(RecordedAlertCount(), 0);
}

TEST_F(ResourceImages, NamesAreComparedByteForByte)
{
    WritePicture(Resources() + "/Tool.png", 0xFF112233u);
    QV_BaseImage* tool = GetResourceImage("Tool");
    // Whether or not the file system tells Tool.png from tool.png, the second name must get an
    // entry and an image of its own, be it the picture or the square.
    EXPECT_NE(GetResourceImage("tool"), tool);
    EXPECT_EQ(ResourceImageCount(), 2);
}

TEST_F(ResourceImages, TheTableStartsWithRoomForFourAndDoublesWhenFull)
{
    EXPECT_EQ(ResourceImageCapacity(), 4);
    for (const char* name : { "a", "b", "c", "d" })
        WritePicture(Resources() + "/" + name + ".png", 0xFF0000FFu);
    QV_BaseImage* first = GetResourceImage("a");
    for (const char* name : { "b", "c", "d" })
        GetResourceImage(name);
    EXPECT_EQ(ResourceImageCapacity(), 4);
    // No file was written for "e", but a missing picture takes an entry as well. It is the fifth
    // in a table of four, which makes the capacity double to 8.
    GetResourceImage("e");
    EXPECT_EQ(ResourceImageCount(), 5);
    EXPECT_EQ(ResourceImageCapacity(), 8);
    // Growing keeps the images where they were.
    EXPECT_EQ(GetResourceImage("a"), first);
    // Callers keep the pointers they were given, so growth may move the table's entries but not
    // the images themselves.
    EXPECT_EQ(PixelOf(*first, 0, 0), 0xFF0000FFu);

    // Releasing also gives up the grown capacity: the table goes back from 8 to 4 and is not
    // merely emptied.
    ReleaseResourceImages();
    EXPECT_EQ(ResourceImageCount(), 0);
    EXPECT_EQ(ResourceImageCapacity(), 4);
}

TEST_F(ResourceImages, AMissingPictureGivesTheCrossedSquareAndOneAlert)
{
    QV_BaseImage* image = GetResourceImage("Nowhere");
    ExpectPlaceholder(image);
    ASSERT_EQ(RecordedAlertCount(), 1);
    const AlertRecord alert = RecordedAlert(0);
    EXPECT_EQ(alert.kind, ALERT_EXCLAMATION);
    EXPECT_STREQ(alert.message.Buffer(), "Uh-oh, that ain't right...");
    EXPECT_STREQ(alert.detail.Buffer(), "Missing resource image!");
    // The third text is the name exactly as it was asked for, without folder or extension.
    // NoteBoxThread below relies on this to tell alerts apart.
    EXPECT_STREQ(alert.third.Buffer(), "Nowhere");
    EXPECT_STREQ(alert.button1.Buffer(), "OK");
    EXPECT_STREQ(alert.button2.Buffer(), "");

    // The square is remembered under the missing name. Without that, every repaint asking for the
    // picture would raise the alert again.
    EXPECT_EQ(GetResourceImage("Nowhere"), image);
    EXPECT_EQ(RecordedAlertCount(), 1);
}

TEST_F(ResourceImages, AFileThatIsNoPictureCountsAsMissing)
{
    // The content begins with the PNG signature, so a look at the first bytes alone would accept
    // it; the failure has to be noticed while decoding.
    test::WriteFile(Resources() + "/Broken.png", "\x89PNG\r\n\x1a\nnot really");
    ExpectPlaceholder(GetResourceImage("Broken"));
    EXPECT_EQ(RecordedAlertCount(), 1);
}

namespace {

// The handler is a plain function with no place for state of its own, so it reports through these
// globals.
int gAlertsShown = 0;
QV_BaseImage* gPictureSeenByAlert = nullptr;

// An alert box that asks for its own icon, which is missing too.
int AlertAskingForItsIcon(const AlertRecord&, QV_Wnd*)
{
    ++gAlertsShown;
    // This runs while the outer request for the same name is still in progress. The square must
    // already be in the table by then, or each alert would raise the next one without end.
    gPictureSeenByAlert = GetResourceImage("AlertIcon");
    return 0;
}

} // namespace

TEST_F(ResourceImages, AnAlertAskingForTheMissingPictureGetsTheSquareWithoutASecondAlert)
{
    gAlertsShown = 0;
    SetAlertHandler(AlertAskingForItsIcon);
    QV_BaseImage* image = GetResourceImage("AlertIcon");
    SetAlertHandler(nullptr);
    EXPECT_EQ(gAlertsShown, 1);
    EXPECT_EQ(gPictureSeenByAlert, image);
    ExpectPlaceholder(image);
}

TEST_F(ResourceImages, NamesThatCouldLeaveTheResourcesFolderAreRefused)
{
    // Secret.png and Inner.png are real pictures where "../Secret" and "sub/Inner" would lead, so
    // getting the square for them shows that the name was refused and not that the file was
    // absent.
    WritePicture(fRoot.Join("program/Secret.png"), 0xFF123456u);
    fs::create_directories(Resources() + "/sub");
    WritePicture(Resources() + "/sub/Inner.png", 0xFF123456u);
    for (const char* name : { "../Secret", "sub/Inner", "sub\\Inner", "..", "a..b" }) {
        SCOPED_TRACE(name);
        ExpectPlaceholder(GetResourceImage(name));
    }
    // Five different names give five alerts, since a refused name is reported like a missing one.
    EXPECT_EQ(RecordedAlertCount(), 5);
}

TEST_F(ResourceImages, WithoutTheApplicationEveryPictureIsMissing)
{
    WritePicture(Resources() + "/Button.png", 0xFF000000u);
    // The picture exists on disk, so only the absent application can make it missing. TearDown's
    // second reset of the empty pointer does nothing.
    fApp.reset();
    ExpectPlaceholder(GetResourceImage("Button"));
    // A null name must also give a usable square, so callers need not test the result.
    ExpectPlaceholder(GetResourceImage(nullptr));
}

// Export workers ask for pictures while the user-interface thread does. Both threads ask for
// the same names, present and missing, in opposite orders, growing the table as they go.
TEST_F(ResourceImages, TwoThreadsAskingAtOnceShareEveryPictureAndOneAlertPerMissingName)
{
    // Starting from 4, the table has to double four times (8, 16, 32, 64) to hold all the names
    // while both threads are using it.
    const int kNames = 64;
    // Even numbers get a picture and odd ones stay missing. Each picture has its own blue value,
    // p10 being 0xFF00000A, so an image filed under the wrong name is noticed.
    for (int i = 0; i < kNames; i += 2)
        WritePicture(Resources() + "/p" + std::to_string(i) + ".png", 0xFF000000u + i);
    // Each thread appends only to its own vector, and the checks read them after the join, so no
    // lock is needed.
    std::vector<QV_BaseImage*> seen[2];
    std::atomic<int> ready{0};
    auto ask = [&](int thread) {
        ready++;
        // Spinning until both threads have arrived makes their requests overlap; otherwise the
        // first could finish before the second starts.
        while (ready.load() < 2) {
        }
        for (int round = 0; round < 3; ++round) {
            for (int k = 0; k < kNames; ++k) {
                int i = thread == 0 ? k : kNames - 1 - k;
                seen[thread].push_back(GetResourceImage(("p" + std::to_string(i)).c_str()));
            }
        }
    };
    std::thread other(ask, 1);
    ask(0);
    other.join();

    EXPECT_EQ(ResourceImageCount(), kNames);
    EXPECT_EQ(RecordedAlertCount(), kNames / 2) << "one alert for each missing picture";
    for (int thread = 0; thread < 2; ++thread) {
        for (size_t n = 0; n < seen[thread].size(); ++n) {
            // Turns a position in the vector back into the name asked for: n = 70 lies in the
            // second round with k = 6, which is p6 for thread 0 and p57 for thread 1.
            int k = static_cast<int>(n % kNames);
            int i = thread == 0 ? k : kNames - 1 - k;
            QV_BaseImage* image = seen[thread][n];
            ASSERT_EQ(image, GetResourceImage(("p" + std::to_string(i)).c_str())) << i;
            if (i % 2 == 0)
                ASSERT_EQ(PixelOf(*image, 1, 1), 0xFF000000u + i) << i;
            else
                ExpectPlaceholder(image);
        }
    }
}

namespace {

// Guards the two vectors below, since the handler would run on the worker if the alert were shown
// there.
std::mutex gBoxMutex;
std::vector<std::thread::id> gBoxThreads;
std::vector<std::string> gBoxNames;

int NoteBoxThread(const AlertRecord& alert, QV_Wnd*)
{
    std::lock_guard<std::mutex> lock(gBoxMutex);
    gBoxThreads.push_back(std::this_thread::get_id());
    gBoxNames.push_back(alert.third.Buffer());
    return 0;
}

} // namespace

// A box's modal loop on an export worker would never end: the worker gets its square at once
// and the alert waits for the interface thread's loop.
TEST_F(ResourceImages, AMissingPictureAskedForOnAWorkerIsAlertedOnTheInterfaceThread)
{
    gBoxThreads.clear();
    gBoxNames.clear();
    SetAlertHandler(NoteBoxThread);
    QV_BaseImage* seenByWorker = nullptr;
    {
        test::WorkerCall worker([&seenByWorker] {
            seenByWorker = GetResourceImage("ChannelIcon");
            return 0;
        });
        // Nothing processes events during this block, so a worker that waited for its alert to be
        // answered could not return.
        ASSERT_TRUE(worker.Returned());
    }
    ExpectPlaceholder(seenByWorker);
    {
        std::lock_guard<std::mutex> lock(gBoxMutex);
        EXPECT_TRUE(gBoxThreads.empty()) << "no box on the worker";
    }
    // Drains the queue on this thread, which is where the postponed alert gets shown.
    while (Platform::EventWaiting())
        QV_App::ProcessEvent();
    // The ASSERT protects the index 0 used in the next lines.
    ASSERT_EQ(gBoxThreads.size(), 1u);
    EXPECT_EQ(gBoxThreads[0], std::this_thread::get_id());
    EXPECT_EQ(gBoxNames[0], "ChannelIcon");
    EXPECT_EQ(GetResourceImage("ChannelIcon"), seenByWorker);
    EXPECT_EQ(gBoxThreads.size(), 1u) << "still one alert for the name";
}
