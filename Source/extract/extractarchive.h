#pragma once

#include "memoryseekinstream.h"

#include <cstddef>
#include <cstdint>
#include <string>

class IOutputer;

// Walks a 7z archive held in memory and hands every entry to the outputer, in archive order,
// each solid block decoded once. False on any decoder or output failure (the walk stops there),
// on a header that gives an entry no name, when a block declares more bytes than the system's
// memory or the files more than the outputer can hold, and when memory runs out: a damaged or
// hostile archive fails, it never ends the process.
bool extractArchive (MemorySeekInStream& stream, IOutputer& outputer);
