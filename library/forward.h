// Forward declarations of the content library's classes, for headers that only pass them along.
#pragma once

class ContentLibraryCommands;
class VelmoContentLibraryCommands;
class ContentLibraryConnection;
class MgContentLibraryConnection;
class LibraryRequestGuard;
