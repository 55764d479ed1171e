// The op names of the library page and the operations they call.
#pragma once

class ContentLibraryCommands;
class ContentLibraryConnection;

// Calls the service's operation for op (each name compared whole and with case). True when op
// is empty (then nothing is called) or names an operation; false for any other text.
bool DispatchLibraryOp(ContentLibraryCommands* service, const char* op, ContentLibraryConnection* connection);
