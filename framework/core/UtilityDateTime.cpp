/*
 * Converts between the seven-field record and a chrono local time. One direction validates every
 * field before building a calendar date and adding the clock parts; the other splits a time into
 * whole days and a remainder within the day.
 */
#include "framework/core/UtilityDateTime.hpp"

#include <stdexcept>
#include <string>

namespace QuorvelFramework::Runtime::Utility {

namespace {

void Check(const char* field, std::int32_t value, std::int32_t min, std::int32_t max) {
    if (value < min || value > max) {
        throw std::invalid_argument("DateTime: " + std::string(field) + " " +
                                    std::to_string(value) + " is outside " + std::to_string(min) +
                                    " to " + std::to_string(max));
    }
}

}  // namespace

LocalDateTime DateTime::ToDateTime() const {
    using namespace std::chrono;
    // Must come before the checks, since Year 0 would throw; a record with only some fields zero
    // still goes through them.
    if (*this == DateTime{}) {
        return local_days(year(1) / January / 1);
    }
    Check("Year", Year, 1, 9999);
    Check("Month", Month, 1, 12);
    // Month is already within 1 to 12 here, so the unsigned cast is sound; February gives 29 for
    // 2024 and 28 for 2023.
    auto lastDay =
        year_month_day_last(year(Year), month_day_last(month(static_cast<unsigned>(Month))));
    Check("Day", Day, 1, static_cast<std::int32_t>(static_cast<unsigned>(lastDay.day())));
    Check("Hour", Hour, 0, 23);
    Check("Minute", Minute, 0, 59);
    Check("Second", Second, 0, 59);
    Check("Millisecond", Millisecond, 0, 999);
    local_days date(year(Year) / month(static_cast<unsigned>(Month)) /
                    day(static_cast<unsigned>(Day)));
    return date + hours(Hour) + minutes(Minute) + seconds(Second) + milliseconds(Millisecond);
}

DateTime DateTime::FromDateTime(LocalDateTime time) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the remainder non-negative before 1970: -1 ms becomes
    // 1969-12-31 23:59:59.999.
    local_days date = floor<days>(time);
    year_month_day ymd(date);
    hh_mm_ss<milliseconds> clock(time - date);
    return {static_cast<std::int32_t>(ymd.year()),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.day())),
            static_cast<std::int32_t>(clock.hours().count()),
            static_cast<std::int32_t>(clock.minutes().count()),
            static_cast<std::int32_t>(clock.seconds().count()),
            static_cast<std::int32_t>(clock.subseconds().count())};
}

}  // namespace QuorvelFramework::Runtime::Utility
