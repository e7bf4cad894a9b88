#pragma once
// The services without a screen: each records its interactions, in order and with the control
// holding the focus at that moment, in one recorder shared by all, and answers from the
// recorder's one queue of scripted answers.
#include "FileDialogs.h"
#include "HelpViewer.h"
#include "ListDialogs.h"
#include "Prompts.h"
#include "ReportViewer.h"
#include "Services.h"

#include <deque>
#include <functional>
#include <utility>

struct TInteraction {
    AnsiString Kind;   // "message", "search", "picker", "prompt", "savefile", "menu", "report", "help"
    AnsiString Text;   // the message, the list's title, the prompt, the menu item chosen, the help file
    AnsiString Focus;  // the focused control of the active form, "" for none
    size_t Rows = 0;   // rows offered (search, picker) or laid out (report)
    AnsiString List;   // picker: the incoming list; menu: the items offered, one a line
    AnsiString Action; // report: "preview", "print", "save", "edit"
    AnsiString Report; // report: its title
    std::vector<std::pair<AnsiString, AnsiString>> Params;
    std::string Path; // report saved: the file; help: the page (UTF-8, as the file system names it)
    int Context = 0;  // help: the context asked for
};

struct TAnswer {
    enum Kind { Ok, Choose, Pick, Text, Save, Menu };
    Kind AnswerKind = Ok;
    bool Cancel = false;
    size_t Row = 0;               // Choose: counted from 1
    std::vector<AnsiString> Keys; // Pick
    AnsiString Value;             // Text, Save; Menu: the item's caption

    static TAnswer MakeOk() { return {}; }
    static TAnswer MakeChoose(size_t row) { return {Choose, false, row, {}, {}}; }
    static TAnswer MakePick(std::vector<AnsiString> keys) { return {Pick, false, 0, std::move(keys), {}}; }
    static TAnswer MakeText(AnsiString v) { return {Text, false, 0, {}, std::move(v)}; }
    static TAnswer MakeSave(AnsiString path) { return {Save, false, 0, {}, std::move(path)}; }
    static TAnswer MakeMenu(AnsiString item) { return {Menu, false, 0, {}, std::move(item)}; }
    static TAnswer MakeCancel(Kind k) { return {k, true, 0, {}, {}}; }
};

// The one record of interactions and queue of answers. An interaction with no fitting answer
// raises EBackendFailure and is kept for the dispatch (TakeFailure).
class THeadlessRecorder : public TServiceFailures {
public:
    void Queue(TAnswer answer) { answers_.push_back(std::move(answer)); }
    size_t PendingAnswers() const { return answers_.size(); }
    void ClearAnswers() { answers_.clear(); }
    void DropLastAnswer()
    {
        if (!answers_.empty())
            answers_.pop_back();
    }
    // The next answer, when there is one.
    const TAnswer* NextAnswer() const { return answers_.empty() ? nullptr : &answers_.front(); }
    const std::vector<TInteraction>& Interactions() const { return interactions_; }
    void ClearInteractions() { interactions_.clear(); }
    // The messages shown, in order.
    std::vector<AnsiString> Messages() const;

    std::function<void(const TInteraction&)> OnInteraction;

    // An interaction of that kind, with the active form's focused control.
    TInteraction Begin(const char* kind, const AnsiString& text) const;
    void Record(const TInteraction& i);
    // The next answer, which must be of the kind expected.
    TAnswer Take(TAnswer::Kind expected, const TInteraction& i);
    void RecordReport(const char* action, const TReportDocument& document, const std::string& path = {});
    [[noreturn]] void Fail(const std::string& what);
    std::optional<std::string> TakeFailure() override { return std::exchange(failure_, std::nullopt); }

private:
    std::deque<TAnswer> answers_;
    std::vector<TInteraction> interactions_;
    std::optional<std::string> failure_;
};

class THeadlessListDialogs : public TListDialogs {
public:
    explicit THeadlessListDialogs(THeadlessRecorder& recorder) : recorder_(recorder) {}
    // Every row is read, then the answer's row (counted from 1) is taken.
    std::optional<size_t> ChooseRow(const TSearchRequest& request) override;
    // Every row is read, then the rows with the answer's keys are marked.
    std::optional<std::vector<size_t>> PickRows(const TPickerRequest& request) override;

private:
    THeadlessRecorder& recorder_;
};

class THeadlessFileDialogs : public TFileDialogs {
public:
    explicit THeadlessFileDialogs(THeadlessRecorder& recorder) : recorder_(recorder) {}
    std::optional<AnsiString> SaveFileName(const TSaveRequest& request) override;

private:
    THeadlessRecorder& recorder_;
};

class THeadlessPrompts : public TPrompts {
public:
    explicit THeadlessPrompts(THeadlessRecorder& recorder) : recorder_(recorder) {}
    void ShowMessage(TMessageKind kind, const AnsiString& text) override;
    std::optional<AnsiString> PromptText(const AnsiString& caption, const AnsiString& prompt,
                                         const AnsiString& value) override;
    // With a menu answer next in the queue, the item it names (recorded); else the first item, as
    // Enter on the opened menu would take it (not recorded).
    int PopupMenu(const std::vector<AnsiString>& items, const TControl* at) override;

private:
    THeadlessRecorder& recorder_;
};

// Recorded; it needs no answer.
class THeadlessHelpViewer : public THelpViewer {
public:
    explicit THeadlessHelpViewer(THeadlessRecorder& recorder) : recorder_(recorder) {}
    void ShowHelp(const THelpRequest& request) override;

private:
    THeadlessRecorder& recorder_;
};

class THeadlessBackend;

// Report viewing without a screen: jobs run to their end at once, and what was shown is recorded.
// A preview does what was queued for it, as the user pressing its "Salvar..." would (the file
// name then comes from an `answer save`).
class THeadlessReportViewer : public TReportViewer {
public:
    explicit THeadlessReportViewer(THeadlessRecorder& recorder) : recorder_(recorder) {}
    // On the backend's recorder.
    explicit THeadlessReportViewer(THeadlessBackend& backend);
    // The next preview saves the report it laid out, once.
    void QueuePreviewSave() { ++previewSaves_; }

    bool PreviewReport(TReportJob& job, const TReportSaver& save) override;
    bool PrintReport(TReportJob& job) override;
    bool RunReport(TReportJob& job) override;
    bool EditReport(TReportEditRequest& request) override;
    // Recorded as a "save".
    void ReportSaved(const TReportDocument& document, const std::string& path) override;

protected:
    THeadlessRecorder& recorder_;

private:
    size_t previewSaves_ = 0;
};
