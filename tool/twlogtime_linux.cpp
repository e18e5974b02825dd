/*
 * Reads the real-time clock once and breaks that instant down into local time, so the milliseconds
 * belong to the same second as the other fields.
 */
#include "twlogtime.h"

#include <ctime>

TwLogTime TwLogTime::now()
{
    timespec clock {};
    clock_gettime (CLOCK_REALTIME, &clock);

    tm local {};
    const time_t seconds = clock.tv_sec;
    localtime_r (&seconds, &local);

    TwLogTime time;
    // tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024.
    time.year = local.tm_year + 1900;
    time.month = local.tm_mon + 1;
    time.day = local.tm_mday;
    time.hour = local.tm_hour;
    time.minute = local.tm_min;
    time.second = local.tm_sec;
    time.millisecond = static_cast<int32_t> (clock.tv_nsec / 1000000);
    return time;
}
