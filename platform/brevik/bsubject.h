// Observers and the subjects that tell them of changes.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/brevik_export.h"

class BSubject;

class BREVIK_EXPORT BObserver {
public:
    virtual ~BObserver() = default;
    virtual void Update(BSubject* changed) = 0;
};

// Holds its observers without owning them; an observer detaches before it goes away.
class BREVIK_EXPORT BSubject {
public:
    BSubject() = default;
    BSubject(const BSubject&) = delete;
    BSubject& operator=(const BSubject&) = delete;
    virtual ~BSubject() = default;

    // An observer attached already is not added again.
    virtual void Attach(BObserver* observer);
    virtual void Detach(BObserver* observer);
    // Updates the observers in the order they were attached; one detached by an earlier one's
    // update is not updated.
    virtual void Notify();

private:
    int IndexOf(const BObserver* observer) const;

    BArray<BObserver*> fObservers;
};
