#pragma once

#include <cstdint>
#include <string>

// A three-part version; all zero means no version is known.
struct TwVersion
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;

    bool isKnown() const { return major != 0 || minor != 0 || patch != 0; }

    friend bool operator== (const TwVersion& a, const TwVersion& b) { return a.major == b.major && a.minor == b.minor && a.patch == b.patch; }
    friend bool operator!= (const TwVersion& a, const TwVersion& b) { return ! (a == b); }
};

// Three decimal numbers joined by "." (empty pieces are skipped). Any other number of pieces
// gives 0.0.0. A piece without leading digits throws std::invalid_argument ("invalid stoi
// argument"); a number outside 32 bits throws std::out_of_range ("stoi argument out of range").
TwVersion parseVersion (const std::wstring& text);

// "major.minor.patch" in decimal, e.g. 1.7.4.
std::wstring versionToString (const TwVersion& version);
