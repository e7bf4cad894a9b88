// TDateEditPlus as the dialog's description sets it up and as a user types into it.
#include "Consiste.h"
#include "Dateeditplus.h"
#include "OrvFixture.h"
#include "UserInput.h"

namespace {

// The valid colour differs from the font colour, so the tests can read validity from the text
// colour. The weekday names begin with Sunday.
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

// The field shows its mask even when nothing was typed, so comparing its text with an empty string
// would not do; EmptyString has to judge it. With no valid date GetDate gives zero, and
// IsDateValid tells the two apart.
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
    // Only digits are typed and the mask supplies the slashes. 29022024 is valid, but 29021900 is
    // not, because a century year is a leap year only when 400 divides it. Day 0, month 13 and
    // year 0 are refused as well.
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
    // One field serves all cases, so an invalid entry after a valid one also shows that the
    // weekday and colour of the earlier date are taken back.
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

namespace {

// The end field is described before the start field but has the higher TabOrder. Code that paired
// the two by their place in the description would get them the wrong way round.
const char kDateRange[] = R"(  object grbDataPedido: TGroupBox
    Caption = 'Data Pedido'
    object lblDeVenda: TLabel
      Left = 6
      Top = 18
      Width = 35
      Height = 13
      Caption = 'de'
    end
    object depDtPedFin: TDateEditPlus
      Left = 41
      Top = 39
      Width = 100
      Height = 21
      TabOrder = 1
    end
    object depDtPedIni: TDateEditPlus
      Left = 41
      Top = 15
      Width = 100
      Height = 21
      TabOrder = 0
    end
  end
  object edtOutro: TEdit
    TabOrder = 1
  end
)";

// Typing into the field gives no way to pass a current year, so the expected values must follow
// today's date.
int currentYear()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(Date(), year, month, day);
    return year;
}

// Keeps the last two digits with a leading zero: 2077 gives "77" and 2005 gives "05".
AnsiString twoDigits(int n)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n % 100);
    return buf;
}

// The typed year is put into the current century and moved back a hundred years if it lies more
// than fifty ahead. In 2026, 76 becomes 2076, exactly fifty ahead, while 77 would be fifty-one
// ahead and becomes 1977. In 2099, 49 stays 2049 and is not moved on to the next century.
TEST(TwoDigitYear, IsThisCenturyUpToFiftyYearsAheadAndTheLastOneBeyond)
{
    struct Case {
        int typed, current, year;
    };
    const Case cases[] = {
        {26, 2026, 2026}, {76, 2026, 2076}, {77, 2026, 1977}, {0, 2026, 2000},
        {99, 2026, 1999}, {49, 2099, 2049}, {50, 2000, 2050}, {51, 2000, 1951},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandTwoDigitYear(c.typed, c.current), c.year) << c.typed << " in " << c.current;
}

TEST_F(DateEditTest, ATwoDigitYearIsAValidDateAndShowsInFullWhenTheFieldIsLeft)
{
    TTestForm* form = ReadForm(kDateRange);
    auto* start = form->Get<TDateEditPlus>("depDtPedIni");
    const int year = currentYear();
    const struct {
        AnsiString typed;
        // The second case is the first year beyond the window. In 2026 it types 77, from 2026 + 51
        // = 2077, and expects 1977, which is 2026 - 49.
        int year;
    } cases[] = {{"3011" + twoDigits(year), year}, {"0101" + twoDigits(year + 51), year - 49}};
    for (const auto& c : cases) {
        User::Clear(start);
        User::Type(start, c.typed);
        ASSERT_TRUE(start->IsDateValid()) << start->EditText();
        // Day and month are read back from the typed digits: "3011" has 3 in front and 1 in third
        // place, giving 30 November; "0101" has neither, giving 1 January.
        EXPECT_EQ(start->GetDate(), EncodeDate(c.year, c.typed[2] == '1' ? 11 : 1, c.typed[0] == '3' ? 30 : 1));
        // Position 6 is where the year starts in dd/mm/yyyy. The date is already valid here, but
        // the text must not be completed while the user may still be typing two more digits.
        EXPECT_EQ(start->EditText().substr(6), twoDigits(c.year) + "__") << "in full only once left";
        // Tab leaves the field, which completes the year, and moves on to the end field, next by
        // TabOrder.
        User::Key(start, TKey::Tab);
        EXPECT_EQ(start->EditText().substr(6), std::to_string(c.year));
        EXPECT_EQ(form->ActiveControl(), form->Get<TDateEditPlus>("depDtPedFin"));
    }
}

// A text with hyphens that forms a real date is turned round into day, month and year. Otherwise
// the digits fill the mask from the left: "20261130" has no hyphens and reads 20/26/1130, and
// "2026-02-30" ends as 20/26/0230 because that day does not exist.
TEST_F(DateEditTest, AnIsoDateTypedOrPastedBecomesDayMonthYear)
{
    struct Case {
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"2026-11-30", "30/11/2026"},
        {" 2024-02-29 ", "29/02/2024"}, // as pasted, with blanks around
        {"2026-02-30", "20/26/0230"},   // no such day: the mask's own reading stays, and is refused
        {"20261130", "20/26/1130"},     // digits only are day, month and year
    };
    auto* field = ReadForm(kDateEdit)->Get<TDateEditPlus>("depDtPedIni");
    for (const Case& c : cases) {
        User::Clear(field);
        User::Type(field, c.typed);
        EXPECT_EQ(field->EditText(), c.shown) << c.typed;
    }
    // Typed over a date the field held, after entering it by keyboard (all selected).
    field->SelectAll();
    // There is no Clear this time: the field still holds the last case's text, and the selection
    // lets the new text replace it.
    User::Type(field, "2025-01-02");
    EXPECT_EQ(field->EditText(), "02/01/2025");
}

// PresetRange takes today as an argument, so the expected periods are fixed dates and do not
// depend on the day of the run.
TEST(DatePresets, EachPeriodRunsFromItsFirstToItsLastDay)
{
    struct Case {
        TDatePreset preset;
        TDateTime today, from, to;
    };
    const TDateTime saturday = EncodeDate(2026, 12, 19);
    const TDateTime january = EncodeDate(2026, 1, 10);
    const TDateTime leapMarch = EncodeDate(2024, 3, 31);
    // Weeks run from Sunday to Saturday, so the 13th as a Sunday and the 19th as a Saturday give
    // the same end. The thirty days include today: 12 to 31 December are 20 days and 1 to 10
    // January are 10. From 31 March the previous month must still be February, although it has no
    // day 31.
    const Case cases[] = {
        {TDatePreset::Hoje, saturday, saturday, saturday},
        {TDatePreset::Ontem, january, EncodeDate(2026, 1, 9), EncodeDate(2026, 1, 9)},
        {TDatePreset::EstaSemana, saturday, EncodeDate(2026, 12, 13), saturday},
        {TDatePreset::EstaSemana, EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 13), saturday},
        {TDatePreset::EsteMes, saturday, EncodeDate(2026, 12, 1), EncodeDate(2026, 12, 31)},
        {TDatePreset::MesPassado, january, EncodeDate(2025, 12, 1), EncodeDate(2025, 12, 31)},
        {TDatePreset::MesPassado, leapMarch, EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 29)},
        {TDatePreset::Ultimos30Dias, january, EncodeDate(2025, 12, 12), january},
        {TDatePreset::EsteAno, saturday, EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31)},
        {TDatePreset::AnoPassado, january, EncodeDate(2025, 1, 1), EncodeDate(2025, 12, 31)},
    };
    for (const Case& c : cases) {
        const TDateRange range = PresetRange(c.preset, c.today);
        // The preset's number is the index into the captions, so both must keep the same order.
        const AnsiString caption = DatePresetCaptions()[static_cast<size_t>(c.preset)];
        EXPECT_EQ(DateToStr(range.From), DateToStr(c.from)) << caption << " on " << DateToStr(c.today);
        EXPECT_EQ(DateToStr(range.To), DateToStr(c.to)) << caption << " on " << DateToStr(c.today);
    }
}

// The preset is applied to the end field, yet the start field must be filled too, and first. The
// change handlers record the order, and the last entry has to come from the end field.
TEST_F(DateEditTest, APresetFromEitherFieldFillsBothAsTypingWouldInTabOrder)
{
    TTestForm* form = ReadForm(kDateRange);
    auto* start = form->Get<TDateEditPlus>("depDtPedIni");
    auto* end = form->Get<TDateEditPlus>("depDtPedFin");
    std::vector<AnsiString> changes;
    start->OnChange = [&](TObject*) { changes.push_back("ini " + start->EditText()); };
    end->OnChange = [&](TObject*) { changes.push_back("fin " + end->EditText()); };
    end->ApplyPreset(TDatePreset::MesPassado, EncodeDate(2026, 3, 15));
    EXPECT_EQ(start->EditText(), "01/02/2026");
    // The month's end is worked out for the year in question: February 2026 has 28 days.
    EXPECT_EQ(end->EditText(), "28/02/2026");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), "fin 28/02/2026") << "each field changes as the user's own edit";
}

// Opens the menu by right click, Shift+F10 and the Apps key, then tries a cancelled menu, a choice
// that is not offered and a control without the menu.
TEST_F(DateEditTest, TheContextMenuByMouseOrKeyOffersThePeriodsAndTheChoiceFillsBothFields)
{
    TTestForm* form = ReadForm(kDateRange);
    auto* start = form->Get<TDateEditPlus>("depDtPedIni");
    auto* end = form->Get<TDateEditPlus>("depDtPedFin");
    const AnsiString today = DateToStr(Date());
    const TDateRange month = PresetRange(TDatePreset::EsteMes, Date());

    // The choice is queued before the click, because the backend answers the menu while the click
    // is still being handled.
    backend.Queue(TAnswer::MakeMenu("Este m\xEAs"));
    ASSERT_TRUE(User::ContextMenu(end)); // a right click
    EXPECT_EQ(form->ActiveControl(), end) << "the click moved the focus there first";
    EXPECT_EQ(start->EditText(), DateToStr(month.From));
    EXPECT_EQ(end->EditText(), DateToStr(month.To));
    ASSERT_FALSE(backend.Interactions().empty());
    const TInteraction& menu = backend.Interactions().back();
    // The recorded interaction holds the focus at the time of the menu and the items in order, one
    // to a line.
    EXPECT_EQ(menu.Kind, "menu");
    EXPECT_EQ(menu.Focus, "depDtPedFin");
    EXPECT_EQ(menu.List,
              "Hoje\nOntem\nEsta semana\nEste m\xEAs\nM\xEAs passado\n\xDAltimos 30 dias\nEste ano\nAno passado");

    for (TShortCut key : {TShortCut{TKey::F10, ssShift}, TShortCut{TKey::Apps, ssNone}}) {
        // The start field is emptied in each pass, so its date must come from the key under test
        // and not from the pass before. The lower-case answer still finds the item Hoje.
        User::Clear(start);
        backend.Queue(TAnswer::MakeMenu("hoje"));
        EXPECT_TRUE(User::Key(start, key.Key, key.Shift)) << ShortCutToText(key);
        EXPECT_EQ(start->EditText(), today) << ShortCutToText(key);
        EXPECT_EQ(end->EditText(), today) << ShortCutToText(key);
    }
    backend.Queue(TAnswer::MakeCancel(TAnswer::Menu));
    User::ContextMenu(start);
    EXPECT_EQ(start->EditText(), today) << "a closed menu changes nothing";
    // No answer may be left over; one still waiting would mean that an expected menu never opened.
    EXPECT_EQ(backend.PendingAnswers(), 0u);

    // An answer that matches no item makes the backend throw. The failure and the answer queue are
    // then cleared, so neither carries over into the step after it.
    backend.Queue(TAnswer::MakeMenu("Amanh\xE3"));
    EXPECT_THROW(User::ContextMenu(start), EBackendFailure);
    backend.TakeFailure();
    backend.ClearAnswers();
    EXPECT_FALSE(User::ContextMenu(form->Get<TEdit>("edtOutro"))) << "a plain edit has no such menu";
}

} // namespace
