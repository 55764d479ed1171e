// The character builder: one bone layer per view with the wizard's skeleton, walk, body-part
// layers, part-document copies and joint patches, gathered under a switch layer and inserted
// into a document.
#pragma once

#include <cstdint>

#include "lib_kavo/forward.h"

class CharacterParams;

// Builds the view (VIEW_ALL for every view) into the document next to its current layer and
// returns the inserted layer, which the document's tree owns. The walk goes into the action
// "Walk" unless walkOnMainTimeline; returnToMainTimeline leaves each view on the main timeline
// after its walk. Without a switch (only for one view) the result is the view's bone layer.
KavoLayer* BuildCharacter(CharacterParams& record, KavoDoc* document, bool returnToMainTimeline, int32_t view,
                          bool makeWalk, bool walkOnMainTimeline, bool useSwitch);

// The children of one view's bone layer, whose skeleton is built and posed.
void BuildFrontLayers(CharacterParams& record, BoneLayer& owner);
void BuildBackLayers(CharacterParams& record, BoneLayer& owner);
// Front 3/4, Side or Back 3/4.
void BuildTurnedLayers(CharacterParams& record, BoneLayer& owner, int32_t view);

// A new copy of the part document's first top-level layer whose name, trimmed at both ends,
// is exactly the name; null when none. The copy belongs to the record's document.
KavoLayer* ExtractPartLayer(const CharacterParams& record, KavoDoc* partDocument, const char* name);
// Marker fills take the skin and hair colours, black lines the line colour; shape and point
// line widths follow the character's unless keepLineWidths.
void ApplyCharacterStyle(const CharacterParams& record, KavoLayer* layer, bool keepLineWidths);
// A patch at the bone's rest origin, size / 0.1 large, showing the target when it is a vector
// layer; appended to the bone layer.
void AddJointPatch(BoneLayer& owner, KavoLayer* target, int32_t bone, float size);
