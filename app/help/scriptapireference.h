// The scripting reference pages: one HTML page per bound class, written from the structure file
// the binding generator prints for a package, with placeholders for the descriptions.
#pragma once

#include "framework/core/text/qv_string.h"

class QV_IoStream;

// Reads the structure file and writes "<class>.html" (lower case) beside it for every class with
// a "btype" line. An unreadable file writes nothing; nothing is reported.
void WriteScriptApiReference(const char* structurePath);

// The text between the first and the last single quote; empty with fewer than two.
QV_String QuotedValue(const char* line);

// The head of a class page; the parent link only with a parent. Nothing once the stream failed.
void BeginClassPage(QV_IoStream& stream, const char* className, const char* parentName);
// The foot of a page, each piece skipped once the stream failed.
void EndClassPage(QV_IoStream& stream);
