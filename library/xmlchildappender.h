// Appends children to an XML element in constant time each: the toolkit's own append walks the
// whole list of children every time, which makes a listing of thousands of entries quadratic.
#pragma once

#include <wx/xml/xml.h>

class XmlChildAppender {
public:
    // The parent's children so far are walked once.
    explicit XmlChildAppender(wxXmlNode* parent) : fParent(parent), fLast(parent->GetChildren())
    {
        while (fLast && fLast->GetNext())
            fLast = fLast->GetNext();
    }

    // The parent takes the child over; a null child is ignored.
    void Append(wxXmlNode* child)
    {
        if (!child)
            return;
        if (fLast)
            fParent->InsertChildAfter(child, fLast);
        else
            fParent->AddChild(child);
        fLast = child;
    }

private:
    wxXmlNode* fParent;
    wxXmlNode* fLast;
};
