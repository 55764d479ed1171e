// An object that can provide for dependents and depend on providers, each side told when the
// other goes away.
//
// AddDependent links both ways. When an object is destroyed, each of its dependents is told
// DeletingProvider and each of its providers DeletingDependent; the base versions drop the link,
// so an override calls them after its own work.
#pragma once

#include "platform/brevik/barray.h"
#include "platform/brevik/brevik_export.h"

class BREVIK_EXPORT BDependentProvider {
public:
    BDependentProvider() = default;
    // A copy starts without links: they name the original.
    BDependentProvider(const BDependentProvider&) {}
    BDependentProvider& operator=(const BDependentProvider&) { return *this; }
    virtual ~BDependentProvider();

    // Makes dependent depend on this provider; a link present already is not doubled.
    void AddDependent(BDependentProvider* dependent);

    virtual void DeletingProvider(BDependentProvider* provider);
    virtual void DeletingDependent(BDependentProvider* dependent);
    // What a provider's message means is the two sides' business; the base ignores it.
    virtual void ProcessProviderMessage(BDependentProvider* provider, long message, void* data);

    int GetDependentCount() const { return fDependents.GetCount(); }
    int GetProviderCount() const { return fProviders.GetCount(); }

private:
    static void Unlink(BDependentProvider* provider, BDependentProvider* dependent);

    BArray<BDependentProvider*> fDependents;
    BArray<BDependentProvider*> fProviders;
};
