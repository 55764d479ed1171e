// A small bound type for the script host's tests, registered through the tolua++ build rule.
#pragma once

class ScriptProbe {
public:
    int fValue = 0;
    int Twice(int n) const { return 2 * n; }
};
