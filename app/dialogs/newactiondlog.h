// NewActionDlog: the Action Name dialog: an action's name and its one-letter shortcut key,
// asked when an action is made or renamed. It works on a name and a key the caller owns and
// writes them back only on OK.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/gui/dialogs/qv_dialog.h"

class QV_TextControl;

class NewActionDlog : public QV_Dialog {
public:
    NewActionDlog(QV_String& name, int32_t& key, QV_Wnd* window);

    // Towards the widgets the key shows as one upper-case character; back, the name loses its
    // double quotes and the key is the first character after leading blanks, upper-cased.
    void UpdateWidgets(bool toValues) override;
    // A name of nothing but double quotes is refused, and the field gets the first name back.
    bool OnValidate() override;

    // The name without its double quotes.
    static QV_String Unquoted(const char* text);
    // The key of a typed text: its first character after leading blanks, upper-cased; 0 when
    // nothing is left.
    static int32_t KeyOf(const char* text);

    QV_TextControl* fNameField;
    QV_TextControl* fKeyField;

private:
    QV_String& fActionName;
    int32_t& fKey;
    const QV_String fFirstName;
};
