#pragma once

#include <cstdint>

// Facts of the system and of the running process.

// True when the system is 64-bit Windows (Linux: a 64-bit build). A 64-bit process answers true:
// IsWow64Process reports FALSE for it, yet it can only run on a 64-bit system.
bool isSixtyFourBitWindows();

// The installed physical memory in bytes; 0 if unknown.
uint64_t physicalMemorySize();

// The processors this process may run on (its affinity, which `taskset` or a job object may
// narrow); at least 1.
unsigned processorCount();

// Milliseconds since the system started, as a signed 32-bit number (GetTickCount).
int32_t tickCount();

// True when the process runs with the system administrators' rights: on Windows with the
// administrators group enabled in its token (elevated), on Linux as root.
bool runsElevated();
