// PrefsDlog: the preferences dialog: options, the video service's account, the editor colours
// and the interface colours, run modally.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/text/qv_string.h"
#include "framework/core/values/rgb_color.h"
#include "framework/gui/dialogs/qv_dialog.h"

class QV_CheckBox;
class QV_ColorSwatch;
class QV_LayoutView;
class QV_PopupMenu;
class QV_StaticPicture;
class QV_TabView;
class QV_TextControl;
class QV_Wnd;

// Everything but the colours is taken on OK. Colours change live while edited and every one of
// them, with the default line width the editor-colour reset changes, is put back on Cancel.
//
// Ownership differs from other dialogs: the caller keeps the dialog (the main layer holds it on
// the stack), so closing takes it off its window instead of letting the window delete it.
class PrefsDlog : public QV_Dialog {
public:
    static constexpr int32_t kInterpFirst = 4201;
    static constexpr int32_t kStartupDefault = 4210;
    static constexpr int32_t kStartupEmpty = 4211;
    static constexpr int32_t kStartupOther = 4212;
    static constexpr int32_t kLanguageFirst = 4220;
    static constexpr int32_t kEditorReset = 4230;
    static constexpr int32_t kThemeFirst = 4250;
    static constexpr int32_t kSwatchChanged = 4260;
    static constexpr int32_t kInterfaceReset = 4261;
    static constexpr int32_t kLanguageRoom = 32;
    static constexpr int32_t kColorRowRoom = 256;
    static constexpr int32_t kOptionCount = 19;

    explicit PrefsDlog(QV_Wnd* owner);
    ~PrefsDlog() override;

    // The tab shown first (0 Options, 1 Web Uploads, 2 Editor Colors, 3 GUI Colors).
    void ActivateTab(int32_t tab);
    int32_t Tab() const { return fTab; }

    void HandleMessage(QV_Message* message) override;
    // false: the controls from the preferences; true: the controls back into them.
    void UpdateWidgets(bool toValues) override;
    // Cancel puts back every colour and the default line width as they were at opening; both
    // results take the dialog off its window.
    void OnClose(int32_t result) override;

    struct ColorRow {
        QV_ColorSwatch* swatch;
        rgb_color* color;
        rgb_color original;
    };

    // Views and tables, for the tests.
    QV_TabView* Tabs() const { return fTabs; }
    QV_CheckBox* OptionBox(int32_t index) const { return fOptions[index]; }
    QV_PopupMenu* InterpPopup() const { return fInterp; }
    QV_PopupMenu* StartupPopup() const { return fStartup; }
    QV_PopupMenu* LanguagePopup() const { return fLanguage; }
    QV_PopupMenu* ThemePopup() const { return fTheme; }
    QV_TextControl* UserField() const { return fUser; }
    QV_TextControl* PasswordField() const { return fPassword; }
    QV_CheckBox* PrivateBox() const { return fPrivate; }
    QV_TextControl* StrokeWidthField() const { return fStrokeWidth; }
    QV_CheckBox* LargeFontsBox() const { return fLargeFonts; }
    QV_StaticPicture* Badge() const { return fBadge; }
    const std::vector<QV_String>& Languages() const { return fLanguages; }
    const std::vector<ColorRow>& ColorRows() const { return fColorRows; }
    const QV_String& StartupPath() const { return fStartupPath; }

private:
    QV_View* BuildOptions();
    QV_View* BuildWebUploads();
    QV_View* BuildEditorColors();
    QV_View* BuildInterfaceColors();
    void BuildLanguages();
    // A label above a swatch in the layout's current column, and a row of the colour table.
    void AddColorRow(QV_LayoutView* layout, const char* label, rgb_color* color);
    void ShowColors();
    void ApplyTheme(int32_t theme);
    void ChooseStartupFile(QV_Message* message);
    void Redraw();

    int32_t fTab = 0;
    QV_TabView* fTabs = nullptr;
    QV_CheckBox* fOptions[kOptionCount] = {};
    QV_PopupMenu* fInterp = nullptr;
    QV_PopupMenu* fStartup = nullptr;
    QV_PopupMenu* fLanguage = nullptr;
    QV_String fStartupPath;
    // Entry i belongs to the language item kLanguageFirst + i.
    std::vector<QV_String> fLanguages;
    QV_TextControl* fUser = nullptr;
    QV_TextControl* fPassword = nullptr;
    QV_CheckBox* fPrivate = nullptr;
    QV_StaticPicture* fBadge = nullptr;
    QV_TextControl* fStrokeWidth = nullptr;
    QV_CheckBox* fLargeFonts = nullptr;
    std::vector<ColorRow> fColorRows;
    QV_PopupMenu* fTheme = nullptr;
    float fOriginalLineWidth;
};
