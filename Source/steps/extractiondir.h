#pragma once

#include <string>

// Makes the folder the payload is unpacked into: the temporary folder + "Install-" + the product
// word (with "-" and the account's number in a temporary folder other accounts share) + the separator + "Install" + the seconds since 1970 + "0x" + sixteen hexadecimal digits
// of a cryptographically random number. The installer may run elevated while its temporary
// folder belongs to the user, so the folder is made new and private (see PrivateFolder): a name
// that exists already is never used (another number is drawn), and a link on the way or a folder
// swapped in refuses the run. It stays held until removeExtractDir. Returns its path; empty (and
// a log record) if no such folder could be made.
std::wstring createExtractDir (const std::wstring& productWord);

// Lets go of a folder createExtractDir made and deletes it with everything in it.
void removeExtractDir (const std::wstring& path);

// True for a folder name createExtractDir makes, or an earlier version of it made: "Install" + a
// whole number + "0x" + four to sixteen hexadecimal digits.
bool isExtractDirName (const std::wstring& name);

// Deletes the extraction folders earlier runs left in the temporary folder (a run killed before
// its shutdown). Only folders named as createExtractDir names them are touched; the caller makes
// sure no other run of the installer uses them.
void removeEarlierExtractDirs (const std::wstring& productWord);
