// BatchWnd: the batch export window: a queue of documents exported one after another.
#pragma once

#include <string>
#include <vector>

#include "app/exportwindows/closablewnd.h"

class BatchWnd : public ClosableWnd {
public:
    BatchWnd(KavoWnd* owner, const QV_Rect& clientRect);

    // A dropped document joins the queue; the export itself comes with the export windows' work.
    void DropFile(const char* path, int32_t x, int32_t y, int32_t modifiers) override;

    const QV_Rect& PlacedRect() const { return fRect; }
    const std::vector<std::string>& Queue() const { return fQueue; }

private:
    QV_Rect fRect;
    std::vector<std::string> fQueue;
};
