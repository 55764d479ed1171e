// An image whose pixels may be shared with every other image loaded from the same file.
#pragma once

#include "framework/core/application/qv_locker.h"
#include "framework/core/text/qv_string.h"
#include "framework/graphics/images/qv_baseimage.h"

// A sharing image copies its master's pixel record and owns no pixel memory; the master, kept
// by the image cache, counts its users and is deleted when the last one lets go. The cache's
// lock guards every user count; an image's own lock guards its pixel record, master and path.
// Locks are always taken cache first, never the cache while holding an image lock.
class QV_CachedImage : public QV_BaseImage {
public:
    QV_CachedImage() = default;
    ~QV_CachedImage() override;

    // Lets go of any shared picture first, so a new allocation never keeps the old one.
    int Allocate(int width, int height, int depth) override;
    // Frees the pixels this image owns and its share of a master.
    void Free() override;

    // Makes this image a user of master, taking master's path and pixels.
    void ShareFrom(QV_CachedImage* master);

    const QV_String& Path() const { return fPath; }
    QV_CachedImage* Master() const { return fMaster; }
    // How many images share this master (0 for images that are not masters).
    int Users() const { return fUsers; }

private:
    friend class QV_ImageCache;

    QV_String fPath;
    QV_CachedImage* fMaster = nullptr;
    int fUsers = 0;
    // The size limit the master was loaded with: a thumbnail is not the full-size picture.
    int fMaxSize = 0;
    QV_Locker fLock;
};
