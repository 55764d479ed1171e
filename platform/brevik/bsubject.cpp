// Subjects and their observers.
#include "platform/brevik/bsubject.h"

// Keeps a list of distinct observers in the order they were attached and calls Update on each when
// Notify runs.
void BSubject::Attach(BObserver* observer)
{
    if (observer && IndexOf(observer) < 0)
        fObservers.Append(observer);
}

void BSubject::Detach(BObserver* observer)
{
    int index = IndexOf(observer);
    if (index >= 0)
        fObservers.RemoveAt(index);
}

void BSubject::Notify()
{
    // Walking a second list lets Update attach or detach observers without disturbing this loop.
    BArray<BObserver*> observers(fObservers);
    for (BObserver* observer : observers) {
        if (IndexOf(observer) >= 0)
            observer->Update(this);
    }
}

int BSubject::IndexOf(const BObserver* observer) const
{
    for (int i = 0; i < fObservers.GetCount(); ++i) {
        if (fObservers[i] == observer)
            return i;
    }
    return -1;
}
