// The library page's pictures: those the service sends from "Library RSRC" and the page's own
// default thumbnails in "LHVGUI".
#pragma once

#include <string>

// Writes them below the resources folder, making both folders when missing; false when one
// could not be written. The built-in fonts must exist.
bool WriteLibraryPagePictures(const std::string& resourcesFolder);
