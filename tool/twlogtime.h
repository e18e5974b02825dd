#pragma once

#include <cstdint>

// Local wall-clock time, broken down, as the logger stamps its entries.
struct TwLogTime
{
    int32_t year = 0;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;

    // The current time, converted with the time-zone and daylight-saving rules.
    static TwLogTime now();
};
