// The checks and messages of Consiste and the message table of Orv_msg.
#include "Consiste.h"
#include "EditMask.h"
#include "OrvFixture.h"
#include "Orv_msg.h"

namespace {

// Text counts as empty when it holds nothing but white space, underscores and the separators of a
// mask. One other character in any position makes it content, as the last digit of "__/__/___2"
// does.
TEST(EmptyString, BlanksAndUntouchedMaskCharactersAreEmptyOneTypedCharacterIsNot)
{
    struct Case {
        const char* text;
        bool empty;
    };
    const Case cases[] = {
        {"", true},
        {"    ", true},
        {"\t\r\n", true},
        {"  /  /    ", true},
        {"__/__/____", true},
        {"  .   .   -  ", true},
        {"A   ", false},
        {"   1", false},
        {"1_/__/____", false},
        {"__/__/___2", false},
        {";000001;", false},
        {"\xE7", false}, // a 1252 letter is content
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmptyString(c.text), c.empty) << "'" << c.text << "'";
}

TEST(Ajusta, TrimsAndFillsWithZerosOnTheLeft)
{
    struct Case {
        const char* text;
        int width;
        const char* adjusted;
    };
    // " 10 " loses its blanks first and then gains two zeros, giving "0010". "12345" is already
    // wider than 4 and comes back uncut.
    const Case cases[] = {
        {"1", 4, "0001"}, {" 10 ", 4, "0010"}, {"0003", 4, "0003"}, {"ab", 4, "00ab"}, {"12345", 4, "12345"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ajusta(c.text, c.width), c.adjusted) << "'" << c.text << "'";
}

// PictPess only chooses the mask and FormatMaskText applies it, so the two are tested as a pair. A
// type other than F or J leaves the number as it was.
TEST(PictPess, MasksLayOutTheRegistrationNumberOfEachPersonType)
{
    struct Case {
        const char* type;
        const char* number;
        const char* shown;
    };
    const Case cases[] = {
        {"F", "12345678909", "123.456.789-09"},
        {"J", "12345678000195", "12.345.678/0001-95"},
        {"X", "12345678909", "12345678909"},
        {"", "12345678909", "12345678909"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMaskText(PictPess(c.type), c.number), c.shown) << c.type;
    // The 0 after the first semicolon says that the text carries no punctuation of its own, which
    // is why the numbers above are plain digits. The underscore marks places not yet filled.
    EXPECT_EQ(PictPess("F"), "999.999.999-99;0;_");
    EXPECT_EQ(PictPess("J"), "99.999.999/9999-99;0;_");
}

using MensErroTest = OrvTest;

TEST_F(MensErroTest, ShowsTheTextAndThenAbortsWithAbortTrue)
{
    backend.Queue(TAnswer::MakeOk());
    // Set only if MensErro comes back, which tells a normal return from the expected EAbort; the
    // check inside the handler would not run in that case.
    bool returned = false;
    try {
        MensErro("Filial n\xE3o cadastrada.", true);
        returned = true;
    } catch (const EAbort&) {
        EXPECT_EQ(backend.Messages(), std::vector<AnsiString>{"Filial n\xE3o cadastrada."});
    }
    EXPECT_FALSE(returned);

    // The message box takes its answer from the queue, so one is queued before each call.
    backend.Queue(TAnswer::MakeOk());
    EXPECT_NO_THROW(MensErro("only shown", false));
    EXPECT_EQ(backend.Messages().back(), "only shown");
}

using MessagesTest = OrvTest;

// The keys are chosen to collide: Cliente is the start of Cliente_deve and stands after it. Only
// the first bar divides key from text, so 'Composta|a|b' gives "a|b".
TEST_F(MessagesTest, LooksUpTheWholeKeyAndGivesTheTextAsStored)
{
    TTestForm* form = ReadForm(R"(  object msgPadrao: TMessages
    Messages.Strings = (
      'Cliente_deve|Informe ao menos um cliente.'
      'NaoHaCliente|N'#227'o h'#225' cliente cadastrado.'
      'Cliente|Cliente'
      'DATA_INV| n'#227'o '#233' uma data v'#225'lida.'
      'DataIni_Deve|Informe a data inicial.'
      'Composta|a|b')
  end
)");
    auto* msg = form->Get<TMessages>("msgPadrao");
    EXPECT_EQ(msg->Msg("Cliente"), "Cliente");
    EXPECT_EQ(msg->Msg("Cliente_deve"), "Informe ao menos um cliente.");
    EXPECT_EQ(msg->Msg("NaoHaCliente"), "N\xE3o h\xE1 cliente cadastrado.");
    EXPECT_EQ(msg->Msg("DATA_INV"), " n\xE3o \xE9 uma data v\xE1lida."); // its leading blank kept
    EXPECT_EQ(msg->Msg("Composta"), "a|b");

    // Near misses: a key one letter off, one in the wrong case, the beginning of a real key, and
    // an empty one. Each must raise an error that quotes the key instead of returning some text.
    for (const char* missing : {"DATA_INI", "dataini_deve", "Client", ""}) {
        try {
            msg->Msg(missing);
            ADD_FAILURE() << "no error for '" << missing << "'";
        } catch (const EInvalidOperation& e) {
            EXPECT_EQ(e.Message(), "msgPadrao: no message with the key '" + AnsiString(missing) + "'");
        }
    }
}

} // namespace
