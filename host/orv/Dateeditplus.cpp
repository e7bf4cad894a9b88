#include "Dateeditplus.h"

#include "ClassBuilder.h"

TDateEditPlus::TDateEditPlus(TComponent* owner) : TMaskEdit(owner)
{
    SetEditMask("!99/99/9999;1;_");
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

void TDateEditPlus::SetDateFromCalendar(TDateTime date)
{
    ClearByUser();
    for (char ch : DateToStr(date))
        KeyPress(ch);
}

bool TDateEditPlus::KeyDown(TKey key, TShiftState shift)
{
    if (IsDropDownKey(key, shift)) {
        Changed(TChange::DropDown);
        return true;
    }
    return TMaskEdit::KeyDown(key, shift);
}

void TDateEditPlus::SetValidDateColor(TColor c)
{
    validDateColor_ = c;
    Changed(TChange::Color);
}

bool TDateEditPlus::parse(int& year, int& month, int& day) const
{
    const AnsiString& t = EditText();
    if (t.size() != 10 || t[2] != '/' || t[5] != '/')
        return false;
    auto number = [&](size_t from, size_t count, int& out) {
        out = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    return number(0, 2, day) && number(3, 2, month) && number(6, 4, year) && IsValidDate(year, month, day);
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
