// The table of the shape effects' editor dialogs and the hook that lets the model open them.
#pragma once

#include <cstdint>

#include "framework/core/values/rgb_color.h"
#include "framework/gui/forward.h"
#include "lib_kavo/forward.h"

class QV_Dialog;

// An effect's editor made on the heap for the effect it edits; the dialog window deletes it.
using StyleEditorFactory = QV_Dialog* (*)(K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                                          float lineWidth, QV_Wnd* parentWnd, KavoDoc* document);

struct StyleEditorKind {
    // The effect's type number (its menu command is SS_COMMAND_FIRST + type).
    int32_t type;
    StyleEditorFactory make;
};

// The editor of the effect whose menu command is given; null for an effect without one.
QV_Dialog* MakeStyleEditor(int32_t command, K_ShapeStyle* effect, rgb_color shapeColor, rgb_color backColor,
                           float lineWidth, QV_Wnd* parentWnd, KavoDoc* document);
// Runs the editor modally; true when it ended with OK. The editor is gone afterwards.
bool ShowStyleEditor(QV_Dialog* editor);

// Points the model's editor hook at the two functions above.
void InstallStyleEditors();
