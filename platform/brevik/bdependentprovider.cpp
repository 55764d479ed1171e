// Providers and dependents.
#include "platform/brevik/bdependentprovider.h"

namespace {

// Links providers and dependents by keeping each link twice, once in the list of either side.
// AddDependent makes both entries and Unlink removes both, so the lists mirror each other.
// Unlinking a pair that is no longer linked does nothing, which lets the destructor unlink again
// after the callbacks.
int IndexOf(const BArray<BDependentProvider*>& list, const BDependentProvider* item)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list[i] == item)
            return i;
    }
    return -1;
}

void Remove(BArray<BDependentProvider*>& list, const BDependentProvider* item)
{
    int index = IndexOf(list, item);
    if (index >= 0)
        list.RemoveAt(index);
}

} // namespace

BDependentProvider::~BDependentProvider()
{
    // The links are dropped here as well, so an override that skips the base version leaves
    // nothing pointing at this object.
    while (fDependents.GetCount() > 0) {
        // The first entry is read afresh on each pass, since unlinking shifts the list; that
        // removal is also what ends the loop.
        BDependentProvider* dependent = fDependents[0];
        // The derived part of this object is already destroyed here, so an override may use the
        // pointer only as a BDependentProvider.
        dependent->DeletingProvider(this);
        Unlink(this, dependent);
    }
    while (fProviders.GetCount() > 0) {
        BDependentProvider* provider = fProviders[0];
        provider->DeletingDependent(this);
        Unlink(provider, this);
    }
}

void BDependentProvider::AddDependent(BDependentProvider* dependent)
{
    if (!dependent || dependent == this || IndexOf(fDependents, dependent) >= 0)
        return;
    if (!fDependents.Append(dependent))
        return;
    // When the second entry cannot be stored the first is taken back, so no one-sided link
    // remains.
    if (!dependent->fProviders.Append(this))
        Remove(fDependents, dependent);
}

void BDependentProvider::Unlink(BDependentProvider* provider, BDependentProvider* dependent)
{
    if (!provider || !dependent)
        return;
    Remove(provider->fDependents, dependent);
    Remove(dependent->fProviders, provider);
}

void BDependentProvider::DeletingProvider(BDependentProvider* provider)
{
    Unlink(provider, this);
}

void BDependentProvider::DeletingDependent(BDependentProvider* dependent)
{
    Unlink(this, dependent);
}

void BDependentProvider::ProcessProviderMessage(BDependentProvider*, long, void*) {}
