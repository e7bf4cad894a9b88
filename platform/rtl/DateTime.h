#pragma once
#include "AnsiString.h"

// Day number since 30/12/1899 with the time of day as the fraction.
struct TDateTime {
    double Value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double v) : Value(v) {}
    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.Value == b.Value; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.Value <=> b.Value; }
};

bool IsLeapYear(int year);
bool IsValidDate(int year, int month, int day);
// Throws EConvertError for a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// Throws EConvertError for a value outside 01/01/0001 to 31/12/9999 (or no number at all).
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
TDateTime DateOf(TDateTime dt);

// dd/mm/yyyy
AnsiString DateToStr(TDateTime dt);
// Accepts d/m/yyyy with any blanks around the parts; false for no real calendar date.
bool TryStrToDate(std::string_view text, TDateTime& result);
TDateTime StrToDate(std::string_view text);
// Today's date from the system clock.
TDateTime Date();
