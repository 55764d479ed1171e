// The process-wide list of decoded image files that cached images share.
#include "framework/graphics/imagefiles/qv_imagecache.h"

#include <mutex>

#include "framework/graphics/imagefiles/imagefile.h"
#include "framework/graphics/imagefiles/qv_cachedimage.h"

namespace {

std::mutex gCacheCreation;
QV_ImageCache* gCache = nullptr;

// The cache key's limit: every request without a limit is the same request.
int LimitKey(int maxSize)
{
    return maxSize > 0 ? maxSize : 0;
}

}  // namespace

QV_ImageCache::QV_ImageCache()
{
    fMasters.SetCapacity(4);
}

QV_ImageCache::~QV_ImageCache()
{
    Lock();
    for (int32_t i = 0; i < fMasters.CountItems(); ++i)
        delete static_cast<QV_CachedImage*>(fMasters[i]);
    fMasters.fCount = 0;
    Unlock();
}

int QV_ImageCache::LoadImage(const char* path, QV_CachedImage* image, int maxSize)
{
    Lock();
    image->Free();
    const int limit = LimitKey(maxSize);
    for (int32_t i = 0; i < fMasters.CountItems(); ++i) {
        QV_CachedImage* master = static_cast<QV_CachedImage*>(fMasters[i]);
        if (master->fPath == path && master->fMaxSize == limit) {
            image->ShareFrom(master);
            Unlock();
            return 0;
        }
    }
    QV_CachedImage* master = new QV_CachedImage;
    const int result = LoadImageFile(path, *master, maxSize, true);
    if (result == 0) {
        master->fPath = path;
        master->fMaxSize = limit;
        fMasters.Add(master);
        image->ShareFrom(master);
    } else {
        delete master;
    }
    Unlock();
    return result;
}

void QV_ImageCache::Remove(QV_CachedImage* master)
{
    Lock();
    if (fMasters.Contains(master)) {
        fMasters.Remove(master);
        delete master;
    }
    Unlock();
}

int QV_ImageCache::CountMasters()
{
    Lock();
    const int count = fMasters.CountItems();
    Unlock();
    return count;
}

void QV_ImageCache::Release(QV_CachedImage* master)
{
    Lock();
    if (fMasters.Contains(master) && --master->fUsers <= 0) {
        master->Free();
        Remove(master);
    }
    Unlock();
}

QV_ImageCache* GetImageCache()
{
    std::lock_guard<std::mutex> guard(gCacheCreation);
    if (!gCache)
        gCache = new QV_ImageCache;
    return gCache;
}

void DeleteImageCache()
{
    QV_ImageCache* cache = nullptr;
    {
        std::lock_guard<std::mutex> guard(gCacheCreation);
        cache = gCache;
        gCache = nullptr;
    }
    // Deleted outside the creation lock: a load holds the cache's lock while sharing asks for
    // GetImageCache, so taking the cache's lock under the creation lock could deadlock.
    delete cache;
}
