/*
 * Keeps a date as the text of a masked field and reads it back. Calendar picks, presets, ISO input
 * and completed years go in through typeDate, which empties the field and sends the date's
 * characters through the mask one by one. In the other direction parse decodes the edit text, and
 * validity, date value, weekday and colour all rest on its answer. KeyPress keeps its own record
 * of raw keys beside the mask to recognise an ISO date.
 */
#include "Dateeditplus.h"

#include "ClassBuilder.h"
#include "Forms.h"
#include "Prompts.h"

#include <cctype>

int ExpandTwoDigitYear(int twoDigits, int currentYear)
{
    // With currentYear 2026, 76 gives 2076 (exactly 50 ahead) and 77 gives 1977.
    const int recent = 2000 + twoDigits;
    return recent - currentYear <= 50 ? recent : 1900 + twoDigits;
}

namespace {
TDateTime addDays(TDateTime date, int days) { return TDateTime(date.Value + days); }

TDateRange monthOf(int year, int month)
{
    const TDateTime first = EncodeDate(year, month, 1);
    // The last day is the one before the next month's first, so month lengths and leap years need
    // no table. December has to step into the next year.
    const TDateTime next = month == 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month + 1, 1);
    return {first, addDays(next, -1)};
}

// isdigit is undefined for negative values, which a plain char can hold for accented letters;
// hence the cast.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// "2026-11-30": the date, or false.
bool parseIsoDate(const AnsiString& text, int& year, int& month, int& day)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!isDigit(text[i]))
            return false;
    year = std::stoi(text.substr(0, 4));
    month = std::stoi(text.substr(5, 2));
    day = std::stoi(text.substr(8, 2));
    return IsValidDate(year, month, day);
}
} // namespace

TDateRange PresetRange(TDatePreset preset, TDateTime today)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(today, year, month, day);
    switch (preset) {
    case TDatePreset::Hoje: return {today, today};
    case TDatePreset::Ontem: return {addDays(today, -1), addDays(today, -1)};
    case TDatePreset::EstaSemana: {
        // DayOfWeek is 1 for Sunday, so a Wednesday (4) goes back 3 days and a Sunday stays where
        // it is.
        const TDateTime sunday = addDays(today, 1 - DayOfWeek(today));
        return {sunday, addDays(sunday, 6)};
    }
    case TDatePreset::EsteMes: return monthOf(year, month);
    case TDatePreset::MesPassado: return month == 1 ? monthOf(year - 1, 12) : monthOf(year, month - 1);
    // Only 29 days back, because today is itself the thirtieth.
    case TDatePreset::Ultimos30Dias: return {addDays(today, -29), today};
    case TDatePreset::EsteAno: return {EncodeDate(year, 1, 1), EncodeDate(year, 12, 31)};
    case TDatePreset::AnoPassado: return {EncodeDate(year - 1, 1, 1), EncodeDate(year - 1, 12, 31)};
    }
    return {today, today};
}

const std::vector<AnsiString>& DatePresetCaptions()
{
    static const std::vector<AnsiString> captions = {"Hoje",        "Ontem",          "Esta semana",
                                                     "Este m\xEAs", "M\xEAs passado", "\xDAltimos 30 dias",
                                                     "Este ano",    "Ano passado"};
    return captions;
}

TDateEditPlus::TDateEditPlus(TComponent* owner) : TMaskEdit(owner)
{
    SetEditMask("!99/99/9999;1;_");
    // A hex escape takes in every hex digit that follows it, so the literals are split before an
    // 'a' or 'b' that belongs to the name.
    nomeSemana_.Lines = {"Domingo",
                         "Segunda",
                         "Ter\xE7"
                         "a",
                         "Quarta",
                         "Quinta",
                         "Sexta",
                         "S\xE1"
                         "bado"};
    buttonBitmap_.OnChange = [this] { Changed(TChange::Glyph); };
}

void TDateEditPlus::typeDate(TDateTime date)
{
    // The inherited KeyPress is called directly, so these characters are not recorded and cannot
    // set off the ISO check again.
    ClearByUser();
    for (char ch : DateToStr(date))
        TMaskEdit::KeyPress(ch);
    typed_.clear();
}

void TDateEditPlus::SetDateFromCalendar(TDateTime date) { typeDate(date); }

void TDateEditPlus::KeyPress(char ch)
{
    const AnsiString& shown = EditText();
    const bool replacing = SelLength() > 0 && SelLength() >= shown.size();
    bool anyDigit = false;
    for (char c : shown)
        anyDigit = anyDigit || isDigit(c);
    // The record is only good while the field is just as the last key left it. A selection of the
    // whole text, a field without digits, a changed text or a moved caret starts it over.
    if (replacing || !anyDigit || shown != typedLeft_ || CursorPosition() != typedCaret_)
        typed_.clear();
    if (typed_.size() >= 16) // longer than any date with blanks around it
        typed_.erase(0, 1);
    typed_ += ch;
    TMaskEdit::KeyPress(ch);
    typedLeft_ = EditText();
    typedCaret_ = CursorPosition();
    int year = 0, month = 0, day = 0;
    // The keys of 2026-11-30 each go to the mask as they come; at the tenth the record parses and
    // the field is retyped as 30/11/2026.
    if (parseIsoDate(Trim(typed_), year, month, day))
        typeDate(EncodeDate(year, month, day));
}

void TDateEditPlus::LosingFocus()
{
    const AnsiString& t = EditText();
    // Only a valid date with a blank ninth place is retyped: 05/03/26__ becomes 05/03/2026, while
    // full or invalid text stays as it was.
    if (t.size() == 10 && t[8] == '_' && IsDateValid())
        typeDate(GetDate());
}

bool TDateEditPlus::KeyDown(TKey key, TShiftState shift)
{
    if (IsDropDownKey(key, shift)) {
        Changed(TChange::DropDown);
        return true;
    }
    return TMaskEdit::KeyDown(key, shift);
}

bool TDateEditPlus::ContextPopup()
{
    if (ReadOnly() || !Application)
        return false;
    const int chosen = Application->Prompts().PopupMenu(DatePresetCaptions(), this);
    // The menu index is cast straight to the preset, so captions and enumerators must keep the
    // same order. An index outside the captions applies nothing.
    if (chosen >= 0 && chosen < static_cast<int>(DatePresetCaptions().size()))
        ApplyPreset(static_cast<TDatePreset>(chosen), Date());
    return true;
}

void TDateEditPlus::ApplyPreset(TDatePreset preset, TDateTime today)
{
    const TDateRange range = PresetRange(preset, today);
    std::vector<TDateEditPlus*> fields;
    if (parent_)
        for (TWinControl* sibling : parent_->TabList())
            if (auto* field = dynamic_cast<TDateEditPlus*>(sibling))
                fields.push_back(field);
    // Any count but two, three included, fills this field alone. Without a parent the list is
    // empty and the same happens.
    if (fields.size() != 2) {
        typeDate(range.From);
        return;
    }
    fields[0]->typeDate(range.From);
    fields[1]->typeDate(range.To);
}

void TDateEditPlus::SetValidDateColor(TColor c)
{
    validDateColor_ = c;
    Changed(TChange::Color);
}

bool TDateEditPlus::parse(int& year, int& month, int& day) const
{
    const AnsiString& t = EditText();
    // Day, month and year stand at fixed places 0, 3 and 6; the size check makes the indexing
    // below valid.
    if (t.size() != 10 || t[2] != '/' || t[5] != '/')
        return false;
    auto number = [&](size_t from, size_t count, int& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (!isDigit(t[i]))
                return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    if (!number(0, 2, day) || !number(3, 2, month))
        return false;
    // Two blanks at the end mean a two-digit year in places 6 and 7. A single blank falls to the
    // four-digit read, which fails on the '_'.
    if (t[8] == '_' && t[9] == '_') {
        int current = 0, unusedMonth = 0, unusedDay = 0;
        DecodeDate(Date(), current, unusedMonth, unusedDay);
        if (!number(6, 2, year))
            return false;
        year = ExpandTwoDigitYear(year, current);
    } else if (!number(6, 4, year)) {
        return false;
    }
    return IsValidDate(year, month, day);
}

bool TDateEditPlus::IsDateValid() const
{
    int year = 0, month = 0, day = 0;
    return parse(year, month, day);
}

TDateTime TDateEditPlus::GetDate() const
{
    int year = 0, month = 0, day = 0;
    return parse(year, month, day) ? EncodeDate(year, month, day) : TDateTime(0);
}

AnsiString TDateEditPlus::WeekdayName() const
{
    if (!IsDateValid())
        return "";
    // DayOfWeek counts from 1 and the list from 0. A list replaced by one with fewer than seven
    // names gives "" for the days it lacks.
    const int weekday = DayOfWeek(GetDate());
    return weekday <= nomeSemana_.Count() ? nomeSemana_[weekday - 1] : AnsiString();
}

TColor TDateEditPlus::TextColor() const { return IsDateValid() ? validDateColor_ : EffectiveFont().Color(); }

BEGIN_CLASS(TDateEditPlus)
    .Property("ValidDateColor", &TDateEditPlus::SetValidDateColor)
    .Object("ButtonBitmap", &TDateEditPlus::ButtonBitmap)
    .Strings("NomeSemana", &TDateEditPlus::NomeSemana)
    .Property("SaveTime", &TDateEditPlus::SetSaveTime);
END_CLASS
