#pragma once
// The widget backend: gives controls their on-screen peers and carries out the modal
// interactions. The headless backend records them; the Qt backend shows real windows.
#include "AnsiString.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

class TControl;
class TWinControl;
class TCustomForm;
class TReportViewer;

// A failure of the backend itself (a scripted answer missing): not a user-level error, so the
// event dispatch passes it on instead of showing it, even when a handler caught it on its way.
class EBackendFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// DropDown: the user asked for the control's list or calendar.
enum class TChange { Bounds, Text, Enabled, Visible, Color, Font, Checked, Items, Glyph, Hint, Style, DropDown };

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void Changed(TChange what) = 0;
};

// Rows offered by a list, fetched as they are read.
class TRowSource {
public:
    virtual ~TRowSource() = default;
    virtual std::vector<AnsiString> ColumnTitles() const = 0;
    // Fetches up to count further rows; false when there were none left.
    virtual bool FetchMore(size_t count) = 0;
    virtual size_t FetchedRows() const = 0;
    virtual bool AllFetched() const = 0;
    virtual AnsiString Cell(size_t row, size_t column) = 0;
    virtual AnsiString Key(size_t row) = 0;
    // Rows are still on their way from a reader of their own; FetchMore waits for them.
    virtual bool Arriving() const { return false; }
    // The rows FetchMore gives without waiting, those fetched included (while Arriving).
    virtual size_t ReadyRows() const { return FetchedRows(); }
    void FetchAll()
    {
        while (!AllFetched() && FetchMore(4096)) {
        }
    }
};

enum class TMessageKind { Error, Warning, Information };

struct TSearchRequest {
    AnsiString Title;
    TRowSource* Rows = nullptr;
};

struct TPickerRequest {
    AnsiString Title;
    TRowSource* Rows = nullptr;
    std::set<AnsiString> MarkedKeys; // rows marked when the picker opens
    AnsiString ListText;             // the incoming list, as the caller holds it
};

struct TSaveRequest {
    AnsiString Title;
    AnsiString DefaultName;
    std::vector<std::pair<AnsiString, AnsiString>> Filters; // description, extension ("pdf")
};

// A help page for a help file's context (Help.h finds it).
struct THelpRequest {
    AnsiString HelpFile;
    int Context = 0;
    std::string Page; // the HTML file, a UTF-8 path
};

class TWidgetBackend {
public:
    virtual ~TWidgetBackend() = default;

    virtual void FormShown(TCustomForm* form) { (void)form; }
    virtual void FormHidden(TCustomForm* form) { (void)form; }
    virtual void FormActivated(TCustomForm* form) { (void)form; }
    virtual void FormDestroyed(TCustomForm* form) { (void)form; }
    virtual void FormRefreshed(TCustomForm* form) { (void)form; }
    virtual void FocusChanged(TCustomForm* form, TWinControl* control) { (void)form, (void)control; }
    virtual void CursorChanged(int cursor) { (void)cursor; }
    // Shows a help page beside the forms; it waits for nothing.
    virtual void ShowHelp(const THelpRequest& request) { (void)request; }

    // Modal interactions; each returns only when the user has closed it.
    virtual void ShowMessage(TMessageKind kind, const AnsiString& text) = 0;
    // A failure the host's general handling reports: the user's text, with the technical text as
    // its details where the backend can show them.
    virtual void ShowFailure(const AnsiString& text, const AnsiString& detail)
    {
        (void)detail;
        ShowMessage(TMessageKind::Error, text);
    }
    virtual std::optional<size_t> ChooseRow(const TSearchRequest& request) = 0;
    virtual std::optional<std::vector<size_t>> PickRows(const TPickerRequest& request) = 0;
    // The picker shows at once and takes rows as they arrive (TRowSource::Arriving); otherwise
    // the caller has every row it needs before asking.
    virtual bool PicksWhileRowsArrive() const { return false; }
    virtual std::optional<AnsiString> PromptText(const AnsiString& caption, const AnsiString& prompt,
                                                 const AnsiString& value) = 0;
    virtual std::optional<AnsiString> SaveFileName(const TSaveRequest& request) = 0;
    // A popup menu under a control: the index of the item chosen, or -1 when the user closed it.
    // Without a screen the first item is taken, as Enter on an opened menu would.
    virtual int PopupMenu(const std::vector<AnsiString>& items, const TControl* at)
    {
        (void)at;
        return items.empty() ? -1 : 0;
    }
    // The backend's own failure raised during the current event, taken once: the event dispatch raises
    // it again when a handler that catches everything has swallowed it.
    virtual std::optional<std::string> TakeFailure() { return std::nullopt; }
    // Report viewing is a service of its own (ReportViewer.h); null for a backend without it.
    virtual TReportViewer* ReportViewer() { return nullptr; }
};
