// The embedded server's handlers of the library service's addresses; the user data is the
// service. Each answers the status it sent.
#pragma once

struct mg_connection;

// "/apps/hvl/api.py": the operation named by the request variable "op".
int ContentLibraryApiHandler(mg_connection* connection, void* service);
// "/assets/...": the interface picture named by the path.
int ContentLibraryAssetHandler(mg_connection* connection, void* service);
// "/gui/<name>": a file of the library page's folder (GetGuiFolder) by its plain name: no
// separator, not "." or "..", a regular file itself (not a link), of a kind the page is made
// of (html, js, css, png). The page carries no secret, so none is asked; nothing is listed.
int ContentLibraryPageHandler(mg_connection* connection, void* service);
// Every other address: the picture files of the library folder (the page's thumbnails), for
// requests that carry the secret; "404 Not Found" for anything else.
int ContentLibraryFileHandler(mg_connection* connection, void* service);
