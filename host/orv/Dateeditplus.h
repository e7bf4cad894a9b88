#pragma once
// The date field: a masked edit for dd/mm/yyyy with a calendar button and a menu of usual periods.
#include "DateEditExtras.h"
#include "DateTime.h"
#include "StdCtrls.h"

#include <vector>

// A two-digit year as people mean it: 20YY when that is no more than 50 years after the current
// year, else 19YY.
int ExpandTwoDigitYear(int twoDigits, int currentYear);

// The usual periods of a report, offered on each date field's context menu.
enum class TDatePreset { Hoje, Ontem, EstaSemana, EsteMes, MesPassado, Ultimos30Dias, EsteAno, AnoPassado };
struct TDateRange {
    TDateTime From, To;
};
// The period's first and last day around today; a week runs Sunday to Saturday.
TDateRange PresetRange(TDatePreset preset, TDateTime today);
// The menu's captions, in TDatePreset's order.
const std::vector<AnsiString>& DatePresetCaptions();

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

    // True when the text is a real calendar date as dd/mm/yyyy, every digit typed, or as dd/mm/yy
    // with the year's last two places blank (ExpandTwoDigitYear reads the year).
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
    // Typing as the mask takes it; a date typed or pasted whole as yyyy-mm-dd becomes dd/mm/yyyy.
    void KeyPress(char ch) override;
    // Leaving the field shows a two-digit year in full.
    void LosingFocus() override;
    // The presets menu: the chosen period fills this field and its partner (ApplyPreset).
    bool ContextPopup() override;
    // Fills the period into the date fields of this field's parent, as typing would: with two
    // of them, the first in tab order takes the first day and the other the last; a field alone
    // takes the first day.
    void ApplyPreset(TDatePreset preset, TDateTime today);

private:
    bool parse(int& year, int& month, int& day) const;
    void typeDate(TDateTime date);

    TColor validDateColor_ = clBlue;
    TBitmap buttonBitmap_;
    TStrings nomeSemana_;
    bool saveTime_ = false;
    // What was typed since the field was last emptied or replaced, with the edit text and caret
    // it left: an ISO date shows only in the keys, since the mask drops the dashes.
    AnsiString typed_;
    AnsiString typedLeft_;
    size_t typedCaret_ = 0;
};
