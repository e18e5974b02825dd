#pragma once

// The version of the product the installer carries, as three numbers joined by "." (a build
// setting: each release's installer is built with its own).
extern const wchar_t* const kProductVersion;
