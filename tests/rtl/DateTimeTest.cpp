/*
 * Checks calendar and clock arithmetic on TDateTime, a double that counts days from 30/12/1899 and
 * holds the time of day as a fraction. One table, kDates, serves both directions: EncodeDate must
 * give its values and DecodeDate must lead back from them. Unreadable text has to raise
 * EConvertError in StrToDate, while TryStrToDate reports false and leaves its output alone. Date
 * is tested by switching the process's time zone for the length of one call.
 */
#include "DateTime.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>

static void PrintTo(TDateTime dt, std::ostream* os) { *os << "TDateTime(" << dt.Value << ")"; }

struct EncodeCase {
    int year, month, day;
    std::optional<double> value; // none: no such date
};
// Covers the century rule (2000 is a leap year, 1900 is not) and both ends of the calendar, the
// years 1 and 9999.
const EncodeCase kDates[] = {
    {1899, 12, 30, 0},    {1899, 12, 31, 1}, {1900, 1, 1, 2},   {1899, 12, 29, -1}, {2024, 2, 29, 45351},
    {2000, 2, 29, 36585}, {2023, 2, 29, {}}, {1900, 2, 29, {}}, {2024, 4, 31, {}},  {2024, 13, 1, {}},
    {2024, 0, 1, {}},     {2024, 1, 0, {}},  {0, 1, 1, {}},     {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
};

TEST(EncodeDate, CountsDaysFrom30December1899)
{
    for (const auto& c : kDates) {
        SCOPED_TRACE(::testing::Message() << c.day << '/' << c.month << '/' << c.year);
        EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(EncodeDate(c.year, c.month, c.day).Value, *c.value);
        } else {
            try {
                EncodeDate(c.year, c.month, c.day);
                ADD_FAILURE() << "no exception";
            } catch (const EConvertError& e) {
                EXPECT_NE(e.Message().find(std::to_string(c.year)), std::string::npos) << e.Message();
            }
        }
    }
}

TEST(DecodeDate, ReturnsWhatWasEncoded)
{
    for (const auto& c : kDates) {
        if (!c.value)
            continue;
        int y = 0, m = 0, d = 0;
        // For 29/12/1899 the value is -1 + 0.75 = -0.25, so the day must be rounded down to -1;
        // cutting off the fraction would give 0, the 30th.
        DecodeDate(TDateTime(*c.value + 0.75), y, m, d); // the time of day does not move the date
        EXPECT_EQ(y, c.year);
        EXPECT_EQ(m, c.month);
        EXPECT_EQ(d, c.day);
    }
    // Every day of a span crossing leap years and century rules.
    for (double v = EncodeDate(1899, 1, 1).Value; v < EncodeDate(2101, 1, 1).Value; ++v) {
        int y, m, d;
        DecodeDate(TDateTime(v), y, m, d);
        // An ASSERT, to stop at the first mismatch: the span has over 73,000 days.
        ASSERT_EQ(EncodeDate(y, m, d).Value, v);
    }
}

TEST(DecodeDate, ValueOutsideTheCalendarIsAConvertError)
{
    // NaN compares false with every number, so a plain test for too low or too high would let it
    // pass, and 1e300 fits no integer type. The last two are the days just outside the range,
    // 2958466 and -693594.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          1e300,
                          -1e300,
                          EncodeDate(9999, 12, 31).Value + 1,
                          EncodeDate(1, 1, 1).Value - 1};
    for (double v : bad) {
        int y, m, d;
        EXPECT_THROW(DecodeDate(TDateTime(v), y, m, d), EConvertError) << v;
        EXPECT_THROW(DateToStr(TDateTime(v)), EConvertError) << v;
    }
}

TEST(EncodeTime, IsTheFractionOfTheDay)
{
    EXPECT_EQ(EncodeTime(12, 0, 0, 0).Value, 0.5);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    int h, mi, s, ms;
    // The sum cannot hold the fraction exactly, yet decoding must give 999 ms, not 998 and not a
    // carry into the next day.
    DecodeTime(TDateTime(EncodeDate(2024, 5, 17).Value + EncodeTime(23, 59, 58, 999).Value), h, mi, s, ms);
    EXPECT_EQ((std::array{h, mi, s, ms}), (std::array{23, 59, 58, 999}));
}

TEST(DayOfWeek, StartsWithSundayAsOne)
{
    EXPECT_EQ(DayOfWeek(TDateTime(0)), 7);           // 30/12/1899, a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 4)), 2); // Monday
    // Late on Saturday 09/03/2024; rounding to the nearest day would give Sunday, 1.
    EXPECT_EQ(DayOfWeek(TDateTime(EncodeDate(2024, 3, 9).Value + 0.99)), 7);
}

TEST(DateToStr, IsDayMonthYearWithLeadingZeros)
{
    EXPECT_EQ(DateToStr(EncodeDate(2024, 2, 1)), "01/02/2024");
    EXPECT_EQ(DateToStr(EncodeDate(1, 1, 1)), "01/01/0001");
    EXPECT_EQ(DateToStr(TDateTime(EncodeDate(1999, 12, 31).Value + 0.999)), "31/12/1999");
}

struct ParseCase {
    const char* text;
    std::optional<TDateTime> date;
};
const ParseCase kParses[] = {
    {"01/02/2024", EncodeDate(2024, 2, 1)},
    {"1/2/2024", EncodeDate(2024, 2, 1)},
    {" 1/ 2/2024 ", EncodeDate(2024, 2, 1)}, // as a masked edit with blank '_' shows it trimmed
    {"29/02/2024", EncodeDate(2024, 2, 29)},
    {"  /  /    ", {}},
    {"", {}},
    {"31/04/2024", {}},
    {"29/02/2023", {}},
    {"aa/bb/cccc", {}},
    {"01/02/24", {}},
    {"01/02/20245", {}},
    {"01/02", {}},
    {"01/02/2024/", {}},
    {"01-02-2024", {}},
    {"1 2/02/2024", {}}, // a blank inside a part does not join its digits
    {"01/02/20 24", {}},
    {"00/01/2024", {}},
};

TEST(TryStrToDate, AcceptsOnlyRealCalendarDates)
{
    for (const auto& c : kParses) {
        // A marker that no case expects: when parsing fails, the output must still hold it.
        TDateTime got(-12345);
        EXPECT_EQ(TryStrToDate(c.text, got), c.date.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(got, c.date.value_or(TDateTime(-12345))) << '"' << c.text << '"';
    }
}

TEST(StrToDate, NamesTheTextItCannotRead)
{
    EXPECT_EQ(StrToDate("17/05/2024"), EncodeDate(2024, 5, 17));
    try {
        StrToDate("31/04/2024");
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_NE(e.Message().find("31/04/2024"), std::string::npos) << e.Message();
    }
}

namespace {
// Sets the time zone of this process for the scope, as POSIX TZ text (no zone database needed).
class TimeZone {
public:
    explicit TimeZone(const char* tz)
    {
        // Copied, because setenv may invalidate the pointer that getenv returned. An unset TZ
        // leaves old_ empty, and the destructor then removes the variable again.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", tz, 1);
        // Without this the C library may go on using the zone it read before.
        tzset();
    }
    ~TimeZone()
    {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TDateTime todayIn(const char* tz)
{
    TimeZone zone(tz);
    return Date();
}
} // namespace

TEST(Date, IsTodayInTheLocalTimeZone)
{
    // UTC+14 and UTC-12 are 26 hours apart, so their dates differ at every moment.
    const TDateTime east = todayIn("EAST-14");
    // POSIX offsets count westwards, so EAST-14 is UTC+14 and WEST+12 is UTC-12.
    const TDateTime west = todayIn("WEST+12");
    // At 11:00 UTC on the 5th it is the 6th in the east and still the 4th in the west, two days
    // apart; at 13:00 UTC the west has reached the 5th, and the difference is one.
    EXPECT_GE(east.Value - west.Value, 1);
    EXPECT_LE(east.Value - west.Value, 2);
    EXPECT_EQ(DateOf(east), east);
}
