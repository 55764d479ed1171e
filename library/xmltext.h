// The text of an XML document of the toolkit's classes, as the toolkit's own document output
// writes it, without its per-piece character-set conversions.
//
// The toolkit converts every piece it writes (names, values, brackets) through the C library's
// character-set converter, about 150 microseconds for a 2 KB reply; the replies are serialised
// under one lock, so that alone capped the service at a few thousand replies a second. This
// writer walks the same nodes and writes the same bytes; the tests hold it to the toolkit's
// output byte for byte, and documents with parts it does not write go through the toolkit.
#pragma once

#include <string>

class wxXmlDocument;

// The document with version and encoding declaration, each level indented by indentStep blanks
// (negative: no indentation), as UTF-8 bytes. False, *text empty, when it cannot be written.
bool XmlDocumentText(const wxXmlDocument& document, int indentStep, std::string* text);

// The same through the toolkit's own output (the reference).
bool XmlDocumentTextByToolkit(const wxXmlDocument& document, int indentStep, std::string* text);
