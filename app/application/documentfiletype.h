// The document file type on the desktop: a shared-mime-info package, a desktop entry that
// opens documents with this program, and the document icon, all under the user's desktop data
// folder ($XDG_DATA_HOME).
#pragma once

#include <string>

// For "Velmo Studio" ("VelmoStudio.Document.desktop").
void RegisterDocumentFileType();
// For "Velmo Creator" ("VelmoCreator.Document.desktop"), the Japanese edition.
void RegisterCreatorDocumentFileType();

struct DocumentFileTypeNames {
    // The desktop entry's Name.
    const char* productName;
    // The desktop entry's file name without ".desktop".
    const char* documentClass;
};

// Writes the three files below dataFolder, each only when its content differs from what is
// there, then runs update-mime-database or update-desktop-database on the folder whose file
// changed (skipped when the program is missing). The icon is iconPath's bytes; none without
// one. A file that cannot be written is skipped without a message.
void WriteDocumentFileType(const DocumentFileTypeNames& names, const std::string& programPath,
                           const std::string& iconPath, const std::string& dataFolder);

// The Exec value that starts programPath on one document: the path quoted and escaped by the
// desktop entry rules, then "%f".
std::string DesktopExecLine(const std::string& programPath);
