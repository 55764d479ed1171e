// LayerDlogImage: building, filling and storing the Image tab, its source chooser and the live
// toon preview.
#include "app/dialogs/layerdlogimage.h"

#include <algorithm>
#include <cstring>

#include "app/dialogs/layerdlog.h"
#include "app/dialogs/layerdloggeneral.h"
#include "framework/core/application/alert.h"
#include "framework/core/records/qv_message.h"
#include "framework/core/text/localize.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/graphics/imagefiles/imagecodecs.h"
#include "framework/gui/eventcodes.h"
#include "framework/gui/layout/qv_layoutview.h"
#include "framework/gui/resourceimages.h"
#include "framework/gui/widgets/buttons/qv_button.h"
#include "framework/gui/widgets/buttons/qv_checkbox.h"
#include "framework/gui/widgets/fields/qv_textcontrol.h"
#include "framework/gui/widgets/labels/qv_staticpicture.h"
#include "framework/gui/widgets/labels/qv_statictext.h"
#include "lib_kavo/document/kavodoc.h"
#include "lib_kavo/layers/image/imagelayer.h"

namespace {

constexpr int32_t kSpacing = 8;
constexpr int32_t kFieldWidth = 64;
constexpr int32_t kFollow = QV_View::FOLLOW_LEFT | QV_View::FOLLOW_TOP;
// Gap between the two edge thresholds: an edge level of 10 gives the pair 10 and 14. Level 0 takes
// no gap.
constexpr int32_t kMaxEdgeGap = 4;
// Written to parentBone when the warp box is cleared on a layer that was warped by bones.
constexpr int32_t kParentUnbound = -1;
// The nearest neighbor box can express just these two modes, so Store writes one of them only when
// the box was changed.
constexpr int32_t kNearestSampling = 0;
constexpr int32_t kSmoothSampling = 1;
// Joined behind the image patterns with a semicolon by SourceChosen, so it carries none at either
// end.
constexpr const char* kMoviePatterns = "*.mov;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg";

using Image = LayerDlogImage;

// Indexed by MovieBox, so the order must follow that enum.
const char* const kMovieBoxLabels[Image::MOVIE_BOX_COUNT] = {
    "/Dialogs/LayerSettings/ImageTab/AVIAlpha=AVI movie has alpha",
    "/Dialogs/LayerSettings/ImageTab/LoopMovie=Loop movie indefinitely",
    "/Dialogs/LayerSettings/ImageTab/PlayBackwards=Play backwards",
};

// One row drives a toon field's label, wheel step, typed range and final clamp. The sign of the
// minimum also picks a signed or an unsigned field.
struct ToonRow {
    const char* label;
    int32_t minimum;
    int32_t maximum;
    // The step the wheel adjusts by.
    float step;
};

// Rows are looked up by ToonField, so their order must match the enum. BuildToonBox names the six
// labels one by one and has to be extended along with this table.
const ToonRow kToonRows[Image::TOON_COUNT] = {
    { "/Dialogs/LayerSettings/ImageTab/EdgeLevel=Edge level", 0, 255, 5.0f },
    { "/Dialogs/LayerSettings/ImageTab/GrayLevel=Gray level", 0, 255, 5.0f },
    { "/Dialogs/LayerSettings/ImageTab/BlackLevel=Black level", 0, 255, 5.0f },
    { "/Dialogs/LayerSettings/ImageTab/Saturation=Saturation", -255, 255, 5.0f },
    { "/Dialogs/LayerSettings/ImageTab/Lightness=Lightness", -255, 255, 5.0f },
    { "/Dialogs/LayerSettings/ImageTab/Quantization=Quantization", 0, 12, 1.0f },
};

// Preview, RestoreToon and Store all write the toon settings through here, which keeps the
// argument order in one place.
void Apply(ImageLayer& layer, const Image::Toon& toon)
{
    layer.SetToonEffect(toon.on, toon.minEdge, toon.maxEdge, toon.gray, toon.black, toon.saturation,
                        toon.lightness, toon.quantize);
}

} // namespace

// The field is used directly as an index, so TOON_COUNT is not a valid argument.
int32_t LayerDlogImage::ToonMinimum(ToonField field)
{
    return kToonRows[field].minimum;
}

int32_t LayerDlogImage::ToonMaximum(ToonField field)
{
    return kToonRows[field].maximum;
}

// Turns six field numbers into the seven the layer takes. Typed values of 300 for the edge level
// and -400 for saturation become 255 and -255, and the maximum edge becomes 259: the gap is added
// after the clamp, so that number may pass 255.
LayerDlogImage::Toon LayerDlogImage::ToonFromFields(bool on, const std::array<int32_t, TOON_COUNT>& fields)
{
    // Whatever was typed, the layer only ever sees numbers within the ranges.
    std::array<int32_t, TOON_COUNT> held {};
    for (int32_t i = 0; i < TOON_COUNT; ++i)
        held[i] = std::clamp(fields[i], kToonRows[i].minimum, kToonRows[i].maximum);
    Toon toon;
    toon.on = on;
    toon.minEdge = held[TOON_EDGE];
    // Level 0 keeps both thresholds at 0 instead of giving 0 and 4; level 1 gives 1 and 5.
    toon.maxEdge = held[TOON_EDGE] == 0 ? 0 : held[TOON_EDGE] + kMaxEdgeGap;
    toon.gray = held[TOON_GRAY];
    toon.black = held[TOON_BLACK];
    toon.saturation = held[TOON_SATURATION];
    toon.lightness = held[TOON_LIGHTNESS];
    toon.quantize = held[TOON_QUANTIZE];
    return toon;
}

// Puts the two boxes side by side in one row. The movie note is added after that row is popped, so
// it stands outside it. The controls get their values later, in Fill.
LayerDlogImage::LayerDlogImage(LayerDlog& dialog)
    : LayerDlogPage(dialog)
{
    fView->PushH(QV_View::ALIGN_FILL, kSpacing);
    BuildImageBox(fView);
    BuildToonBox(fView);
    fView->Pop();
    // Decided once, from the layer as it is when the tab is built; choosing a movie later does not
    // add the note.
    if (Image() && Image()->IsMovieLayer())
        BuildMovieInfo();
}

// Null when the layer is of another kind, which is why the callers test the result before using
// it.
ImageLayer* LayerDlogImage::Image() const
{
    return dynamic_cast<ImageLayer*>(Layer());
}

void LayerDlogImage::BuildImageBox(QV_LayoutView* row)
{
    QV_LayoutView* box = AddBox(row, "/Dialogs/LayerSettings/ImageTab/ImageSettings=Image Settings");
    // Its message carries no path, and SourceChosen takes that as the request to open the file
    // chooser.
    fSource = new QV_Button(Localize("/Dialogs/LayerSettings/ImageTab/SourceImage=Source Image..."), kSourceImage, 0,
                            false, kFollow);
    box->AddChild(fSource, QV_View::ALIGN_LEFT);
    for (int32_t i = 0; i < MOVIE_BOX_COUNT; ++i)
        fMovieBoxes[i] = AddCheckBox(box, kMovieBoxLabels[i]);
    box->PushH(QV_View::ALIGN_LEFT, kSpacing);
    box->AddChild(new QV_StaticText(Localize("/Dialogs/LayerSettings/ImageTab/MovieFPS=Movie FPS")),
                  QV_View::ALIGN_CENTER);
    // Sized for the widest rate it shows.
    fFps = new QV_TextControl(kFieldWidth, "1000.00", 0, FIELD_UFLOAT);
    box->AddChild(fFps, QV_View::ALIGN_CENTER);
    box->Pop();
    fWarp = AddCheckBox(box, "/Dialogs/LayerSettings/ImageTab/BoneWarping=Warp using bones");
    fNearest = AddCheckBox(box, "/Dialogs/LayerSettings/ImageTab/NearestNeighborSampling=Nearest neighbor sampling");
}

void LayerDlogImage::BuildToonBox(QV_LayoutView* row)
{
    QV_LayoutView* box = AddBox(row, "/Dialogs/LayerSettings/ImageTab/ToonSettings=Toon Settings");
    // The toon box is given a message because toggling it changes the layer at once; the warp,
    // sampling and movie boxes are simply read in Store.
    fToon = AddCheckBox(box, "/Dialogs/LayerSettings/ImageTab/ToonEffect=Toon effect", kToonToggled);
    // The labels are listed in row order and the loop below adds the fields in the same order, so
    // each field lines up with its label.
    PushLabelledColumn(box, { kToonRows[0].label, kToonRows[1].label, kToonRows[2].label, kToonRows[3].label,
                              kToonRows[4].label, kToonRows[5].label });
    for (int32_t i = 0; i < TOON_COUNT; ++i) {
        const ToonRow& toonRow = kToonRows[i];
        // Saturation and lightness go down to -255 and get the signed field; the other four start
        // at 0 and get the unsigned one.
        auto* field = new QV_TextControl(kFieldWidth, "", kToonEdited, toonRow.minimum < 0 ? FIELD_INT : FIELD_UINT);
        field->SetWheelInc(toonRow.step);
        // Every edit reaches the preview, not only a committed one.
        field->SetConstantMessages(true);
        box->AddChild(field, QV_View::ALIGN_LEFT);
        fToonFields[i] = field;
    }
    box->Pop();
    box->Pop();
}

void LayerDlogImage::BuildMovieInfo()
{
    fShowsMovieInfo = true;
    fView->PushH(QV_View::ALIGN_LEFT, kSpacing);
    fView->AddChild(new QV_StaticPicture(GetResourceImage("information"), ""), QV_View::ALIGN_CENTER);
    fView->PushV(QV_View::ALIGN_CENTER, 0);
    for (const char* line : {
             "/Dialogs/LayerSettings/ImageTab/ToonMovieInfo1=When applied to movies, the toon effect can run quite slowly.",
             "/Dialogs/LayerSettings/ImageTab/ToonMovieInfo2=To improve performance, we recommend exporting the movie",
             "/Dialogs/LayerSettings/ImageTab/ToonMovieInfo3=with the toon effect applied, and then re-importing the result.",
         })
        fView->AddChild(new QV_StaticText(Localize(line)), QV_View::ALIGN_LEFT);
    fView->Pop();
    fView->Pop();
}

// Fill calls this for the layer's file and SourceChosen for a newly picked one. A still disables
// all four controls, an AVI enables all four, and any other video leaves only the alpha box
// disabled.
void LayerDlogImage::EnableForPath(const QV_Path& path)
{
    const bool video = path.MimeCategory() == "video";
    fMovieBoxes[MOVIE_AVI_ALPHA]->Enable(path.GetMimeType() == "video/x-msvideo");
    fMovieBoxes[MOVIE_LOOP]->Enable(video);
    fMovieBoxes[MOVIE_BACKWARDS]->Enable(video);
    fFps->Enable(video);
}

// Sets each control from the layer and keeps what was shown, so that Store can tell a changed
// control from one left alone. The toon settings must be remembered before the message at the end,
// because handling it previews and so overwrites them on the layer.
void LayerDlogImage::Fill()
{
    ImageLayer* image = Image();
    if (!image)
        return;
    fPath = image->SourceImage();
    EnableForPath(fPath);
    fMovieBoxes[MOVIE_AVI_ALPHA]->SetValue(image->AviHasAlpha());
    fMovieBoxes[MOVIE_LOOP]->SetValue(image->MovieLooping());
    fMovieBoxes[MOVIE_BACKWARDS]->SetValue(image->MovieReversed());
    // The chosen rate when set, else the movie's own; 0 for a still.
    fFps->SetValue(image->IsMovieLayer() ? image->MovieFps() : 0.0f);
    // Keeps the field's own text, not the number. Store compares text with text, so a rate the
    // field shows rounded is not written back in rounded form.
    fShownFps = fFps->Value();
    fWarp->SetValue(image->parentBone == ImageLayer::kWarpedByBones);
    // Any mode other than nearest shows as an unchecked box, including one that is not the smooth
    // mode either.
    fShownNearest = image->SamplingMode() == kNearestSampling;
    fNearest->SetValue(fShownNearest);

    // A reference, so HasToonEffect fills fRemembered itself through its output arguments.
    Toon& toon = fRemembered;
    image->HasToonEffect(toon.on, toon.minEdge, toon.maxEdge, toon.gray, toon.black, toon.saturation,
                         toon.lightness, toon.quantize);
    fShownToonOn = toon.on;
    fToon->SetValue(toon.on);
    // In ToonField order, to be comparable with FieldNumbers. The maximum edge has no field and is
    // left out; fRemembered still holds it.
    fShownToon = { toon.minEdge, toon.gray, toon.black, toon.saturation, toon.lightness, toon.quantize };
    for (int32_t i = 0; i < TOON_COUNT; ++i)
        ShowNumber(fToonFields[i], fShownToon[i]);
    // The preview keeps the slow filter results while the values are adjusted; they are built
    // afresh from the picture as it is now.
    image->SetToonPreviewCache(true);
    image->FreeToonPreviewCache();
    // Handled like a click on the toon box: it enables or disables the fields and draws the first
    // preview.
    fDialog.SendWhat(kToonToggled);
}

// The numbers as typed, not clamped. Store compares them with fShownToon, which holds the layer's
// numbers unclamped too; the clamp comes only in ToonFromFields.
std::array<int32_t, LayerDlogImage::TOON_COUNT> LayerDlogImage::FieldNumbers()
{
    std::array<int32_t, TOON_COUNT> numbers {};
    for (int32_t i = 0; i < TOON_COUNT; ++i)
        numbers[i] = fToonFields[i]->IntValue();
    return numbers;
}

// Writes into the layer itself, not a copy, so both ways out of the dialog have to call
// RestoreToon. The maximum edge is derived again here: a layer holding 10 and 40 is previewed with
// 10 and 14.
void LayerDlogImage::Preview()
{
    ImageLayer* image = Image();
    if (!image)
        return;
    Apply(*image, ToonFromFields(fToon->Value(), FieldNumbers()));
    fDialog.SendWhat(1001);
}

// Called from both PrepareStore and Closed. Caching is switched off before the cached results are
// freed, so that drawing from then on has no reason to build them again.
void LayerDlogImage::EndPreview()
{
    ImageLayer* image = Image();
    if (!image)
        return;
    image->SetToonPreviewCache(false);
    image->FreeToonPreviewCache();
}

// Puts back all eight remembered values, including a maximum edge that the fields could not
// reproduce.
void LayerDlogImage::RestoreToon()
{
    if (ImageLayer* image = Image())
        Apply(*image, fRemembered);
}

// Has to run before Store, which skips the toon settings when their controls are untouched and
// relies on the layer holding the remembered ones again. Without this step the previewed maximum
// edge would stay on the layer.
void LayerDlogImage::PrepareStore()
{
    EndPreview();
    RestoreToon();
}

// The list can contain this page's own layer, so entries are compared rather than counted: a list
// of only this layer gives false, this layer and another give true. Without a document nothing
// stands against a movie.
bool LayerDlogImage::OtherMovieLayer() const
{
    KavoDoc* doc = Document();
    if (!doc)
        return false;
    QV_ArrayList movies;
    doc->CollectMovieLayers(movies);
    for (int32_t i = 0; i < movies.CountItems(); ++i) {
        if (movies.ItemAt(i) != Layer())
            return true;
    }
    return false;
}

// The source goes in first, so the movie options that follow are set on the newly chosen file.
// Most settings with a lossy or partial display are compared with what Fill showed and written
// only on a difference.
void LayerDlogImage::Store()
{
    ImageLayer* image = Image();
    if (!image)
        return;
    // Only a newly chosen movie is refused: a document that already holds two keeps them.
    const bool chosen = fPath != image->SourceImage();
    // The document is searched only when a different file was picked and it is a video.
    if (chosen && fPath.MimeCategory() == "video" && OtherMovieLayer()) {
        Alert(fDialog.Window(), ALERT_EXCLAMATION,
              Localize("/Windows/Main/MaxVideoLayers=No more than one video layer is allowed."), nullptr, nullptr,
              Localize("/Strings/OK=OK"), nullptr, nullptr);
        // Falls back to the file the layer already has. The path test below then finds no change,
        // while the other settings are still stored.
        fPath = image->SourceImage();
    }
    if (fPath != image->SourceImage())
        image->SetSourceImage(fPath.Buffer());
    image->SetAviAlpha(fMovieBoxes[MOVIE_AVI_ALPHA]->Value());
    image->SetMovieLooping(fMovieBoxes[MOVIE_LOOP]->Value());
    // Reloads the movie's sound the way it now plays.
    image->SetReverseMovie(fMovieBoxes[MOVIE_BACKWARDS]->Value());
    // SetMovieFps leaves a still alone. An empty field is the movie's own rate; a rate left as
    // shown is not written again.
    if (fFps->Value()[0] == '\0')
        image->SetMovieFps(-1.0f);
    else if (fShownFps != fFps->Value())
        image->SetMovieFps(fFps->FloatValue());

    // The warp flag shares parentBone with an ordinary bone binding. A layer bound to bone 3 keeps
    // it while the box stays clear; ticking the box replaces the binding, and clearing it later
    // leaves the layer unbound.
    if (fWarp->Value())
        image->parentBone = ImageLayer::kWarpedByBones;
    else if (image->parentBone == ImageLayer::kWarpedByBones)
        image->parentBone = kParentUnbound;
    // A mode the box has no state for stays until the box is changed.
    if (fNearest->Value() != fShownNearest)
        image->SetSamplingMode(fNearest->Value() ? kNearestSampling : kSmoothSampling);

    // The remembered settings are back on the layer; untouched toon controls leave them.
    const std::array<int32_t, TOON_COUNT> numbers = FieldNumbers();
    // One changed toon control rewrites the whole set. If the layer held edges 10 and 40, changing
    // only the gray level stores 10 and 14, because the maximum is derived anew.
    if (fToon->Value() != fShownToonOn || numbers != fShownToon)
        Apply(*image, ToonFromFields(fToon->Value(), numbers));
}

// ValidateTyped stands left of the && so that it runs for every field; the other way round, the
// first bad number would end the checking.
bool LayerDlogImage::Validate()
{
    bool valid = true;
    for (int32_t i = 0; i < TOON_COUNT; ++i)
        valid = ValidateTyped(fToonFields[i], kToonRows[i].minimum, kToonRows[i].maximum) && valid;
    return valid;
}

// Both toon messages end in Preview. Other codes return false, which tells the caller that the
// message was not handled here.
bool LayerDlogImage::HandleMessage(QV_Message* message)
{
    switch (message->fWhat) {
    case kSourceImage:
        SourceChosen(message);
        return true;
    case kToonToggled:
        // Disabled fields keep their numbers, and Preview and Store still read them, so the values
        // survive switching the effect off.
        for (QV_TextControl* field : fToonFields)
            field->Enable(fToon->Value());
        Preview();
        return true;
    case kToonEdited:
        Preview();
        return true;
    default:
        return false;
    }
}

// Runs twice for one choice. The button's message has no path and opens the chooser, which is
// given the same message code; the message that comes back with a path is then taken as the chosen
// file.
void LayerDlogImage::SourceChosen(QV_Message* message)
{
    QV_String chosen;
    if (!message->GetStringCopy("path", chosen)) {
        // A copy, so that the movie patterns are not appended to the shared image filter at each
        // opening.
        QV_String patterns(ImageFileFilter.Buffer());
        patterns.Append(";");
        patterns.Append(kMoviePatterns);
        fDialog.ChooseFile(kSourceImage, Localize("/Dialogs/LayerSettings/SelectLayerImage=Select Image"),
                           "Image Files", patterns.Buffer());
        return;
    }
    const QV_Path path(chosen.Buffer());
    ImageLayer* image = Image();
    // Null when the dialog has no General page, in which case the layer's name is left alone.
    QV_TextControl* name = fDialog.General() ? fDialog.General()->NameField() : nullptr;
    // A layer still named after its file follows the file.
    if (image && name && std::strcmp(name->Value(), image->SourceImage().FileName().Buffer()) == 0)
        name->SetValue(path.FileName().Buffer());
    // Only the page's path changes here. The layer gets the file in Store, so Cancel has no source
    // to put back.
    fPath = path;
    EnableForPath(fPath);
    // Store writes these three even when they are disabled, so a still picked after a looping
    // movie must not keep the old ticks.
    for (QV_CheckBox* box : fMovieBoxes)
        box->SetValue(false);
    // Empty: the new movie plays at its own rate.
    fFps->SetValue("");
}

// EndPreview runs for every result, but only Cancel restores; after OK the layer keeps what Store
// wrote.
void LayerDlogImage::Closed(int32_t result)
{
    EndPreview();
    if (result == MSG_CANCEL)
        RestoreToon();
}
