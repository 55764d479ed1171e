// FolderItem: one entry the content library's folder view lists.
#pragma once

#include "framework/core/streams/qv_path.h"
#include "framework/graphics/images/qv_baseimage.h"

struct FolderItem {
    QV_Path fPath;
    // Shown as a folder.
    bool fFolder = false;
    bool fSelected = false;
    // What is drawn: fOwnImage, or a shared interface picture (not owned).
    QV_BaseImage* fIcon = nullptr;
    // The picture made for this entry at the view's icon size; empty when it draws a shared one.
    QV_BaseImage fOwnImage;
};
