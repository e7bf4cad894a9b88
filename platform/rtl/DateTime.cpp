/*
 * Converts between calendar dates, times of day and TDateTime day numbers, and between dates and
 * dd/mm/yyyy text. Reading a date or weekday out of a value goes through dayOf, which refuses
 * values outside the supported range; encoding and parsing share IsValidDate. Values are always
 * split by rounding down, so the fraction counts forward from midnight even for days before
 * 30/12/1899.
 */
#include "DateTime.h"

#include "Exceptions.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
using namespace std::chrono;

constexpr sys_days kEpoch = sys_days(year{1899} / December / 30);
constexpr double kFirstDay = -693593; // 01/01/0001
constexpr double kLastDay = 2958465;  // 31/12/9999

// The day of a value, checked first: a value from outside (a database, a file) may be anything.
sys_days dayOf(TDateTime dt)
{
    // Floor, not truncation: -1.25 belongs to day -2 (28/12/1899) at 18:00, while truncating would
    // give day -1.
    const double day = std::floor(dt.Value);
    // Written as a negated range so that NaN, which fails every comparison, is refused too; the
    // cast to long below needs a value in range.
    if (!(day >= kFirstDay && day <= kLastDay)) {
        char value[32];
        std::snprintf(value, sizeof value, "%.17g", dt.Value);
        throw EConvertError(Format("Date value %s is outside 01/01/0001 to 31/12/9999", {value}));
    }
    return kEpoch + days{static_cast<long>(day)};
}
} // namespace

bool IsLeapYear(int y) { return std::chrono::year{y}.is_leap(); }

bool IsValidDate(int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
}

TDateTime EncodeDate(int y, int m, int d)
{
    if (!IsValidDate(y, m, d))
        throw EConvertError(Format("Invalid date %d/%d/%d", {IntToStr(d), IntToStr(m), IntToStr(y)}));
    sys_days days{year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}};
    return TDateTime(static_cast<double>((days - kEpoch).count()));
}

TDateTime EncodeTime(int h, int mi, int s, int ms)
{
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw EConvertError("Invalid time");
    // 12:30 is 45000000 of the day's 86400000 milliseconds, about 0.5208.
    return TDateTime((((h * 60.0 + mi) * 60.0 + s) * 1000.0 + ms) / 86400000.0);
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d)
{
    year_month_day ymd{dayOf(dt)};
    y = static_cast<int>(ymd.year());
    m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    d = static_cast<int>(static_cast<unsigned>(ymd.day()));
}

void DecodeTime(TDateTime dt, int& h, int& mi, int& s, int& ms)
{
    double frac = dt.Value - std::floor(dt.Value);
    long long total = std::llround(frac * 86400000.0);
    // A fraction less than half a millisecond short of midnight rounds up to a whole day. It is
    // held at 23:59:59.999, because DecodeDate still gives the earlier day for the same value.
    if (total >= 86400000)
        total = 86399999;
    ms = static_cast<int>(total % 1000);
    total /= 1000;
    s = static_cast<int>(total % 60);
    total /= 60;
    mi = static_cast<int>(total % 60);
    h = static_cast<int>(total / 60);
}

int DayOfWeek(TDateTime dt)
{
    weekday wd{dayOf(dt)};
    // c_encoding counts from Sunday as 0: 30/12/1899, a Saturday, gives 6 + 1 = 7.
    return static_cast<int>(wd.c_encoding()) + 1;
}

TDateTime DateOf(TDateTime dt) { return TDateTime(std::floor(dt.Value)); }

AnsiString DateToStr(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
    return buf;
}

bool TryStrToDate(std::string_view text, TDateTime& result)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    bool blankAfterDigits = false; // "1 2" is two numbers, not 12
    for (char c : text) {
        if (c == '/') {
            if (++k > 2)
                return false;
            blankAfterDigits = false;
        } else if (c >= '0' && c <= '9') {
            // The limit of four digits per part also keeps the sum below from overflowing.
            if (blankAfterDigits || ++digits[k] > 4)
                return false;
            parts[k] = parts[k] * 10 + (c - '0');
        } else if (static_cast<unsigned char>(c) <= 32) {
            // Blanks before the first digit of a part do not count, so " 5 / 3 / 2024" passes.
            blankAfterDigits = digits[k] > 0;
        } else {
            return false;
        }
    }
    // Exactly two slashes, and a year of four digits: "1/2/24" is refused, not given a century.
    if (k != 2 || digits[0] == 0 || digits[1] == 0 || digits[2] != 4)
        return false;
    if (!IsValidDate(parts[2], parts[1], parts[0]))
        return false;
    result = EncodeDate(parts[2], parts[1], parts[0]);
    return true;
}

TDateTime StrToDate(std::string_view text)
{
    TDateTime r;
    if (!TryStrToDate(text, r))
        throw EConvertError("'" + AnsiString(text) + "' is not a valid date");
    return r;
}

TDateTime Date()
{
    // The local calendar day: the UTC day is yesterday or tomorrow for hours around midnight.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        throw EConvertError("Date: the system clock gives no local date");
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}
