#include "ExtCtrls.h"
#include "VclFixture.h"

#include <functional>

namespace {

class TwoRows : public TRowSource {
public:
    std::vector<AnsiString> ColumnTitles() const override
    {
        return {"C\xF3"
                "digo"};
    }
    bool FetchMore(size_t) override { return !std::exchange(fetched_, true); }
    size_t FetchedRows() const override { return fetched_ ? 2 : 0; }
    bool AllFetched() const override { return fetched_; }
    AnsiString Cell(size_t row, size_t) override { return Key(row); }
    AnsiString Key(size_t row) override { return row == 0 ? "000001" : "000002"; }

private:
    bool fetched_ = false;
};

using ServicesTest = VclTest;

// Every headless service shares the one queue: an interaction without a fitting answer fails the
// event even when the handler swallows everything, and what was asked stays recorded.
TEST_F(ServicesTest, AHeadlessInteractionWithoutItsAnswerFailsTheEventWhateverTheHandlerCatches)
{
    TwoRows rows;
    const struct {
        const char* kind;
        std::function<void()> ask;
        std::optional<TAnswer> queued; // a wrong answer in front, or none at all
    } cases[] = {
        {"message", [] { Application->Prompts().ShowMessage(TMessageKind::Error, "Erro"); }, std::nullopt},
        {"prompt", [] { Application->Prompts().PromptText("Novo", "T\xEDtulo:", ""); }, TAnswer::MakeOk()},
        {"menu",
         [] {
             Application->Prompts().PopupMenu({"Hoje", "Ontem"}, nullptr);
         },
         TAnswer::MakeMenu("Amanh\xE3")},
        {"search",
         [&] {
             Application->ListDialogs().ChooseRow({"Filial", &rows});
         },
         TAnswer::MakeChoose(3)},
        {"picker",
         [&] {
             Application->ListDialogs().PickRows({"Cliente", &rows, {}, ""});
         },
         TAnswer::MakePick({"000009"})},
        {"savefile",
         [] {
             Application->FileDialogs().SaveFileName({"Salvar", "", {}});
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        backend.ClearInteractions();
        backend.ClearAnswers();
        if (c.queued)
            backend.Queue(*c.queued);
        EXPECT_THROW(Application->Dispatch([&] {
            try {
                c.ask();
            } catch (...) {
            }
        }),
                     EBackendFailure);
        ASSERT_EQ(backend.Interactions().size(), 1u);
        EXPECT_EQ(backend.Interactions()[0].Kind, c.kind);
        EXPECT_EQ(backend.TakeFailure(), std::nullopt); // taken by the dispatch, once
    }
}

// Help needs no answer; the popup menu without a menu answer takes the first item unrecorded.
TEST_F(ServicesTest, HelpIsRecordedAndAMenuWithoutItsAnswerTakesTheFirstItem)
{
    Application->HelpViewer().ShowHelp({"PED.HLP", 3400, "/ajuda/ped/3400.html"});
    ASSERT_EQ(backend.Interactions().size(), 1u);
    EXPECT_EQ(backend.Interactions()[0].Kind, "help");
    EXPECT_EQ(backend.Interactions()[0].Context, 3400);
    EXPECT_EQ(Application->Prompts().PopupMenu({"Hoje", "Ontem"}, nullptr), 0);
    EXPECT_EQ(backend.Interactions().size(), 1u);
}

// Whoever makes the scope chooses the services: its own replace the backend's, and one it left out
// is named when asked for instead of being reached through a null.
TEST(ServiceScope, TheScopesServicesReplaceTheBackendsAndAMissingOneIsNamed)
{
    THeadlessBackend backend;
    THeadlessRecorder own;
    THeadlessPrompts prompts(own);
    TApplicationScope scope(backend, {nullptr, nullptr, &prompts, nullptr, nullptr, &own});
    own.Queue(TAnswer::MakeOk());
    Application->Dispatch([] { throw EDatabaseError("A tabela CLIENTE falta."); });
    EXPECT_EQ(own.Messages(), (std::vector<AnsiString>{"A tabela CLIENTE falta."}));
    EXPECT_TRUE(backend.Interactions().empty());
    for (const auto& [ask, named] : std::vector<std::pair<std::function<void()>, std::string>>{
             {[] { Application->ListDialogs(); }, "list dialogs"},
             {[] { Application->FileDialogs(); }, "file dialogs"},
             {[] { Application->HelpViewer(); }, "help viewer"},
             {[] { Application->ReportViewer(); }, "report viewer"}}) {
        try {
            ask();
            ADD_FAILURE() << named << " was there";
        } catch (const EInvalidOperation& e) {
            EXPECT_NE(e.Message().find(named), AnsiString::npos) << e.Message();
        }
    }
}

} // namespace
