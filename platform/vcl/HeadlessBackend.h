#pragma once
// The backend that draws nothing, with the headless services: they record every interaction in
// one record and answer from one queue of scripted answers, both reached through the backend.
#include "Backend.h"
#include "HeadlessServices.h"

#include <functional>
#include <vector>

class THeadlessBackend : public TWidgetBackend {
    // First, since members are made in this order and OnInteraction below refers into it.
    THeadlessRecorder recorder_;

public:
    THeadlessBackend() = default;
    THeadlessBackend(const THeadlessBackend&) = delete;
    THeadlessBackend& operator=(const THeadlessBackend&) = delete;

    void Queue(TAnswer answer) { recorder_.Queue(std::move(answer)); }
    size_t PendingAnswers() const { return recorder_.PendingAnswers(); }
    void ClearAnswers() { recorder_.ClearAnswers(); }
    void DropLastAnswer() { recorder_.DropLastAnswer(); }
    const std::vector<TInteraction>& Interactions() const { return recorder_.Interactions(); }
    void ClearInteractions() { recorder_.ClearInteractions(); }
    // The messages shown, in order.
    std::vector<AnsiString> Messages() const { return recorder_.Messages(); }
    const std::vector<int>& CursorHistory() const { return cursors_; }
    // How often a form asked to be repainted whole (Refresh).
    int Refreshes() const { return refreshes_; }
    std::optional<std::string> TakeFailure() { return recorder_.TakeFailure(); }

    THeadlessRecorder& Recorder() { return recorder_; }
    std::function<void(const TInteraction&)>& OnInteraction = recorder_.OnInteraction;

    void CursorChanged(int cursor) override { cursors_.push_back(cursor); }
    void FormRefreshed(TCustomForm*) override { ++refreshes_; }
    TUserServices Services() override;

    THeadlessListDialogs& ListDialogs() { return lists_; }
    THeadlessFileDialogs& FileDialogs() { return files_; }
    THeadlessPrompts& Prompts() { return prompts_; }
    THeadlessHelpViewer& HelpViewer() { return help_; }
    THeadlessReportViewer& Viewer() { return viewer_; }

private:
    std::vector<int> cursors_;
    int refreshes_ = 0;
    THeadlessListDialogs lists_{recorder_};
    THeadlessFileDialogs files_{recorder_};
    THeadlessPrompts prompts_{recorder_};
    THeadlessHelpViewer help_{recorder_};
    THeadlessReportViewer viewer_{recorder_};
};
