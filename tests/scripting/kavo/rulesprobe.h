// Small bound classes for the tests of the wrapper rules, bound through the same generator,
// hooks and helpers as the module KAVO.
#pragma once

#include <cstdint>
#include <string>

#include "framework/core/values/rgb_color.h"

class RuleDerived;

class RuleMember {
public:
    int32_t fTag = 0;
};

// A record that scripts may create, and that a RuleBase also holds.
struct RuleRecord {
    RuleRecord() { ++sLiving; }
    ~RuleRecord() { --sLiving; }
    RuleRecord(const RuleRecord&) = delete;
    RuleRecord& operator=(const RuleRecord&) = delete;

    int32_t fValue = 0;
    static inline int32_t sLiving = 0;
};

class RuleBase {
public:
    RuleBase() { ++sLiving; }
    virtual ~RuleBase() { --sLiving; }
    RuleBase(const RuleBase&) = delete;
    RuleBase& operator=(const RuleBase&) = delete;

    float Sum(float a, float b) const { return a + b; }
    int32_t Truncate(int32_t n) const { return n; }
    bool Flag(bool b) const { return b; }
    const char* Echo(const char* text) const { return text; }
    const char* KindOfNumber(float) const { return "number"; }
    const char* KindOfText(const char*) const { return "text"; }
    // Shares this object's address.
    RuleMember* Member() { return &fMember; }
    RuleBase* Self() { return this; }
    RuleRecord* Record() { return &fRecord; }
    // The object as the derived class it must be.
    RuleDerived* Derived();

    int32_t fCount = 0;
    rgb_color fColor {};
    RuleBase* fLink = nullptr;
    std::string fName;
    RuleMember fMember;
    RuleRecord fRecord;

    static inline int32_t sLiving = 0;
};

class RuleDerived : public RuleBase {
public:
    int32_t Extra() const { return 7; }
};

inline RuleDerived* RuleBase::Derived()
{
    return static_cast<RuleDerived*>(this);
}
