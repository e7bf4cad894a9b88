/*
 * Follows the dialog from loading the package to closing and reopening it. Loading creates no
 * form; IniProc creates one, or brings the open one to the front, and the created flag tracks
 * whether it exists. Closing frees it, so the next IniProc starts with empty inputs, and a failed
 * creation leaves the way open for another try. The last test pins the captions, sizes and message
 * texts.
 */
#include "Consiste.h"
#include "DialogFixture.h"
#include "DtmDBGeral.h"
#include "Forms.h"

namespace {

using Lifetime = DialogTest;

TEST_F(Lifetime, LoadingTheFrameCreatesNoDialogAndRequiresTheHostPackagesInOrder)
{
    EXPECT_FALSE(Created());
    for (TCustomForm* f : Screen->Forms())
        EXPECT_NE(f->ClassName(), "TfrmRelPedParcAtend");
    const PackageDescriptor& d = PackageInfo(package);
    std::vector<AnsiString> required(d.Requires, d.Requires + d.RequiresCount);
    // The comparison is exact, so a change in the order of the required packages fails as well as
    // a missing one.
    EXPECT_EQ(required, (std::vector<AnsiString>{"_orv", "_rtl", "_qr", "_lib", "_ger", "_frm", "_db", "_vcl"}));
    EXPECT_NE(FindResource("TFRMRELPEDPARCATEND"), nullptr);
}

TEST_F(Lifetime, IniProcOpensOneInstanceWithTheFocusOnTheBranchCode)
{
    Open();
    ASSERT_TRUE(Created());
    TfrmRelPedParcAtend* first = Dialog();
    EXPECT_TRUE(first->Active());
    EXPECT_EQ(Focus(), "medCdFilial");
    // The whole history is compared: one change to the hourglass and one back, with no other
    // cursor set in between.
    EXPECT_EQ(backend.CursorHistory(), (std::vector<int>{crHourGlass, crDefault}));
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Again while open: the same instance to the front, no new creation, inputs kept.
    User::Type(first->depDtPedIni, "01/11/2026");
    Screen->SetCursor(crHourGlass); // a cursor the host had set is not restored
    Open();
    EXPECT_EQ(Dialog(), first);
    EXPECT_EQ(first->depDtPedIni->Text(), "01/11/2026");
    EXPECT_EQ(Screen->Cursor(), crDefault);
    int dialogs = 0;
    for (TCustomForm* f : Screen->Forms())
        dialogs += f->ClassName() == "TfrmRelPedParcAtend";
    // The pointer check alone would miss a second form left on the screen, so the forms are
    // counted by class name.
    EXPECT_EQ(dialogs, 1);
}

TEST_F(Lifetime, CloseFreesTheDialogAndTheNextIniProcStartsAfresh)
{
    Open();
    User::Type(Dialog()->depDtPedIni, "01/11/2026");
    User::Close(Dialog());
    EXPECT_FALSE(Created());
    for (TCustomForm* f : Screen->Forms())
        EXPECT_NE(f->ClassName(), "TfrmRelPedParcAtend");
    Open();
    ASSERT_TRUE(Created());
    EXPECT_TRUE(EmptyString(Dialog()->depDtPedIni->Text()));
    EXPECT_TRUE(Dialog()->ListaCliente().empty());
}

TEST_F(Lifetime, AFailedCreationLeavesTheFlagFalseAndTheNextIniProcTriesAgain)
{
    // With the data module gone the dialog cannot be built. The user gets one message naming the
    // module, and the cursor still has to return to its default.
    delete FindGlobalModule("dtmDBGeral"); // the queries' connections are gone
    AnswerMessages();
    Open();
    EXPECT_FALSE(Created());
    ASSERT_EQ(backend.Messages().size(), 1u);
    EXPECT_NE(backend.Messages()[0].find("dtmDBGeral"), AnsiString::npos) << backend.Messages()[0];
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Once the module is back, the same IniProc succeeds, so the failed attempt left nothing
    // behind that blocks a new one.
    CreateDataModule(Database(DatabaseKind::Firebird));
    Open();
    EXPECT_TRUE(Created());
}

TEST_F(Lifetime, TheTextsAreTheSystemsOwnInCodePage1252)
{
    Open();
    TfrmRelPedParcAtend* d = Dialog();
    EXPECT_EQ(d->Caption(), "Pedido Parcialmente Atendido ");
    // The trailing space belongs to the caption: 28 characters of text and the space make 29.
    EXPECT_EQ(d->Caption().size(), 29u);
    EXPECT_EQ(d->lblCodTela->Caption(), "PED03400");
    EXPECT_EQ(d->lblCodRel->Caption(), "Ped03400");
    EXPECT_EQ(d->FormStyle(), fsMDIChild);
    EXPECT_EQ(d->BorderStyle(), bsSingle);
    EXPECT_EQ(d->ClientWidth(), 316);
    EXPECT_EQ(d->ClientHeight(), 183);
    EXPECT_EQ(d->HelpFile(), "PEDHelp.hlp");
    EXPECT_EQ(d->HelpContext(), 12203400);

    const std::vector<AnsiString> keys = {
        "Arq_Rel_Err", "NovoCaption",  "NovoPrompt", "DataIni_Deve", "DataFin_Deve", "DATA_INV", "DataIni>DataFin",
        "Cliente",     "NaoHaCliente", "Filial_Inf", "Cod_NCad",     "DATA_INI",     "DATA_FIM", "Cliente_deve"};
    const TStrings& table = *d->msgPadrao->Messages();
    ASSERT_EQ(table.Count(), 14);
    // An entry is the key, a bar and the text; only the part before the bar is compared here, so
    // both the keys and their order are fixed.
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(table[i].substr(0, table[i].find('|')), keys[static_cast<size_t>(i)]);
    EXPECT_EQ(Msg("DATA_INV"), " n\xE3o \xE9 uma data v\xE1lida.");
    // Split after c\xF3 because the d of "digo" would otherwise be read as part of the hex escape.
    EXPECT_EQ(Msg("Arq_Rel_Err"), "O arquivo contendo a defini\xE7\xE3o do relat\xF3rio de c\xF3"
                                  "digo '%s' n\xE3o foi "
                                  "encontrado no diret\xF3rio '%s'.");
    EXPECT_EQ(Msg("NovoCaption"), "T\xEDtulo do relat\xF3rio");
    // Two keys each for the start and the end date have to give the same text, so a change to one
    // must be made to its partner too.
    EXPECT_EQ(Msg("DataIni_Deve"), Msg("DATA_INI"));
    EXPECT_EQ(Msg("DataFin_Deve"), Msg("DATA_FIM"));
    EXPECT_EQ(Msg("Cliente"), "Cliente");
    EXPECT_EQ(d->btnFilial->EmptyError(), "N\xE3o h\xE1 filial cadastrada.");
    EXPECT_EQ(d->lblAteVenda->Caption(), "at\xE9");
}

} // namespace
