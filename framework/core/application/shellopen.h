// Opening files, folders and web addresses with the programs the desktop associates with them.
#pragma once

// Opens a folder, a file whose type is a document (this program's documents, PDF), an image,
// a movie (SWF included), a sound or a text, or an http or https address. Anything else,
// programs and scripts above all, is refused, since opening them would run them. Paths may
// use '\' as separator. True when the opener took it; when a PDF file cannot be opened an
// alert says so. Symbolic links are followed, and their target must qualify.
bool OpenWithShell(const char* target);

// Opens an http or https address in the user's browser. Other addresses ("javascript:",
// "file:") and malformed ones are refused. True when the opener took it.
bool OpenUrlInBrowser(const char* address);

// A well-formed absolute http or https address: a host (a name, an IPv4 address or an IPv6
// address in brackets), an optional port, no blanks, control characters or backslashes.
bool IsWebAddress(const char* text);
