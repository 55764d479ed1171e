// An image whose pixels may be shared with every other image loaded from the same file.
#include "framework/graphics/imagefiles/qv_cachedimage.h"

#include "framework/graphics/imagefiles/qv_imagecache.h"

QV_CachedImage::~QV_CachedImage()
{
    QV_CachedImage::Free();
}

int QV_CachedImage::Allocate(int width, int height, int depth)
{
    Free();
    return QV_BaseImage::Allocate(width, height, depth);
}

void QV_CachedImage::Free()
{
    fLock.Lock();
    delete[] fStorage;
    fStorage = nullptr;
    fBuffer = QV_PixelBuffer();
    QV_CachedImage* master = fMaster;
    fMaster = nullptr;
    fUsers = 0;
    fLock.Unlock();
    // The user count belongs to the cache's lock, taken only now that this image's lock is free.
    if (master)
        GetImageCache()->Release(master);
}

void QV_CachedImage::ShareFrom(QV_CachedImage* master)
{
    Free();
    if (!master)
        return;
    QV_ImageCache* cache = GetImageCache();
    cache->Lock();
    fLock.Lock();
    fMaster = master;
    fPath = master->fPath;
    fBuffer = master->fBuffer;
    master->fUsers++;
    fLock.Unlock();
    cache->Unlock();
}
