/*
 * Reads the system time once and derives every field from it: the date and time through the zone
 * conversion, the milliseconds by arithmetic.
 */
#include "twlogtime.h"

#include <windows.h>

TwLogTime TwLogTime::now()
{
    FILETIME fileTime {};
    GetSystemTimeAsFileTime (&fileTime);

    // 100-nanosecond units since 1601 -> since 1970.
    const uint64_t since1601 = (static_cast<uint64_t> (fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    const uint64_t since1970 = since1601 - 116444736000000000ULL;

    SYSTEMTIME universal {};
    SYSTEMTIME local {};
    FileTimeToSystemTime (&fileTime, &universal);
    // The null zone means the system's current one; if the conversion fails, the entry is stamped
    // in UTC.
    if (! SystemTimeToTzSpecificLocalTime (nullptr, &universal, &local))
        local = universal;

    TwLogTime time;
    time.year = local.wYear;
    time.month = local.wMonth;
    time.day = local.wDay;
    time.hour = local.wHour;
    time.minute = local.wMinute;
    time.second = local.wSecond;
    // 10000 units make a millisecond: 12345678 units are 1234 ms, which leaves 234 within the
    // second.
    time.millisecond = static_cast<int32_t> ((since1970 / 10000) % 1000);
    return time;
}
