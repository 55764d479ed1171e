// InsertLayerDlog: inserts a layer of another document into the document.
#pragma once

#include <cstdint>

class KavoDoc;
class KavoLayer;
class QV_Wnd;

class InsertLayerDlog {
public:
    // Neither document is owned.
    InsertLayerDlog(KavoDoc* document, KavoDoc* other, QV_Wnd* owner);

    // false: fills the choice from the other document; true: inserts a copy of the chosen
    // layer after the document's selected layer and selects it.
    void UpdateWidgets(bool toValues);
    // MSG_OK after the chosen layer was inserted. The list to choose from comes with the
    // dialogs' work; until then it answers Cancel, unless answered, and then inserts the
    // other document's first top-level layer.
    int32_t DoModal();

    // The copy UpdateWidgets(true) inserted; null before.
    KavoLayer* Inserted() const { return fInserted; }

private:
    KavoDoc* fDocument;
    KavoDoc* fOther;
    KavoLayer* fChosen = nullptr;
    KavoLayer* fInserted = nullptr;
};
