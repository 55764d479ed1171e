// One of the seven fixed categories of the library page, with its localised label and tips.
#pragma once

#include "framework/core/text/qv_string.h"

class QV_ArrayList;

class LibraryCategory {
public:
    // Each text but the id is a localisation literal, looked up here once.
    LibraryCategory(const char* id, const char* label, const char* applyTip, const char* addTip,
                    const char* saveTip, const char* deleteTip, const char* favoriteTip);

    QV_String fId;
    QV_String fLabel;
    QV_String fApplyTip;
    QV_String fAddTip;
    QV_String fSaveTip;
    QV_String fDeleteTip;
    QV_String fFavoriteTip;
};

// Appends the seven categories in the page's order ("characters", "props", "images", "audio",
// "video", "effects", "scenes"); the list's holder deletes them.
void AddLibraryCategories(QV_ArrayList* categories);

// The folder of the user library that holds the items of a category id ("props": "Props", "3d":
// "3D"), the id compared whole and with case; null for any other id.
const char* CategoryFolderName(const char* id);
