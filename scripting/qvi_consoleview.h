// QVi_ConsoleView: the script console's lines, each in its own colour, one under the other.
#pragma once

#include <cstdint>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/core/values/rgb_color.h"
#include "framework/gui/qv_view.h"

class QVi_ConsoleView : public QV_View {
public:
    static constexpr int32_t kMaxLines = 128;

    QVi_ConsoleView();
    ~QVi_ConsoleView() override;

    // Appends the line, drops the oldest beyond 128 and grows the view to hold the lines: as
    // wide as the widest line seen so far, never narrower.
    void AddLine(const char* text, const rgb_color& color);
    int32_t CountLines() const { return fLines.CountItems(); }
    // "" and black outside the list.
    const char* LineText(int32_t index) const;
    rgb_color LineColor(int32_t index) const;

    void Render() override;

private:
    struct Line {
        QV_String text;
        rgb_color color;
    };

    // The line records; this view deletes them.
    QV_ArrayList fLines;
};
