// Pen pressure: samples fed through the platform's pen-sample path reach the window as the
// "pressure" of its mouse events; without a pen device the tablet counts as absent.
#include "framework/gui/tabletcontext.h"

#include "tests/framework/gui/windowtestsupport.h"

#include "framework/core/application/qv_framework.h"
#include "platform/windows/platform_tablet.h"

using namespace windowtest;

namespace {

const int kPen = 11;
const int kMouse = 12;
const int kPressureAxis = 2;

class PenPressureTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        fWindow = MakeWindow();
        fWindow->AddLayer(new ProbeLayer(&fLog, "canvas", QV_Rect(0, 0, 199, 149)));
        // Set after the window: without a pen device the first window clears the flag.
        SetTabletPresent(true);
        Platform::SetPenDevices({ Platform::PenDevice { kPen, kPressureAxis, 0.0, 65535.0 } });
    }
    void TearDown() override
    {
        Platform::SetPenDevices({});
        Platform::EnablePenInput(true);
        SetTabletPresent(false);
        PenPressure = 0.0f;
        WindowTest::TearDown();
    }

    Platform::PenSample Sample(int device, std::vector<Platform::PenAxisValue> axes) const
    {
        return Platform::PenSample { fWindow->NativeId(), device, std::move(axes) };
    }

    // Hands what the pen path queued to the window procedure, as the run loop does.
    void Deliver()
    {
        while (Platform::EventWaiting()) {
            Platform::Event event;
            ASSERT_EQ(Platform::GetEvent(&event), 1);
            if (event.kind == Platform::EVENT_WINDOW && event.native.window == fWindow->NativeId())
                fWindow->WindowProcedure(event.native);
        }
    }

    // The pressure of a press at (20, 20) and of its release.
    std::pair<float, float> Click()
    {
        fLog.clear();
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_DOWN, 20, 20));
        fWindow->WindowProcedure(Mouse(Platform::NATIVE_MOUSE_UP, 20, 20));
        std::vector<Call> input = Input();
        EXPECT_EQ(input.size(), 2u);
        if (input.size() != 2)
            return { -1.0f, -1.0f };
        return { input[0].pressure, input[1].pressure };
    }

    QV_Wnd* fWindow = nullptr;
};

} // namespace

TEST_F(PenPressureTest, APressCarriesThePressureOverTheDevicesRangeAndTheReleaseZero)
{
    ASSERT_TRUE(Platform::DeliverPenSample(Sample(kPen, { { 0, 400.0 }, { 1, 300.0 }, { kPressureAxis, 32768.0 } })));
    Deliver();
    std::pair<float, float> click = Click();
    EXPECT_NEAR(click.first, 0.5f, 1.0f / 65535.0f);
    EXPECT_FLOAT_EQ(click.second, 0.0f);
}

TEST_F(PenPressureTest, EveryRangeSpansZeroToOneAndValuesBeyondItAreHeldToIt)
{
    struct Case {
        double minimum;
        double maximum;
        double value;
        float pressure;
    };
    const Case cases[] = {
        { 0.0, 1023.0, 1023.0, 1.0f },   { 0.0, 1023.0, 0.0, 0.0f },     { -100.0, 100.0, 0.0, 0.5f },
        { 0.0, 2047.0, 4000.0, 1.0f },   { 10.0, 20.0, 5.0, 0.0f },      { 0.0, 8191.0, 2047.75, 0.25f },
    };
    for (const Case& c : cases) {
        Platform::SetPenDevices({ Platform::PenDevice { kPen, kPressureAxis, c.minimum, c.maximum } });
        ASSERT_TRUE(Platform::DeliverPenSample(Sample(kPen, { { kPressureAxis, c.value } })));
        Deliver();
        EXPECT_NEAR(Click().first, c.pressure, 1e-4f) << c.value << " over " << c.minimum << " .. " << c.maximum;
    }
}

TEST_F(PenPressureTest, SamplesWithoutAPressureAxisChangeNothing)
{
    ASSERT_TRUE(Platform::DeliverPenSample(Sample(kPen, { { kPressureAxis, 16384.0 } })));
    Deliver();
    // A mouse has no pressure axis; a pen sample may leave the axis out when it did not change.
    EXPECT_FALSE(Platform::DeliverPenSample(Sample(kMouse, { { kPressureAxis, 65535.0 } })));
    EXPECT_FALSE(Platform::DeliverPenSample(Sample(kPen, { { 0, 65535.0 }, { 1, 65535.0 } })));
    Deliver();
    EXPECT_NEAR(Click().first, 0.25f, 1.0f / 65535.0f);
}

TEST_F(PenPressureTest, ADisabledPenInputDropsSamples)
{
    Platform::EnablePenInput(false);
    EXPECT_FALSE(Platform::DeliverPenSample(Sample(kPen, { { kPressureAxis, 65535.0 } })));
    Platform::EnablePenInput(true);
    Deliver();
    EXPECT_FLOAT_EQ(Click().first, 0.0f);
}

TEST_F(PenPressureTest, WithoutATabletPenEventsChangeNothing)
{
    SetTabletPresent(false);
    ASSERT_TRUE(Platform::DeliverPenSample(Sample(kPen, { { kPressureAxis, 65535.0 } })));
    Deliver();
    EXPECT_FLOAT_EQ(Click().first, 0.0f);
}

using TabletContext = WindowTest;

TEST_F(TabletContext, WithoutAPenDeviceTheFirstWindowFindsNoTabletAndOpensNoContext)
{
    SetTabletPresent(true);
    QV_Wnd* window = MakeWindow();
    EXPECT_FALSE(TabletPresent());
    EXPECT_EQ(TabletContextOwner(), nullptr);
    EXPECT_FALSE(Platform::PenInputOpen());
    // Activation of a window that owns no context changes nothing.
    Platform::NativeEvent activate;
    activate.kind = Platform::NATIVE_ACTIVATE;
    window->WindowProcedure(activate);
    window->DestroyWindow();
}
