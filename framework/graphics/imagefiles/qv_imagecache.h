// The process-wide list of decoded image files that cached images share.
#pragma once

#include "framework/core/application/qv_locker.h"
#include "framework/core/values/qv_arraylist.h"
#include "framework/graphics/imagefiles/forward.h"

// Each master is one file decoded at one size limit. The cache owns its masters (it deletes
// them when their last user lets go and when the framework shuts down); masters own their pixels.
class QV_ImageCache {
public:
    QV_ImageCache();
    ~QV_ImageCache();

    QV_ImageCache(const QV_ImageCache&) = delete;
    QV_ImageCache& operator=(const QV_ImageCache&) = delete;

    // Gives image the pixels of path decoded at maxSize (0 or less: no limit), shared with every
    // earlier request for the same path (byte for byte) and limit. Returns LoadImageFile's codes;
    // after a failure image has no pixels and nothing is cached.
    int LoadImage(const char* path, QV_CachedImage* image, int maxSize);
    // Takes master out of the list and deletes it.
    void Remove(QV_CachedImage* master);

    int CountMasters();

    void Lock() { fLock.Lock(); }
    void Unlock() { fLock.Unlock(); }

private:
    friend class QV_CachedImage;

    // One user of master let go; the last one deletes it. Masters no longer listed (the cache
    // was emptied at shut-down) are left alone.
    void Release(QV_CachedImage* master);

    QV_ArrayList fMasters;  // owned: the cache deletes every master it lists
    QV_Locker fLock;
};

// The process-wide cache, made on first use.
QV_ImageCache* GetImageCache();
// Deletes the cache and every master still listed; the framework's shut-down step.
void DeleteImageCache();
