#pragma once
// The date field: a masked edit for dd/mm/yyyy with a calendar button.
#include "DateEditExtras.h"
#include "DateTime.h"
#include "StdCtrls.h"

class TDateEditPlus : public TMaskEdit, public IDateEditExtras {
    DECLARE_CLASS(TDateEditPlus, TMaskEdit)
public:
    // Mask "!99/99/9999;1;_": the field starts as "__/__/____".
    explicit TDateEditPlus(TComponent* owner);

    TColor ValidDateColor() const { return validDateColor_; }
    void SetValidDateColor(TColor c);
    TBitmap* ButtonBitmap() override { return &buttonBitmap_; }
    // The weekday names, Sunday first.
    TStrings* NomeSemana() { return &nomeSemana_; }
    // The field never carries a time of day, so the flag changes nothing.
    bool SaveTime() const { return saveTime_; }
    void SetSaveTime(bool v) { saveTime_ = v; }

    // True when the text is a real calendar date as dd/mm/yyyy, every digit typed.
    bool IsDateValid() const;
    // The date with no time part; 0 (30/12/1899) for an empty or invalid field, so that a report
    // run on such a field finds no order instead of failing.
    TDateTime GetDate() const;
    // What a backend shows beside the field: the weekday of a valid date ("" otherwise), and the
    // text colour, ValidDateColor for a valid date and the font's colour otherwise.
    AnsiString WeekdayName() const override;
    TColor TextColor() const override;
    // A date picked on the calendar goes in as the user's own typing.
    void SetDateFromCalendar(TDateTime date) override;
    // F4 or Alt+Down opens the calendar.
    bool KeyDown(TKey key, TShiftState shift) override;

private:
    bool parse(int& year, int& month, int& day) const;

    TColor validDateColor_ = clBlue;
    TBitmap buttonBitmap_;
    TStrings nomeSemana_;
    bool saveTime_ = false;
};
