// SvgStateStack: a fixed number of levels, the overflow counted rather than stored.
#include "lib_kavo/import/svgstate.h"

SvgStateStack::SvgStateStack()
    : fStates(static_cast<size_t>(kLevels))
{
}

void SvgStateStack::Push()
{
    if (fDepth == kLevels - 1) {
        ++fBeyond;
        return;
    }
    fStates[static_cast<size_t>(fDepth) + 1] = fStates[static_cast<size_t>(fDepth)];
    ++fDepth;
}

void SvgStateStack::Pop()
{
    if (fBeyond > 0) {
        --fBeyond;
        return;
    }
    if (fDepth > 0)
        --fDepth;
}
