#pragma once
// Forms, the application object (form creation, the one event dispatch) and the screen.
#include "Controls.h"

#include <functional>
#include <optional>
#include <string>

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

constexpr int crDefault = 0, crHourGlass = -11;

class TCustomForm : public TWinControl {
    DECLARE_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle s) { formStyle_ = s; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle s) { borderStyle_ = s; }
    int ClientWidth() const { return clientWidth_; }
    int ClientHeight() const { return clientHeight_; }
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    const AnsiString& HelpFile() const { return helpFile_; }
    void SetHelpFile(const AnsiString& f) { helpFile_ = f; }
    int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int v) { pixelsPerInch_ = v; }
    int TextHeight() const { return textHeight_; }
    void SetTextHeight(int v) { textHeight_ = v; }
    bool Minimized() const { return minimized_; }

    // The control that holds (or, while the form is inactive, will receive) the focus.
    TWinControl* ActiveControl() const { return activeControl_; }
    // As a description sets it: recorded, no events; the focus goes there when the form is shown.
    void SetActiveControl(TWinControl* c);
    bool Active() const;

    // Moves the focus inside the form: records the new active control, raises the old one's
    // OnExit, then the new one's OnEnter. A move made inside an exit handler stops this one.
    void FocusControl(TWinControl* c);
    // Tab and Shift+Tab: the next control in tab order that can take the focus.
    TWinControl* FindNextControl(TWinControl* from, bool forward) const;
    void SelectNext(TWinControl* from, bool forward);
    // The first control in tab order that can take the focus, or null.
    TWinControl* FirstFocusable() const;

    // Visible from a description shows the form once it has been created.
    void SetVisible(bool v) override;
    void Show();
    void Hide();
    void BringToFront();
    void Refresh();
    // Raises OnClose and does what its action says; caFree releases the form once the current
    // event has been dispatched.
    void Close();
    void Release();

    // Keys no control used: F1 shows the help of the focused control (its HelpContext, else its
    // parents', else the form's) from the form's HelpFile.
    bool KeyDown(TKey key, TShiftState shift) override;
    void ShowHelp(const TWinControl* from);

    // The creation event, run by the application after the descriptions are applied.
    void DoCreate();
    void DoActivate();
    // The application's last step of creation: a form a description made visible is shown now.
    void AfterCreation();

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnShow;
    TNotifyEvent OnDestroy;
    TCloseEvent OnClose;

    // A control of this form is going away.
    void ControlRemoved(TControl* c);

private:
    void settleFocus();

    TFormStyle formStyle_ = fsNormal;
    TFormBorderStyle borderStyle_ = bsSizeable;
    int clientWidth_ = 0, clientHeight_ = 0;
    AnsiString helpFile_;
    int pixelsPerInch_ = 96, textHeight_ = 13;
    bool minimized_ = false;
    bool created_ = false;
    bool shown_ = false;                    // the backend has been told
    TWinControl* activeControl_ = nullptr;  // the recorded focus
    TWinControl* enteredControl_ = nullptr; // the control whose exit the next move raises
    unsigned focusMoves_ = 0;
    bool exiting_ = false;
};

class TForm : public TCustomForm {
    DECLARE_CLASS(TForm, TCustomForm)
public:
    using TCustomForm::TCustomForm;
};

// A non-visual container of components (the host's data module).
class TDataModule : public TComponent {
    DECLARE_CLASS(TDataModule, TComponent)
public:
    explicit TDataModule(TComponent* owner) : TComponent(owner) {}
    ~TDataModule() override = default;
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
};

class TScreen {
public:
    int Cursor() const { return cursor_; }
    void SetCursor(int c);
    TCustomForm* ActiveForm() const { return activeForm_; }
    void SetActiveForm(TCustomForm* f);
    const std::vector<TCustomForm*>& Forms() const { return forms_; }
    void AddForm(TCustomForm* f);
    void RemoveForm(TCustomForm* f);

private:
    int cursor_ = crDefault;
    TCustomForm* activeForm_ = nullptr;
    std::vector<TCustomForm*> forms_;
};

class TApplication : public TComponent {
    DECLARE_CLASS(TApplication, TComponent)
public:
    TApplication(TWidgetBackend& backend, const TUserServices& services);
    ~TApplication() override;

    TWidgetBackend& Backend() const { return backend_; }
    // The application-level services; EInvalidOperation when the scope was given none of that kind.
    TListDialogs& ListDialogs() const;
    TFileDialogs& FileDialogs() const;
    TPrompts& Prompts() const;
    THelpViewer& HelpViewer() const;
    TReportViewer& ReportViewer() const;
    AnsiString Title;

    // Creates a form owned by the application: the reference receives the instance before its
    // descriptions are applied and its creation event runs; on failure the form is freed, the
    // reference cleared and the failure passed on.
    template <typename T> void CreateForm(T*& reference)
    {
        T* form = new T(this);
        reference = form;
        try {
            setUpForm(form);
        } catch (...) {
            reference = nullptr;
            delete form;
            throw;
        }
    }
    // The same for a data module, which is registered as a global module under its name.
    template <typename T> void CreateDataModule(T*& reference)
    {
        T* module = new T(this);
        reference = module;
        try {
            setUpModule(module);
        } catch (...) {
            reference = nullptr;
            delete module;
            throw;
        }
    }

    // The one dispatch of events from outside: an EAbort ends the event silently, any other
    // exception is shown through HandleException. Forms released meanwhile are freed afterwards.
    void Dispatch(const std::function<void()>& event);
    bool Dispatching() const { return dispatchDepth_ > 0; }
    void HandleException(const std::exception& e);
    // The host's log (standard error, a status bar): where a failure goes that a handler ends
    // quietly, and the details of every failure shown. Unset, nothing is logged.
    std::function<void(const AnsiString& text, const AnsiString& detail)> OnLog;
    // Logs the failure being handled; call it inside a catch block.
    void LogCurrentFailure() const;
    void ReleaseForm(TCustomForm* form);

    // Enter in a form's control that does not use it moves the focus on, as Tab does (with the
    // same exit checks); off, Enter does only what the control or the form makes of it.
    bool EnterMovesFocus() const { return enterMovesFocus_; }
    void SetEnterMovesFocus(bool v) { enterMovesFocus_ = v; }

    // Where help files' pages are (Help.h), a UTF-8 path.
    std::string HelpDirectory;
    // Shows the page of the help file's context through the help viewer; EHelpError when it has none.
    void HelpContext(const AnsiString& helpFile, int context);

private:
    void setUpForm(TCustomForm* form);
    void setUpModule(TDataModule* module);
    void freeReleased();

    std::optional<std::string> takeServiceFailure() const;

    TWidgetBackend& backend_;
    TUserServices services_;
    int dispatchDepth_ = 0;
    std::vector<TCustomForm*> released_;
    bool enterMovesFocus_ = true;
};

extern TApplication* Application;
extern TScreen* Screen;

// Creates the application and screen objects for a backend and the services (by default the
// backend's own set); the destructor frees the forms and clears both globals.
class TApplicationScope {
public:
    explicit TApplicationScope(TWidgetBackend& backend);
    TApplicationScope(TWidgetBackend& backend, const TUserServices& services);
    ~TApplicationScope();
    TApplicationScope(const TApplicationScope&) = delete;
    TApplicationScope& operator=(const TApplicationScope&) = delete;
};
