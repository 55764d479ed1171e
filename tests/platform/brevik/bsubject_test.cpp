/*
 * Checks two notification schemes: subjects that tell attached observers of a change, and
 * providers and dependents that tell each other when one is destroyed. The test classes write each
 * call into one shared list, which every test clears first and then compares in order. Some tests
 * use inner scopes to control which side is destroyed first.
 */
#include "platform/brevik/bdependentprovider.h"
#include "platform/brevik/bsubject.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

class NamedObserver : public BObserver {
public:
    explicit NamedObserver(const char* name) : fName(name) {}
    void Update(BSubject*) override { gCalls.push_back(fName); }
    std::string fName;
};

// Detaches another observer while it is told.
class DetachingObserver : public NamedObserver {
public:
    DetachingObserver(BSubject& subject, BObserver& victim) : NamedObserver("detacher"), fSubject(subject), fVictim(victim) {}
    void Update(BSubject* changed) override
    {
        // Records its own call first, then detaches the victim while the subject is still going
        // through its observers.
        NamedObserver::Update(changed);
        fSubject.Detach(&fVictim);
    }
    BSubject& fSubject;
    BObserver& fVictim;
};

// Names by address: a provider that is going away is no longer a Node when it tells.
std::map<const BDependentProvider*, std::string> gNames;

class Node : public BDependentProvider {
public:
    explicit Node(const char* name) : fName(name) { gNames[this] = name; }
    void DeletingProvider(BDependentProvider* provider) override
    {
        gCalls.push_back(fName + " loses " + gNames[provider]);
        // The base class drops the link; without this call the counts checked later would keep a
        // destroyed provider.
        BDependentProvider::DeletingProvider(provider);
    }
    void DeletingDependent(BDependentProvider* dependent) override
    {
        gCalls.push_back(fName + " loses dependent");
        BDependentProvider::DeletingDependent(dependent);
    }
    std::string fName;
};

} // namespace

TEST(BSubject, NotifiesAttachedObserversInOrder)
{
    gCalls.clear();
    BSubject subject;
    NamedObserver a("a"), b("b"), c("c");
    subject.Attach(&a);
    subject.Attach(&b);
    subject.Attach(&c);
    // Attaching an observer a second time must not make it hear a change twice.
    subject.Attach(&a);
    subject.Notify();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "b", "c"}));
    gCalls.clear();
    subject.Detach(&b);
    subject.Notify();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"a", "c"}));
}

TEST(BSubject, AnObserverDetachedDuringNotifyIsNotTold)
{
    gCalls.clear();
    BSubject subject;
    NamedObserver victim("victim");
    DetachingObserver detacher(subject, victim);
    subject.Attach(&detacher);
    subject.Attach(&victim);
    subject.Notify();
    // The victim comes after the detacher, so it is gone from the subject before its turn comes.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"detacher"}));
}

TEST(BDependentProvider, AProviderGoingAwayTellsEachDependent)
{
    gCalls.clear();
    Node first("first"), second("second");
    {
        Node provider("provider");
        provider.AddDependent(&first);
        provider.AddDependent(&second);
        // A repeated dependent is ignored on both sides: the provider still has 2 dependents, and
        // first still has 1 provider.
        provider.AddDependent(&first);
        EXPECT_EQ(provider.GetDependentCount(), 2);
        EXPECT_EQ(first.GetProviderCount(), 1);
    }
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first loses provider", "second loses provider"}));
    // The links back are gone too, so the later destruction of first and second has no dead
    // provider to tell.
    EXPECT_EQ(first.GetProviderCount(), 0);
    EXPECT_EQ(second.GetProviderCount(), 0);
}

TEST(BDependentProvider, ADependentGoingAwayTellsItsProvider)
{
    gCalls.clear();
    Node provider("provider");
    {
        // Declared in the inner scope, so the dependent is destroyed while its provider is still
        // alive.
        Node dependent("dependent");
        provider.AddDependent(&dependent);
    }
    EXPECT_EQ(gCalls, (std::vector<std::string>{"provider loses dependent"}));
    EXPECT_EQ(provider.GetDependentCount(), 0);
}
