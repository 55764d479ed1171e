// The Note tab of the Layer Settings dialog: the note text shown, selected and focused at
// opening, and stored on OK.
#include "tests/app/dialogs/layerdlogtestsupport.h"

#include "app/dialogs/layerdlognote.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/widgets/tabs/qv_tabview.h"
#include "lib_kavo/layers/note/notelayer.h"

#include <string>

using namespace layerdlogtest;

namespace {

// Adds nothing to the base fixture and just gives these tests a suite name of their own.
class NoteTab : public LayerSettingsTest {};

} // namespace

TEST_F(NoteTab, TheNoteTabOpensOnTheWholeTextAndOkStoresWhatWasTyped)
{
    auto* note = static_cast<NoteLayer*>(Add(KavoLayer::CreateLayerOfType(LT_NOTE)));
    note->SetNoteText("Check the hand pose");
    // These are filled in while the dialog is up, before typing replaces the text, and checked
    // once Run has returned.
    bool selected = false;
    bool focused = false;
    std::string shown;
    EXPECT_EQ(Run(note,
                  [&](Dialog& dialog) {
                      auto* page = static_cast<LayerDlogNote*>(dialog.Page(LayerDlog::TAB_NOTE));
                      QV_TextControl* field = page->TextField();
                      shown = field->Value();
                      // Selected whole means the anchor at 0 and the caret behind the last
                      // character, here 19 for the 19 characters of the note.
                      selected = field->fAnchor == 0 && field->fCaret == static_cast<int32_t>(shown.size());
                      focused = dialog.FocusView() == field;
                      // Selected gives a position among the tabs shown, so it is turned into a tab
                      // identifier through Tabs.
                      EXPECT_EQ(dialog.Tabs()[dialog.TabView()->Selected()], LayerDlog::TAB_NOTE);
                      Type(dialog, field, "Fix \"the\" feet");
                      PressOk(dialog);
                  }),
              MSG_OK);
    EXPECT_EQ(shown, "Check the hand pose");
    EXPECT_TRUE(selected) << "the text is selected whole";
    EXPECT_TRUE(focused);
    EXPECT_EQ(note->NoteText(), QV_String("Fix the feet")) << "stored through the layer, which drops quotes";

    // Taken after the first OK, which changed the note, so any difference found below comes from
    // the untouched run alone.
    const std::string before = dialogtest::SavedText(fDoc);
    EXPECT_EQ(RunUntouched(note), MSG_OK);
    EXPECT_EQ(dialogtest::SavedText(fDoc), before);
}
