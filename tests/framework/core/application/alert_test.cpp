// Alert without an installed box: recorded with the texts the caller left out marked, and
// answered with the first button; with one installed, handed to it.
#include "framework/core/application/alert.h"

#include <gtest/gtest.h>

namespace {

AlertRecord gSeen;
QV_Wnd* gSeenParent = nullptr;

int AnswerSecond(const AlertRecord& alert, QV_Wnd* parent)
{
    gSeen = alert;
    gSeenParent = parent;
    return 1;
}

class Alerts : public ::testing::Test {
protected:
    void SetUp() override { ClearRecordedAlerts(); }
    void TearDown() override
    {
        SetAlertHandler(nullptr);
        ClearRecordedAlerts();
    }
};

} // namespace

TEST_F(Alerts, NullTextsAreMarkedAsNotGivenWhileEmptyOnesCount)
{
    EXPECT_EQ(Alert(nullptr, ALERT_QUESTION, "Line", nullptr, "", "Yes", nullptr, "Cancel"), 0);
    ASSERT_EQ(RecordedAlertCount(), 1);
    const AlertRecord alert = RecordedAlert(0);
    const bool expected[] = { true, false, true, true, false, true };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(alert.Given(i), expected[i]) << i;
    EXPECT_STREQ(alert.button3.Buffer(), "Cancel");
    EXPECT_EQ(alert.kind, ALERT_QUESTION);
}

TEST_F(Alerts, AnInstalledBoxAnswersInsteadOfTheRecordAndUninstallingRecordsAgain)
{
    QV_Wnd* parent = reinterpret_cast<QV_Wnd*>(&gSeen);
    SetAlertHandler(AnswerSecond);
    EXPECT_EQ(Alert(parent, ALERT_INFORMATION, "A", "B", nullptr, "OK", "Cancel", nullptr), 1);
    EXPECT_EQ(RecordedAlertCount(), 0);
    EXPECT_EQ(gSeenParent, parent);
    EXPECT_STREQ(gSeen.detail.Buffer(), "B");
    EXPECT_FALSE(gSeen.Given(2));
    EXPECT_TRUE(gSeen.Given(4));
    SetAlertHandler(nullptr);
    EXPECT_EQ(Alert(nullptr, ALERT_INFORMATION, "A", nullptr, nullptr, "OK", nullptr, nullptr), 0);
    EXPECT_EQ(RecordedAlertCount(), 1);
}
