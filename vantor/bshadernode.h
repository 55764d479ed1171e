// The host's shader node graph as the shader compiler reads it: the tree gives its nodes by index
// (node 0 is the root), a node its name and its inputs by name, an input the node connected to
// it and its float value. The host implements all three.
#pragma once

#include "vantor/vantor_export.h"

class BShaderInput;

class VANTOR_EXPORT BShaderNode {
public:
    virtual ~BShaderNode() = default;
    virtual const char* Name() = 0;
    // Null when the node has no input of that name.
    virtual BShaderInput* Input(const char* name) = 0;
};

class VANTOR_EXPORT BShaderInput {
public:
    virtual ~BShaderInput() = default;
    // Null when nothing is connected.
    virtual BShaderNode* ConnectedNode() = 0;
    virtual float Value() = 0;
};

class VANTOR_EXPORT BShaderNodeTree {
public:
    virtual ~BShaderNodeTree() = default;
    virtual BShaderNode* Node(int index) = 0;
};
