// Adds a folder to the trust file that let the original platform's browser plug-in give a local
// page access to a local server.
#pragma once

// The file holds the UTF-8 byte-order mark and one folder a line, each line ending as text mode
// wrote "\r\n" there ("\r\r\n"). A missing file is made with the mark and the line; a file
// that lists the line already (without regard to case) is left alone; one with the mark gets the
// line appended; one without it (or empty) is made anew. A folder, pipe or device at the path is
// left alone, and one that cannot be read gets the line appended.
void AddTrustFileLine(const char* path, const char* line);
