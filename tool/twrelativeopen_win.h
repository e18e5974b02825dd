#pragma once

// windows.h comes first: the others rely on its definitions.
#include <windows.h>

#include <winternl.h>

#include <string>

// Opens a name relative to an open folder's handle (the system's own call: the name is one element
// inside that folder, never a path resolved again). FILE_OPEN_REPARSE_POINT is always added: a
// link, junction or other reparse point is opened itself, never what it points at. created, when
// given, says whether the call made the name.
NTSTATUS twOpenRelative (HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition, ULONG options, HANDLE& opened,
                         PSECURITY_DESCRIPTOR security = nullptr, bool* created = nullptr);
