#pragma once
// What a date edit shows beyond its masked text. A backend finds it on a control by dynamic_cast,
// so the platform needs no knowledge of the date edit's own unit.
#include "DateTime.h"
#include "Graphics.h"

class IDateEditExtras {
public:
    virtual ~IDateEditExtras() = default;
    // The weekday of the date in the field ("Segunda"); empty while the field holds no valid date.
    virtual AnsiString WeekdayName() const = 0;
    // The colour of the field's text: the valid-date colour on a valid date, else the font's colour.
    virtual TColor TextColor() const = 0;
    // The picture of the field's calendar button; empty for none. A change of it is announced
    // to the peer as TChange::Glyph.
    virtual TBitmap* ButtonBitmap() = 0;
    // The user picked a date on the calendar: it goes into the field as the user's own edit
    // (OnChange follows), as if typed.
    virtual void SetDateFromCalendar(TDateTime date) = 0;
};
