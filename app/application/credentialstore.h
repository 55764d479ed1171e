// The upload-account credentials at rest: the file "credentials" in the per-user settings
// folder, closed to other users, in place of the settings record that every script reads.
#pragma once

#include "framework/core/text/qv_string.h"

class QV_Path;

// Older settings files hold each credential scrambled by a per-character rotation of printable
// characters; this turns such a text back into plain text, in place. Nothing is ever written in
// that form again. An empty text stays empty.
void UnscrambleCredential(QV_String& text);

// The store's path in the settings folder.
QV_Path CredentialStorePath(const QV_Path& prefsFolder);
// Sets the four credentials from the store; those it does not hold are left as they are.
// False when there is no readable store.
bool LoadCredentialStore(const QV_Path& prefsFolder);
// Writes the four credentials: a settings record of "YTU", "YTP", "SIU" and "SIP", each value
// the base64 text of its bytes, in a file only this user can read. False, with the old store
// untouched, when the folder is not this user's own or writing fails: the credentials then
// last only for this run.
bool SaveCredentialStore(const QV_Path& prefsFolder);
