#pragma once
// The services as real dialogs over the Qt backend's windows: each runs its dialog through the
// backend (TQtBackend::OnDialogShown sees every one) and parents it to the active window.
#include "FileDialogs.h"
#include "HelpViewer.h"
#include "ListDialogs.h"
#include "Prompts.h"

#include <QPointer>

#include <memory>

class QWidget;
class TPickerDialog;
class TQtBackend;
class THelpWindow;

// The picker's window is made once, ahead of the first request, and kept for every later one:
// making, laying out and showing a new one costs several times the first screen of rows.
class TQtListDialogs : public TListDialogs {
public:
    explicit TQtListDialogs(TQtBackend& backend);
    ~TQtListDialogs() override;
    TQtListDialogs(const TQtListDialogs&) = delete;
    TQtListDialogs& operator=(const TQtListDialogs&) = delete;

    std::optional<size_t> ChooseRow(const TSearchRequest& request) override;
    // The choice is told on the status bar, a cancelled one as the choice kept.
    std::optional<std::vector<size_t>> PickRows(const TPickerRequest& request) override;
    bool PicksWhileRowsArrive() const override { return true; }

    // Makes the picker's window in idle time, a step between events at a time (the backend asks
    // once a form shows). Nothing when it is there already or being made.
    void PreparePicker();
    // The kept picker window once every step made it ready; null before.
    TPickerDialog* PreparedPicker() const;
    // Drops the kept window (the next request makes one as the first did).
    void DiscardPicker();

private:
    TPickerDialog* keptPicker(QWidget* parent);
    void prepareStep();

    TQtBackend& backend_;
    std::unique_ptr<QObject> context_; // the idle steps end with this object
    QPointer<TPickerDialog> picker_;
    int prepared_ = 0;       // the idle steps done on picker_
    bool preparing_ = false; // a step is due
    bool pickerInUse_ = false;
};

class TQtFileDialogs : public TFileDialogs {
public:
    explicit TQtFileDialogs(TQtBackend& backend) : backend_(backend) {}
    std::optional<AnsiString> SaveFileName(const TSaveRequest& request) override;

private:
    TQtBackend& backend_;
};

class TQtPrompts : public TPrompts {
public:
    explicit TQtPrompts(TQtBackend& backend) : backend_(backend) {}
    void ShowMessage(TMessageKind kind, const AnsiString& text) override;
    // The detail goes behind the box's details button.
    void ShowFailure(const AnsiString& text, const AnsiString& detail) override;
    std::optional<AnsiString> PromptText(const AnsiString& caption, const AnsiString& prompt,
                                         const AnsiString& value) override;
    int PopupMenu(const std::vector<AnsiString>& items, const TControl* at) override;

private:
    TQtBackend& backend_;
};

// One help window of its own, not a child of the main one, so that it can be moved beside it.
class TQtHelpViewer : public THelpViewer {
public:
    explicit TQtHelpViewer(TQtBackend& backend) : backend_(backend) {}
    ~TQtHelpViewer() override;
    TQtHelpViewer(const TQtHelpViewer&) = delete;
    TQtHelpViewer& operator=(const TQtHelpViewer&) = delete;
    void ShowHelp(const THelpRequest& request) override;
    // Null until help was asked for.
    THelpWindow* Window() const { return window_; }

private:
    TQtBackend& backend_;
    QPointer<THelpWindow> window_;
};
