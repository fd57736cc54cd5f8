#pragma once
// A disk with little room left, for tests of what a full disk does: every
// WriteFile of the process takes from the room, and a write that does not fit
// writes what fits and fails with ERROR_DISK_FULL, as on a full disk. Not a
// Windows service: the stub's own code never includes this header.
#include <cstdint>

// `bytes` of room from now on; a negative count gives the real disk back.
void SetSimulatedDiskRoom(std::int64_t bytes);

// A folder the user may not write, for tests of refusals: nothing can be
// made, removed or renamed below `folder` (a POSIX path) any more; each such
// call fails with ERROR_ACCESS_DENIED, as on Windows. Files already there
// can still be opened. An empty path gives the folder back.
void SetWriteProtectedFolder(const char* folder);
