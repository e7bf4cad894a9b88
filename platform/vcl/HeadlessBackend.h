#pragma once
// The backend that draws nothing: it records every modal interaction in order, with the control
// holding the focus at that moment, and answers from a queue of scripted answers.
#include "Backend.h"
#include "ReportViewer.h"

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

class THeadlessBackend;

// Report viewing without a screen: jobs run to their end at once, and what was shown is recorded
// among the backend's interactions. A preview does what was queued for it, as the user pressing
// its "Salvar..." would (the file name then comes from an `answer save`).
class THeadlessReportViewer : public TReportViewer {
public:
    explicit THeadlessReportViewer(THeadlessBackend& backend) : backend_(backend) {}
    // The next preview saves the report it laid out, once.
    void QueuePreviewSave() { ++previewSaves_; }

    bool PreviewReport(TReportJob& job, const TReportSaver& save) override;
    bool PrintReport(TReportJob& job) override;
    bool RunReport(TReportJob& job) override;
    bool EditReport(TReportEditRequest& request) override;
    void ReportSaved(const TReportDocument& document, const std::string& path) override;

private:
    THeadlessBackend& backend_;
    size_t previewSaves_ = 0;
};

class THeadlessBackend : public TWidgetBackend {
public:
    void Queue(TAnswer answer) { answers_.push_back(std::move(answer)); }
    size_t PendingAnswers() const { return answers_.size(); }
    void ClearAnswers() { answers_.clear(); }
    void DropLastAnswer()
    {
        if (!answers_.empty())
            answers_.pop_back();
    }
    const std::vector<TInteraction>& Interactions() const { return interactions_; }
    void ClearInteractions() { interactions_.clear(); }
    // The messages shown, in order.
    std::vector<AnsiString> Messages() const;
    const std::vector<int>& CursorHistory() const { return cursors_; }

    std::function<void(const TInteraction&)> OnInteraction;

    void CursorChanged(int cursor) override { cursors_.push_back(cursor); }
    void ShowMessage(TMessageKind kind, const AnsiString& text) override;
    std::optional<size_t> ChooseRow(const TSearchRequest& request) override;
    std::optional<std::vector<size_t>> PickRows(const TPickerRequest& request) override;
    std::optional<AnsiString> PromptText(const AnsiString& caption, const AnsiString& prompt,
                                         const AnsiString& value) override;
    std::optional<AnsiString> SaveFileName(const TSaveRequest& request) override;
    // With a menu answer next in the queue, the item it names (recorded); else the first item, as
    // Enter on the opened menu would take it (not recorded).
    int PopupMenu(const std::vector<AnsiString>& items, const TControl* at) override;
    TReportViewer* ReportViewer() override { return &viewer_; }
    THeadlessReportViewer& Viewer() { return viewer_; }
    // Told by the viewer of a report saved to a file: recorded.
    virtual void ReportSaved(const TReportDocument& document, const std::string& path);
    std::optional<std::string> TakeFailure() override { return std::exchange(failure_, std::nullopt); }
    // Recorded; it needs no answer.
    void ShowHelp(const THelpRequest& request) override;

private:
    friend class THeadlessReportViewer;
    [[noreturn]] void fail(const std::string& what);
    TInteraction begin(const char* kind, const AnsiString& text) const;
    void record(const TInteraction& i);
    TAnswer take(TAnswer::Kind expected, const TInteraction& i);
    void recordReport(const char* action, const TReportDocument& document, const AnsiString& path = {});

    std::deque<TAnswer> answers_;
    std::vector<TInteraction> interactions_;
    std::vector<int> cursors_;
    std::optional<std::string> failure_;
    THeadlessReportViewer viewer_{*this};
};
