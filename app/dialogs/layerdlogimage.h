// LayerDlogImage: the Image tab of the layer settings dialog: the source picture or movie, the
// movie options, sampling, bone warping and the toon effect, which the canvas shows live.
#pragma once

#include <array>
#include <cstdint>

#include "app/dialogs/layerdlogpage.h"
#include "framework/core/streams/qv_path.h"
#include "framework/core/text/qv_string.h"

class ImageLayer;
class QV_Button;

// The toon fields change the layer at once (the one exception to a dialog that writes only on
// OK); Cancel, and OK before its undo snapshot, put back what the layer had at filling.
class LayerDlogImage : public LayerDlogPage {
public:
    static constexpr int32_t kSourceImage = 6130;
    static constexpr int32_t kToonToggled = 6131;
    static constexpr int32_t kToonEdited = 6132;

    enum MovieBox { MOVIE_AVI_ALPHA, MOVIE_LOOP, MOVIE_BACKWARDS, MOVIE_BOX_COUNT };
    // The toon fields, top to bottom.
    enum ToonField { TOON_EDGE, TOON_GRAY, TOON_BLACK, TOON_SATURATION, TOON_LIGHTNESS, TOON_QUANTIZE, TOON_COUNT };

    // The on flag and the seven numbers in SetToonEffect's order.
    struct Toon {
        bool on = false;
        int32_t minEdge = 0;
        int32_t maxEdge = 0;
        int32_t gray = 0;
        int32_t black = 0;
        int32_t saturation = 0;
        int32_t lightness = 0;
        int32_t quantize = 0;
    };

    // The range a toon field's number is held in.
    static int32_t ToonMinimum(ToonField field);
    static int32_t ToonMaximum(ToonField field);
    // The settings the fields stand for, each number held within its range; the maximum edge
    // threshold follows the edge level (+ 4, or 0 for 0).
    static Toon ToonFromFields(bool on, const std::array<int32_t, TOON_COUNT>& fields);

    explicit LayerDlogImage(LayerDlog& dialog);

    void Fill() override;
    // Ends the preview and puts the remembered toon settings back.
    void PrepareStore() override;
    void Store() override;
    bool Validate() override;
    // 6130, 6131 and 6132.
    bool HandleMessage(QV_Message* message) override;
    // Ends the preview; Cancel puts the remembered toon settings back.
    void Closed(int32_t result) override;

    QV_Button* SourceButton() const { return fSource; }
    QV_CheckBox* MovieCheckBox(MovieBox box) const { return fMovieBoxes[box]; }
    QV_TextControl* FpsField() const { return fFps; }
    QV_CheckBox* WarpBox() const { return fWarp; }
    QV_CheckBox* NearestBox() const { return fNearest; }
    QV_CheckBox* ToonBox() const { return fToon; }
    QV_TextControl* ToonFieldAt(ToonField field) const { return fToonFields[field]; }
    // Whether the movie performance note is shown.
    bool ShowsMovieInfo() const { return fShowsMovieInfo; }
    const QV_Path& SourcePath() const { return fPath; }
    const Toon& RememberedToon() const { return fRemembered; }

private:
    ImageLayer* Image() const;
    void BuildImageBox(QV_LayoutView* row);
    void BuildToonBox(QV_LayoutView* row);
    void BuildMovieInfo();
    // Enables the movie controls for the kind of file the path names.
    void EnableForPath(const QV_Path& path);
    void SourceChosen(QV_Message* message);
    std::array<int32_t, TOON_COUNT> FieldNumbers();
    void Preview();
    void EndPreview();
    void RestoreToon();
    // Another layer of the document holds a movie.
    bool OtherMovieLayer() const;

    QV_Button* fSource = nullptr;
    std::array<QV_CheckBox*, MOVIE_BOX_COUNT> fMovieBoxes {};
    QV_TextControl* fFps = nullptr;
    QV_CheckBox* fWarp = nullptr;
    QV_CheckBox* fNearest = nullptr;
    QV_CheckBox* fToon = nullptr;
    std::array<QV_TextControl*, TOON_COUNT> fToonFields {};
    bool fShowsMovieInfo = false;

    QV_Path fPath;
    // What filling showed.
    QV_String fShownFps;
    bool fShownNearest = false;
    bool fShownToonOn = false;
    std::array<int32_t, TOON_COUNT> fShownToon {};
    // The layer's toon settings at filling.
    Toon fRemembered;
};
