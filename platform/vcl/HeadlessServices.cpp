/*
 * Stands in for the user: dialogs, prompts and menus are answered from a queue of scripted
 * answers, and what was shown is kept as a list of interactions. A service builds an interaction
 * with Begin, passes it to Record and only then calls Take, so the record holds it even when no
 * answer fits. Reports and help pages take no answer. A script that doesn't fit ends in Fail,
 * which stores the text for TakeFailure and throws.
 */
#include "HeadlessServices.h"

#include "Forms.h"

#include <utility>

namespace {
const char* answerName(TAnswer::Kind k)
{
    switch (k) {
    case TAnswer::Ok: return "ok";
    case TAnswer::Choose: return "choose";
    case TAnswer::Pick: return "pick";
    case TAnswer::Text: return "text";
    case TAnswer::Save: return "save";
    case TAnswer::Menu: return "menu";
    }
    return "?";
}
} // namespace

std::vector<AnsiString> THeadlessRecorder::Messages() const
{
    std::vector<AnsiString> m;
    for (const TInteraction& i : interactions_)
        if (i.Kind == "message")
            m.push_back(i.Text);
    return m;
}

// Focus is read when the interaction is built, and stays empty while there is no screen or no
// active form.
TInteraction THeadlessRecorder::Begin(const char* kind, const AnsiString& text) const
{
    TInteraction i;
    i.Kind = kind;
    i.Text = text;
    if (Screen && Screen->ActiveForm())
        i.Focus = ControlName(Screen->ActiveForm()->ActiveControl());
    return i;
}

void THeadlessRecorder::Record(const TInteraction& i)
{
    // Stored before the callback runs, and the callback gets the caller's object rather than the
    // stored element, so a callback that clears the record leaves its own argument intact.
    interactions_.push_back(i);
    if (OnInteraction)
        OnInteraction(i);
}

void THeadlessRecorder::Fail(const std::string& what)
{
    // The first failure is kept until TakeFailure empties it; later ones are still thrown with
    // their own text.
    if (!failure_)
        failure_ = what;
    throw EBackendFailure(what);
}

namespace {
// The interaction as a script's author reads it: "a mensagem 'Filial não cadastrada.'".
AnsiString described(const TInteraction& i)
{
    static const std::pair<const char*, const char*> kNames[] = {
        {"message", "a mensagem"}, {"search", "a lista de pesquisa"},      {"picker", "a sele\xE7\xE3o de clientes"},
        {"prompt", "a pergunta"},  {"savefile", "o di\xE1logo de salvar"}, {"menu", "o menu"}};
    AnsiString name = i.Kind;
    for (const auto& [kind, words] : kNames)
        if (i.Kind == kind)
            name = words;
    return name + " '" + i.Text + "'";
}
} // namespace

TAnswer THeadlessRecorder::Take(TAnswer::Kind expected, const TInteraction& i)
{
    if (answers_.empty())
        Fail(AnsiToUtf8("nenhuma resposta na fila para " + described(i) + ": ponha 'answer " + answerName(expected) +
                        "' antes da linha que a abre"));
    // Copied because pop_front destroys the element. The pop comes after the kind check, so an
    // answer of the wrong kind stays at the head of the queue.
    TAnswer a = answers_.front();
    if (a.AnswerKind != expected)
        Fail(AnsiToUtf8("a pr\xF3xima resposta \xE9 '" + AnsiString(answerName(a.AnswerKind)) + "', mas " +
                        described(i) + " pede '" + answerName(expected) + "'"));
    answers_.pop_front();
    return a;
}

void THeadlessPrompts::ShowMessage(TMessageKind, const AnsiString& text)
{
    TInteraction i = recorder_.Begin("message", text);
    recorder_.Record(i);
    recorder_.Take(TAnswer::Ok, i);
}

std::optional<size_t> THeadlessListDialogs::ChooseRow(const TSearchRequest& request)
{
    TInteraction i = recorder_.Begin("search", request.Title);
    // Fetched to the end first, so that the recorded row count and the range check below cover the
    // whole list.
    request.Rows->FetchAll();
    i.Rows = request.Rows->FetchedRows();
    recorder_.Record(i);
    TAnswer a = recorder_.Take(TAnswer::Choose, i);
    if (a.Cancel)
        return std::nullopt;
    // Row is unsigned and counted from 1: with three rows, 3 returns index 2, while 0 and 4 fail.
    // An empty list fails for every row.
    if (a.Row < 1 || a.Row > i.Rows)
        recorder_.Fail("answer choose " + std::to_string(a.Row) + ": a lista tem " + std::to_string(i.Rows) +
                       " linhas");
    return a.Row - 1;
}

std::optional<std::vector<size_t>> THeadlessListDialogs::PickRows(const TPickerRequest& request)
{
    TInteraction i = recorder_.Begin("picker", request.Title);
    request.Rows->FetchAll();
    i.Rows = request.Rows->FetchedRows();
    i.List = request.ListText;
    recorder_.Record(i);
    TAnswer a = recorder_.Take(TAnswer::Pick, i);
    if (a.Cancel)
        return std::nullopt;
    std::vector<size_t> rows;
    // The result follows the order of the answer's keys, not that of the list.
    for (const AnsiString& key : a.Keys) {
        bool found = false;
        // The exact pass covers the whole list before the numeric one starts: for key "3" and rows
        // "03", "3" it takes index 1. The empty check matters because NumericKey gives "" for
        // every code that isn't all digits, so "AB" would otherwise match "XY".
        for (const bool exact : {true, false}) // the code as written first, then "3" for "000003"
            for (size_t r = 0; r < i.Rows && !found; ++r)
                if (const AnsiString row = request.Rows->Key(r);
                    exact ? row == key : !NumericKey(key).empty() && NumericKey(row) == NumericKey(key)) {
                    rows.push_back(r);
                    found = true;
                }
        // The literal below is split after \xF3 because the d of "digo" would be read as another
        // hex digit.
        if (!found)
            recorder_.Fail(AnsiToUtf8("answer pick: nenhuma linha com o c\xF3"
                                      "digo '" +
                                      key + "'"));
    }
    return rows;
}

std::optional<AnsiString> THeadlessPrompts::PromptText(const AnsiString& caption, const AnsiString& prompt,
                                                       const AnsiString&)
{
    TInteraction i = recorder_.Begin("prompt", caption + ": " + prompt);
    recorder_.Record(i);
    TAnswer a = recorder_.Take(TAnswer::Text, i);
    if (a.Cancel)
        return std::nullopt;
    // An empty text is still an answer; only Cancel gives nothing.
    return a.Value;
}

std::optional<AnsiString> THeadlessFileDialogs::SaveFileName(const TSaveRequest& request)
{
    TInteraction i = recorder_.Begin("savefile", request.Title);
    recorder_.Record(i);
    TAnswer a = recorder_.Take(TAnswer::Save, i);
    if (a.Cancel)
        return std::nullopt;
    return a.Value;
}

int THeadlessPrompts::PopupMenu(const std::vector<AnsiString>& items, const TControl*)
{
    // Only looks at the queue, so a menu with no answer of its own leaves the next dialog's answer
    // in place.
    const TAnswer* next = recorder_.NextAnswer();
    if (!next || next->AnswerKind != TAnswer::Menu)
        return items.empty() ? -1 : 0;
    // The pointer refers into the queue, so its value is copied here, before Record's callback or
    // Take can change the queue.
    TInteraction i = recorder_.Begin("menu", next->Cancel ? AnsiString() : next->Value);
    for (const AnsiString& item : items)
        i.List += (i.List.empty() ? "" : "\n") + item;
    recorder_.Record(i);
    TAnswer a = recorder_.Take(TAnswer::Menu, i);
    if (a.Cancel)
        return -1;
    for (size_t k = 0; k < items.size(); ++k)
        if (SameText(items[k], a.Value))
            return static_cast<int>(k);
    AnsiString offered;
    for (const AnsiString& item : items)
        offered += (offered.empty() ? "'" : ", '") + item + "'";
    // Fail never returns, so no index is needed after it.
    recorder_.Fail(AnsiToUtf8("o menu n\xE3o tem o item '" + a.Value + "'; tem " + offered));
}

void THeadlessRecorder::RecordReport(const char* action, const TReportDocument& d, const std::string& path)
{
    TInteraction i = Begin("report", d.Title);
    i.Action = action;
    i.Report = d.Title;
    i.Params = d.Params;
    i.Rows = d.DataRows;
    i.Path = path;
    Record(i);
}

bool THeadlessReportViewer::PreviewReport(TReportJob& job, const TReportSaver& save)
{
    job.RunToEnd();
    recorder_.RecordReport("preview", job.Document());
    // The counter is zeroed before the first save, so a save that throws or opens another preview
    // doesn't repeat the rest. Two queued saves call save twice; without a save function they are
    // dropped.
    for (size_t saves = std::exchange(previewSaves_, 0); saves > 0 && save; --saves)
        save(job.Document());
    return true;
}

bool THeadlessReportViewer::PrintReport(TReportJob& job)
{
    job.RunToEnd();
    recorder_.RecordReport("print", job.Document());
    return true;
}

bool THeadlessReportViewer::RunReport(TReportJob& job)
{
    // Run without being shown, so nothing is recorded.
    job.RunToEnd();
    return true;
}

void THeadlessReportViewer::ReportSaved(const TReportDocument& d, const std::string& path)
{
    recorder_.RecordReport("save", d, path);
}

bool THeadlessReportViewer::EditReport(TReportEditRequest& request)
{
    if (request.Preview)
        recorder_.RecordReport("edit", *request.Preview);
    return false;
}

void THeadlessHelpViewer::ShowHelp(const THelpRequest& request)
{
    TInteraction i = recorder_.Begin("help", request.HelpFile);
    i.Context = request.Context;
    i.Path = request.Page;
    recorder_.Record(i);
}
