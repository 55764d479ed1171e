// BatchWnd: an empty window with its queue.
#include "app/exportwindows/batchwnd.h"

#include "framework/core/text/localize.h"

BatchWnd::BatchWnd(KavoWnd* owner, const QV_Rect& clientRect)
    : ClosableWnd(0, owner, Localize("/Windows/BatchRender/Title=Velmo Studio Batch Export"), clientRect)
    , fRect(clientRect)
{
}

void BatchWnd::DropFile(const char* path, int32_t, int32_t, int32_t)
{
    if (path && *path)
        fQueue.emplace_back(path);
}
