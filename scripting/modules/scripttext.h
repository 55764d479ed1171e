// Script texts given to operations that use the text they are handed.
#pragma once

// A text argument in a package: scripts may pass nil where a text is asked for, which reaches
// the operation as the empty text instead of a null pointer it would read.
class ScriptText {
public:
    explicit ScriptText(const char* text) : fText(text ? text : "") {}
    operator const char*() const { return fText; }

private:
    const char* fText;
};

// A text argument that only a string or nil passes, never a number: a member registered twice
// under one name (a number form and a name form) sends a number to its number form instead of
// reading it as the number's digits.
class ScriptName : public ScriptText {
public:
    explicit ScriptName(const char* text) : ScriptText(text) {}
};
