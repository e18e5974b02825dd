#pragma once

#include <string>

// The icon the product's links show. Windows: the executable's own icon group, named by the
// executable's path. Linux: launchers find icons by name in the user's icon theme, not inside
// executables, so the installer's own icon group is installed there under the product's desktop
// name (productfacts.h) and links name it.

// Makes the icon available to links. Windows: the executable carries it, nothing to do. Linux:
// one PNG per image of the installer's icon group (resource "ICON" 101) into
// $XDG_DATA_HOME/icons/hicolor/<N>x<N>/apps/tarnwick.png, each written beside its place and
// renamed over it. False if the icon group is missing or an image could not be written.
bool installProductIcon();

// What a link starting the executable names as its icon: Windows the executable's path; Linux
// the icon's name in the theme.
std::wstring productIconFor (const std::wstring& executablePath);
