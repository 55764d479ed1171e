// The XML documents the library page stores in the settings folder: read and written so that an
// interruption leaves the old file or the whole new one, never a part.
#pragma once

#include "framework/core/streams/qv_path.h"

#include <cstddef>

class wxXmlDocument;

// Elements nested deeper than this are refused: the toolkit copies, writes and frees a document
// recursively, and the server's worker threads have stacks of 100 KB.
constexpr int kMaxXmlDepth = 64;
// The largest document text read or written.
constexpr std::size_t kMaxXmlFileBytes = 64u * 1024 * 1024;

// Whether a name the page sends may name one of its documents: a plain file name (no folder
// part, no drive, not "." or "..") that ends in ".xml", so the program's own files in the
// settings folder are out of its reach.
bool IsPageFileName(const char* name);

// Parses UTF-8 bytes as an XML document with a root element. Refused: text that is not
// well-formed, nests deeper than kMaxXmlDepth, declares entities (nothing is ever expanded or
// fetched) or is longer than kMaxXmlFileBytes.
bool ParseLibraryXml(const char* bytes, std::size_t count, wxXmlDocument* document);

// Parses the text and stores the document (indentation 1, UTF-8) as fileName in folder: written
// to fileName ".writing", flushed and renamed to fileName ".new", then renamed over fileName.
// False, the stored file unchanged, when the text does not parse or a step fails; a ".new" file
// left by a failed last step is completed by the next read.
bool StoreXmlText(const char* text, const QV_Path& folder, const char* fileName);

// Loads fileName of folder into document, first completing a replacement cut short (a whole
// ".new" document is renamed over the file). False when there is no such document.
bool LoadXmlFile(const QV_Path& folder, const char* fileName, wxXmlDocument* document);
