// The seven library categories and their texts.
#include "library/librarycategory.h"

#include "framework/core/text/localize.h"
#include "framework/core/values/qv_arraylist.h"

#include <cstring>

// Builds the library's category objects from a fixed table of texts and maps a category id to a
// folder name. AddLibraryCategories walks kCategories row by row, and the constructor turns the
// literals of a row into localised text, while the id is kept as it stands. CategoryFolderName
// works apart from those objects: it searches a table of its own, so a category added to one table
// must be added to the other by hand.
LibraryCategory::LibraryCategory(const char* id, const char* label, const char* applyTip, const char* addTip,
                                 const char* saveTip, const char* deleteTip, const char* favoriteTip)
    // Each lookup is copied at once: its answer lasts only a few more lookups.
    : fId(id)
    , fLabel(Localize(label))
    , fApplyTip(Localize(applyTip))
    , fAddTip(Localize(addTip))
    , fSaveTip(Localize(saveTip))
    , fDeleteTip(Localize(deleteTip))
    , fFavoriteTip(Localize(favoriteTip))
{
}

namespace {

// Each row: the id, then the literals of the label and of the apply, add, save, delete and
// favourite tips.
const char* const kCategories[][7] = {
    { "characters", "/Library/Category/characters/CharacterFiles=Characters",
      "/Library/Category/characters/Apply=Apply Character", "/Library/Category/characters/Add=Add Character",
      "/Library/Category/characters/Save=Save Character",
      "/Library/Category/characters/Delete=Delete Character from library",
      "/Library/Category/characters/Favorites=Add Character to favorites" },
    { "props", "/Library/Category/props/Props=Props", "/Library/Category/props/Apply=Apply prop",
      "/Library/Category/props/Add=Add prop", "/Library/Category/props/Save=Save prop",
      "/Library/Category/props/Delete=Delete prop from library", "/Library/Category/props/Favorites=Add prop to favorites" },
    { "images", "/Library/Category/images/Images=Images", "/Library/Category/images/Apply=Apply image",
      "/Library/Category/images/Add=Add image", "/Library/Category/images/Save=Save image",
      "/Library/Category/images/Delete=Delete image from library",
      "/Library/Category/images/Favorites=Add image to favorites" },
    { "audio", "/Library/Category/audio/Audio=Audio", "/Library/Category/audio/Apply=Apply audio",
      "/Library/Category/audio/Add=Add audio", "/Library/Category/audio/Save=Save audio",
      "/Library/Category/audio/Delete=Delete audio from library",
      "/Library/Category/audio/Favorites=Add audio to favorites" },
    { "video", "/Library/Category/video/Video=Video", "/Library/Category/video/Apply=Apply video",
      "/Library/Category/video/Add=Add video", "/Library/Category/video/Save=Save video",
      "/Library/Category/video/Delete=Delete video from library",
      "/Library/Category/video/Favorites=Add video to favorites" },
    { "effects", "/Library/Category/effects/Effects=Effects", "/Library/Category/effects/Apply=Apply effect",
      "/Library/Category/effects/Add=Add effect", "/Library/Category/effects/Save=Save effect",
      "/Library/Category/effects/Delete=Delete effect from library",
      "/Library/Category/effects/Favorites=Add effect to favorites" },
    { "scenes", "/Library/Category/scenes/Scenes=Scenes", "/Library/Category/scenes/Apply=Apply scene",
      "/Library/Category/scenes/Add=Add scene", "/Library/Category/scenes/Save=Save scene",
      "/Library/Category/scenes/Delete=Delete scene from library",
      "/Library/Category/scenes/Favorites=Add scene to favorites" },
};

} // namespace

// The texts are looked up while the objects are made, so they keep the wording that Localize gave
// at this call. Nothing checks for entries already there: a second call on the same list appends
// the seven again.
void AddLibraryCategories(QV_ArrayList* categories)
{
    // Leaving before the loop means that no object is allocated without a list to hold it.
    if (!categories)
        return;
    // The cells go to the constructor by position. All are plain strings, so two swapped columns
    // would still compile and only show as wrong texts.
    for (const auto& row : kCategories)
        categories->Add(new LibraryCategory(row[0], row[1], row[2], row[3], row[4], row[5], row[6]));
}

// The result points at a string literal, so it stays valid for the whole run and must not be
// freed.
const char* CategoryFolderName(const char* id)
{
    struct CategoryFolder {
        const char* id;
        const char* folder;
    };
    // One row more than kCategories: "3d" has a folder but no category object.
    static const CategoryFolder kFolders[] = {
        { "characters", "Characters" }, { "props", "Props" }, { "images", "Images" }, { "audio", "Audio" },
        { "video", "Video" }, { "effects", "Effects" }, { "scenes", "Scenes" }, { "3d", "3D" },
    };
    // strcmp must not be given a null pointer.
    if (!id)
        return nullptr;
    for (const CategoryFolder& category : kFolders) {
        // "3d" fails against seven rows and returns "3D" at the eighth, while "Props" matches no
        // id because of its capital and falls through to null.
        if (std::strcmp(id, category.id) == 0)
            return category.folder;
    }
    return nullptr;
}
