#pragma once

#include <chrono>
#include <cstdint>

namespace QuorvelFramework::Runtime::Utility {

// A wall-clock date and time without a time zone, to the millisecond.
using LocalDateTime = std::chrono::local_time<std::chrono::milliseconds>;

// A date and time as its seven components, the form records store it in.
struct DateTime {
    std::int32_t Year = 0;
    std::int32_t Month = 0;
    std::int32_t Day = 0;
    std::int32_t Hour = 0;
    std::int32_t Minute = 0;
    std::int32_t Second = 0;
    std::int32_t Millisecond = 0;

    // The record as a date-time; a record whose every field is 0 is the smallest date-time
    // (0001-01-01 00:00:00.000). Throws std::invalid_argument naming the first field out of
    // its range (years 1 to 9999, days within their month, a 24-hour clock).
    LocalDateTime ToDateTime() const;
    // The seven components of a date-time.
    static DateTime FromDateTime(LocalDateTime time);

    bool operator==(const DateTime&) const = default;
};

}  // namespace QuorvelFramework::Runtime::Utility
