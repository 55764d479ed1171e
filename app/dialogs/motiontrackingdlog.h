// MotionTrackingDlog: keys the current layer, or the selected bone of the current bone layer,
// from one or two tracking points of a sibling movie layer.
#pragma once

#include <cstdint>

#include "framework/core/values/qv_arraylist.h"
#include "framework/gui/dialogs/qv_dialog.h"

class ImageLayer;
class KavoDoc;
class KavoLayer;
class QV_CheckBox;
class QV_Menu;
class QV_PopupMenu;
class QV_Wnd;
class TrackingPoint;

// Layer mode (0) keys the layer's translation, and with two points its Z rotation and scale;
// bone mode (1) keys the bone's position, angle and scale, or with a tip point alone the angles
// of the bone and its single-child parents by inverse kinematics. Keys go only where the main
// point has a key, never at the layer's frame 0 or before.
class MotionTrackingDlog : public QV_Dialog {
public:
    static constexpr int32_t kLayerMode = 0;
    static constexpr int32_t kBoneMode = 1;
    static constexpr int32_t kNoneMessage = 8901;
    static constexpr int32_t kPointMessage = 8910;
    static constexpr int32_t kMaxPoints = 40;
    static constexpr int32_t kMovieMessage = 8950;
    static constexpr int32_t kMaxMovies = 50;

    // Neither is owned; the layer keyed is the document's current layer now.
    MotionTrackingDlog(KavoDoc* document, QV_Wnd* window, int32_t mode);
    ~MotionTrackingDlog() override;

    // A movie choice fills the point menus; every message sets whether the two-point options
    // may be changed.
    void HandleMessage(QV_Message* message) override;
    // false: lists the candidate movie layers and chooses the first; true: keys the layer.
    void UpdateWidgets(bool toValues) override;

    int32_t Mode() const { return fMode; }
    int32_t CountCandidates() const { return fCandidates.CountItems(); }
    ImageLayer* Candidate(int32_t index) const;
    QV_PopupMenu* MoviePopup() const { return fMoviePopup; }
    QV_PopupMenu* FirstPointPopup() const { return fFirstPopup; }
    QV_PopupMenu* SecondPointPopup() const { return fSecondPopup; }
    QV_CheckBox* AngleBox() const { return fAngle; }
    QV_CheckBox* ScaleBox() const { return fScale; }

private:
    void BuildViews();
    void FillCandidates();
    void FillPointMenus();
    void EnableOptions();
    // The checked movie layer; null when none is.
    ImageLayer* ChosenMovie() const;
    // The point the menu's checked item names; null for None and for no point.
    TrackingPoint* ChosenPoint(ImageLayer* movie, const QV_Menu* menu) const;
    void Track();

    int32_t fMode;
    KavoDoc* fDocument;
    // Not owned: the document's current layer when the dialog was made.
    KavoLayer* fLayer;
    // The candidate movie layers, ImageLayer pointers that the document owns; the list is ours.
    QV_ArrayList fCandidates;
    // Views of the dialog.
    QV_PopupMenu* fMoviePopup = nullptr;
    QV_PopupMenu* fFirstPopup = nullptr;
    QV_PopupMenu* fSecondPopup = nullptr;
    QV_CheckBox* fAngle = nullptr;
    QV_CheckBox* fScale = nullptr;
};

// Runs the dialog modally in the mode: MSG_OK or MSG_CANCEL.
int32_t RunMotionTrackingDialog(KavoDoc* document, QV_Wnd* window, int32_t mode);
