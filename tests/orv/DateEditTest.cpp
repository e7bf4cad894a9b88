// TDateEditPlus as the dialog's description sets it up and as a user types into it.
#include "Consiste.h"
#include "Dateeditplus.h"
#include "OrvFixture.h"
#include "UserInput.h"

namespace {

const char kDateEdit[] = R"(  object depDtPedIni: TDateEditPlus
    ValidDateColor = clBlue
    NomeSemana.Strings = (
      'Domingo'
      'Segunda'
      'Ter'#231'a'
      'Quarta'
      'Quinta'
      'Sexta'
      'S'#225'bado')
    SaveTime = False
    Font.Color = clWindowText
    ParentFont = False
  end
)";

using DateEditTest = OrvTest;

TEST_F(DateEditTest, AnUntouchedFieldIsEmptyAndHasNoDate)
{
    auto* field = ReadForm(kDateEdit)->Get<TDateEditPlus>("depDtPedIni");
    EXPECT_EQ(field->EditText(), "__/__/____");
    EXPECT_TRUE(EmptyString(field->Text())) << "'" << field->Text() << "'";
    EXPECT_FALSE(field->IsDateValid());
    EXPECT_EQ(field->GetDate(), TDateTime(0));
    EXPECT_EQ(field->WeekdayName(), "");
    EXPECT_EQ(field->TextColor(), clWindowText);
}

TEST_F(DateEditTest, OnlyRealCalendarDatesAreValid)
{
    struct Case {
        const char* typed;
        bool valid;
        const char* weekday;
    };
    const Case cases[] = {
        {"15032024", true, "Sexta"},
        {"29022024", true, "Quinta"}, // a leap year
        {"01011900", true, "Segunda"},
        {"29022023", false, ""},
        {"29021900", false, ""},
        {"31042024", false, ""},
        {"00012024", false, ""},
        {"15132024", false, ""},
        {"15030000", false, ""},
        {"150324", true, "Sexta"}, // a two-digit year: 2024
        {"15032", false, ""},      // one digit of the year is not enough
        {"1", false, ""},
    };
    TTestForm* form = ReadForm(kDateEdit);
    auto* field = form->Get<TDateEditPlus>("depDtPedIni");
    for (const Case& c : cases) {
        User::Clear(field);
        User::Type(field, c.typed);
        EXPECT_FALSE(EmptyString(field->Text())) << c.typed << ": one typed digit is content";
        EXPECT_EQ(field->IsDateValid(), c.valid) << field->EditText();
        EXPECT_EQ(field->WeekdayName(), c.weekday) << field->EditText();
        EXPECT_EQ(field->TextColor(), c.valid ? clBlue : clWindowText) << field->EditText();
        if (!c.valid) {
            EXPECT_EQ(field->GetDate(), TDateTime(0)) << field->EditText();
        }
    }
    User::Clear(field);
    User::Type(field, "29022024");
    EXPECT_EQ(field->EditText(), "29/02/2024");
    EXPECT_EQ(field->GetDate(), EncodeDate(2024, 2, 29)); // no time part: equal dates compare equal
}

} // namespace
