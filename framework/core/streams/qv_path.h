// A file path in UTF-8 with the path operations the whole system uses.
#pragma once

#include "framework/core/text/qv_string.h"

// Paths are built with '/', the platform separator; parsing accepts '\' as well, so that
// paths stored by documents made on Windows still resolve. Shell shortcuts (".lnk") are
// symbolic links here.
class QV_Path : public QV_String {
public:
    QV_Path() = default;
    QV_Path(const char* text) : QV_String(text) {}
    QV_Path(const QV_String& text) : QV_String(text) {}
    QV_Path& operator=(const QV_String& text) { QV_String::operator=(text); return *this; }
    QV_Path& operator=(const char* text) { QV_String::operator=(text); return *this; }

    // Turns every '\' into the platform separator, in place.
    void ConvertSlashes();
    QV_String Folder() const;
    void AppendComponent(const char* name);
    // folder with name appended as a component.
    static QV_Path Joined(const char* folder, const char* name)
    {
        QV_Path path(folder);
        path.AppendComponent(name);
        return path;
    }
    QV_String FileName() const;
    QV_String BaseName() const;
    QV_String Extension() const;
    QV_String GetMimeType() const;
    QV_String MimeCategory() const;

    bool Exists() const;
    // Nothing happens when the destination is this path or this file does not open; a copy
    // that cannot be written whole leaves an existing destination as it was. Only a regular
    // file is read. True when the destination holds the file afterwards.
    bool CopyTo(const char* destination) const;
    void CreateFolder() const;
    bool IsShortcut() const;
    QV_Path ResolveShortcut() const;
    // 0, or -5 when the shortcut cannot be made.
    int CreateShortcut(const char* shortcutPath) const;
};

bool IsPathSeparator(char ch);
