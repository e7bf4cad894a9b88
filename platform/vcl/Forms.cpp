/*
 * Runs the life of forms, from creation through showing, activation, focus moves and closing to
 * deletion, and the event dispatch around them. Show leads to BringToFront, which makes the form
 * the active one on Screen and places the focus; later moves go through FocusControl, which raises
 * the exit and enter events. Changes are passed to the widget backend through Application. Code
 * run through Dispatch has its exceptions handled there, and forms released meanwhile are deleted
 * when the outermost Dispatch ends. TApplicationScope creates and deletes the two globals, and
 * forms check them for null before use.
 */
#include "Forms.h"

#include "ClassBuilder.h"
#include "Help.h"
#include "HelpViewer.h"
#include "Prompts.h"

#include <algorithm>

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    // A form starts hidden, and until AfterCreation has run SetVisible(true) only records the
    // wish.
    visible_ = false;
    if (Screen)
        Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    // The handler runs first, while the form is still whole and still listed by the screen and
    // known to the backend.
    if (OnDestroy)
        OnDestroy(this);
    if (Application)
        Application->Backend().FormDestroyed(this);
    if (Screen)
        Screen->RemoveForm(this);
    UnRegisterModule(this);
}

void TCustomForm::SetClientWidth(int v)
{
    // The outer width gets the same value; nothing is added for a border.
    clientWidth_ = v;
    SetWidth(v);
}

void TCustomForm::SetClientHeight(int v)
{
    clientHeight_ = v;
    SetHeight(v);
}

void TCustomForm::SetActiveControl(TWinControl* c)
{
    // Null passes this check and clears the active control without an exit event.
    if (c && c->ParentForm() != this)
        throw EInvalidOperation("ActiveControl " + c->Name() + " is not a control of " + Name());
    // Only the active form moves the real focus. On another form the control is just recorded, and
    // BringToFront gives it the focus later.
    if (Active() && c) {
        FocusControl(c);
        return;
    }
    activeControl_ = c;
}

bool TCustomForm::Active() const { return Screen && Screen->ActiveForm() == this && visible_; }

// activeControl_ is where the focus should be, enteredControl_ the control whose exit event is
// still due. They differ while an exit handler runs. focusMoves_ reveals moves made by that
// handler: going from A to B sets it to 6, A's handler focuses C and makes it 7, so the outer call
// sees 7 instead of 6 and settles on C, and B gets no enter event.
void TCustomForm::FocusControl(TWinControl* c)
{
    activeControl_ = c;
    const unsigned move = ++focusMoves_;
    if (Application)
        Application->Backend().FocusChanged(this, c);
    if (exiting_)
        return; // a move inside an exit handler: recorded; the outer move settles it
    TWinControl* old = enteredControl_;
    if (old == c) {
        if (c)
            c->GotFocus(); // a check that puts the focus back into its own field
        return;
    }
    if (old) {
        exiting_ = true;
        try {
            old->DoExit();
        } catch (...) {
            // The flag must be cleared before anything else, or later moves would only be
            // recorded. Unless the handler moved the focus, activeControl_ is still the new
            // target, so the move is completed before the exception goes on.
            exiting_ = false;
            settleFocus();
            throw;
        }
        exiting_ = false;
    }
    if (focusMoves_ != move) {
        settleFocus();
        return;
    }
    enteredControl_ = c;
    if (c) {
        c->GotFocus();
        c->DoEnter();
    }
}

// After an exit handler moved the focus or failed: the recorded control becomes the entered one,
// with its enter event when it is not the control that was being left.
void TCustomForm::settleFocus()
{
    // Read only now, because ControlRemoved may have cleared it while the handler ran.
    TWinControl* old = enteredControl_;
    enteredControl_ = activeControl_;
    if (activeControl_)
        activeControl_->GotFocus(); // a failed check that kept its field: typing replaces the text
    if (activeControl_ && activeControl_ != old)
        activeControl_->DoEnter();
}

namespace {
// Walks depth first: a control comes before its own children, and these before its next sibling.
void collectTabOrder(const TWinControl* parent, std::vector<TWinControl*>& out)
{
    for (TWinControl* c : parent->TabList()) {
        out.push_back(c);
        collectTabOrder(c, out);
    }
}
} // namespace

TWinControl* TCustomForm::FindNextControl(TWinControl* from, bool forward) const
{
    std::vector<TWinControl*> order;
    collectTabOrder(this, order);
    if (order.empty())
        return nullptr;
    auto it = std::find(order.begin(), order.end(), from);
    // When from is not in the list, the start is chosen so that the first step lands on the first
    // control going forward, or on the last going backward.
    size_t start = it == order.end() ? (forward ? order.size() - 1 : 0) : static_cast<size_t>(it - order.begin());
    // The last step comes back to the start itself, so from can be returned when nothing else
    // takes the focus; SelectNext checks for that.
    for (size_t step = 1; step <= order.size(); ++step) {
        // Both directions wrap around. Backward with 4 controls from index 1, step 2 gives (1 + 4
        // - 2) % 4 = 3. The inner modulo turns step 4 into 0, which gives index 1 again.
        size_t i = forward ? (start + step) % order.size()
                           : (start + order.size() - step % order.size()) % order.size();
        TWinControl* c = order[i];
        if (c->TabStop() && c->CanFocus())
            return c;
    }
    return nullptr;
}

void TCustomForm::SelectNext(TWinControl* from, bool forward)
{
    if (TWinControl* next = FindNextControl(from, forward); next && next != from)
        FocusControl(next);
}

TWinControl* TCustomForm::FirstFocusable() const
{
    std::vector<TWinControl*> order;
    collectTabOrder(this, order);
    for (TWinControl* c : order)
        if (c->TabStop() && c->CanFocus())
            return c;
    return nullptr;
}

void TCustomForm::SetVisible(bool v)
{
    // Before creation is finished a true value is only stored, so the form does not appear while
    // its properties are still being set.
    if (!v)
        Hide();
    else if (created_)
        Show();
    else
        visible_ = true;
}

void TCustomForm::AfterCreation()
{
    created_ = true;
    if (visible_)
        Show();
}

void TCustomForm::Show()
{
    visible_ = true;
    minimized_ = false;
    // shown_ makes OnShow fire once per showing. It stays set while a form is minimized, so Show
    // then restores the form without a second OnShow.
    if (!shown_) {
        shown_ = true;
        Changed(TChange::Visible);
        if (Application)
            Application->Backend().FormShown(this);
        if (OnShow)
            OnShow(this);
    }
    // If OnShow has hidden the form, visible_ is false again and this does nothing.
    BringToFront();
}

void TCustomForm::Hide()
{
    // Either flag is reason to go on: before creation ends a form can be visible_ without being
    // shown_.
    if (!visible_ && !shown_)
        return;
    visible_ = false;
    shown_ = false;
    Changed(TChange::Visible);
    if (Application)
        Application->Backend().FormHidden(this);
    if (Screen && Screen->ActiveForm() == this)
        Screen->SetActiveForm(nullptr);
}

void TCustomForm::BringToFront()
{
    if (!visible_)
        return;
    minimized_ = false;
    if (Screen && Screen->ActiveForm() != this) {
        // The previous form's OnDeactivate runs inside this call, before the focus is placed here
        // and before this form's OnActivate.
        Screen->SetActiveForm(this);
        // Activation raises no exit or enter event; the focus goes to the active control, or to
        // the first control that can take it.
        if (!activeControl_ || !activeControl_->CanFocus())
            activeControl_ = FirstFocusable();
        // Keeps the two in step, so the next FocusControl raises the exit event of the right
        // control.
        enteredControl_ = activeControl_;
        if (activeControl_)
            activeControl_->GotFocus(); // typing replaces what the field holds
        if (Application) {
            Application->Backend().FormActivated(this);
            Application->Backend().FocusChanged(this, activeControl_);
        }
        // Comes last, so the handler finds the focus in place and may move it.
        DoActivate();
    } else if (Application) {
        // The form is active already: the backend is told again, but focus and events stay
        // untouched.
        Application->Backend().FormActivated(this);
    }
}

void TCustomForm::Refresh()
{
    if (Application)
        Application->Backend().FormRefreshed(this);
}

void TCustomForm::Close()
{
    // The style sets the default, and OnClose may replace it through the reference, for example
    // with caNone to keep the form open.
    TCloseAction action = formStyle_ == fsMDIChild ? caMinimize : caHide;
    if (OnClose)
        OnClose(this, action);
    switch (action) {
    case caNone: break;
    case caHide: Hide(); break;
    case caMinimize:
        // visible_ and shown_ stay set, unlike in Hide, so BringToFront can bring the form back.
        // The backend is still told that it is hidden.
        minimized_ = true;
        if (Screen && Screen->ActiveForm() == this)
            Screen->SetActiveForm(nullptr);
        if (Application)
            Application->Backend().FormHidden(this);
        break;
    case caFree: Release(); break;
    }
}

void TCustomForm::Release()
{
    // The form disappears at once, even when its deletion has to wait for the end of the running
    // event.
    Hide();
    if (Application)
        Application->ReleaseForm(this);
    else
        delete this;
}

bool TCustomForm::KeyDown(TKey key, TShiftState shift)
{
    if (key == TKey::F1 && shift == ssNone) {
        ShowHelp(ActiveControl());
        return true;
    }
    return false;
}

void TCustomForm::ShowHelp(const TWinControl* from)
{
    int context = 0;
    // The nearest non-zero context wins: a field with 0 on a panel with 12 gives 12. The form's
    // own context serves when the walk finds none or from is null.
    for (const TControl* c = from; c && !context; c = c->Parent())
        context = c->HelpContext();
    if (!context)
        context = HelpContext();
    if (helpFile_.empty())
        throw EHelpError("Esta janela n\xE3o tem ajuda.");
    if (Application)
        Application->HelpContext(helpFile_, context);
}

void TCustomForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::DoActivate()
{
    if (OnActivate)
        OnActivate(this);
}

// Drops both pointers to a control that leaves the form, so no later focus move calls into it.
void TCustomForm::ControlRemoved(TControl* c)
{
    if (activeControl_ == c)
        activeControl_ = nullptr;
    if (enteredControl_ == c)
        enteredControl_ = nullptr;
}

void TScreen::SetCursor(int c)
{
    cursor_ = c;
    if (Application)
        Application->Backend().CursorChanged(c);
}

void TScreen::SetActiveForm(TCustomForm* f)
{
    if (f == activeForm_)
        return;
    // The new form is set before the old one's handler runs, so a handler that asks for the active
    // form gets the new one, or null.
    TCustomForm* old = activeForm_;
    activeForm_ = f;
    if (old && old->OnDeactivate)
        old->OnDeactivate(old);
}

void TScreen::AddForm(TCustomForm* f) { forms_.push_back(f); }

void TScreen::RemoveForm(TCustomForm* f)
{
    forms_.erase(std::remove(forms_.begin(), forms_.end(), f), forms_.end());
    // Cleared directly and not through SetActiveForm, because the form is being destroyed and must
    // not get OnDeactivate.
    if (activeForm_ == f)
        activeForm_ = nullptr;
}

TApplication::TApplication(TWidgetBackend& backend, const TUserServices& services)
    : TComponent(nullptr), backend_(backend), services_(services)
{
}

namespace {
// Each service is an optional pointer. A missing one raises an exception naming it when it is
// first needed, not at startup.
template <typename T> T& service(T* s, const char* what)
{
    if (!s)
        throw EInvalidOperation(AnsiString("The application has no ") + what);
    return *s;
}
} // namespace

TListDialogs& TApplication::ListDialogs() const { return service(services_.ListDialogs, "list dialogs"); }
TFileDialogs& TApplication::FileDialogs() const { return service(services_.FileDialogs, "file dialogs"); }
TPrompts& TApplication::Prompts() const { return service(services_.Prompts, "prompts"); }
THelpViewer& TApplication::HelpViewer() const { return service(services_.HelpViewer, "help viewer"); }
TReportViewer& TApplication::ReportViewer() const { return service(services_.ReportViewer, "report viewer"); }

std::optional<std::string> TApplication::takeServiceFailure() const
{
    return services_.Failures ? services_.Failures->TakeFailure() : std::nullopt;
}

// The forms and modules go while the application object is whole: their destructors still use it.
TApplication::~TApplication()
{
    released_.clear();
    DestroyComponents();
}

// The order matters. Event handlers, OnCreate among them, can be set by the description, so it is
// read before DoCreate. AfterCreation comes last, so the form appears only once OnCreate has
// finished.
void TApplication::setUpForm(TCustomForm* form)
{
    InitInheritedComponent(form, TForm::StaticClass());
    RegisterModule(form);
    form->DoCreate();
    form->AfterCreation();
}

void TApplication::setUpModule(TDataModule* module)
{
    InitInheritedComponent(module, TDataModule::StaticClass());
    RegisterModule(module);
    if (module->OnCreate)
        module->OnCreate(module);
}

void TApplication::Dispatch(const std::function<void()>& event)
{
    // A guard object, so the count also drops when an exception leaves Dispatch. In nested calls
    // the inner one ends at depth 1 and frees nothing, which keeps a released form alive for the
    // outer handlers still using it.
    struct Depth {
        TApplication& app;
        explicit Depth(TApplication& a) : app(a) { ++app.dispatchDepth_; }
        ~Depth()
        {
            if (--app.dispatchDepth_ == 0)
                app.freeReleased();
        }
    } depth(*this);
    if (dispatchDepth_ == 1)
        takeServiceFailure(); // one raised outside any event is no failure of this one
    try {
        // Clauses are tried in order, so EAbort, which ends an event silently, and EBackendFailure
        // must precede std::exception. The outer try also catches an EBackendFailure thrown by
        // HandleException while it shows the message.
        try {
            event();
        } catch (const EAbort&) {
        } catch (const EBackendFailure&) {
            throw;
        } catch (const std::exception& e) {
            HandleException(e);
        }
    } catch (const EBackendFailure&) {
        // Takes the recorded failure out as well, so that it is not reported a second time.
        takeServiceFailure();
        throw;
    }
    // Catches a failure that was only recorded: the event seemed to end normally, but the caller
    // still gets an exception.
    if (std::optional<std::string> failure = takeServiceFailure())
        throw EBackendFailure(*failure);
}

void TApplication::HandleException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    const auto* failure = dynamic_cast<const Exception*>(&e);
    // Our exceptions hold code page 1252; the library's and the system's texts are UTF-8.
    const AnsiString text = failure ? failure->Message() : Utf8ToAnsi(e.what());
    const AnsiString detail = failure ? failure->Detail() : AnsiString();
    // Logged before the prompt, so the entry exists even when showing the message throws.
    if (OnLog)
        OnLog(text, detail);
    Prompts().ShowFailure(text, detail);
}

void TApplication::LogCurrentFailure() const
{
    if (!OnLog)
        return;
    try {
        // Rethrows the exception being handled to find its type, so this may be called only from
        // within a catch block; with none active the program terminates.
        throw;
    } catch (const Exception& e) {
        OnLog(e.Message(), e.Detail());
    } catch (const std::exception& e) {
        OnLog(Utf8ToAnsi(e.what()), "");
    } catch (...) {
        OnLog("Falha de tipo desconhecido.", "");
    }
}

void TApplication::HelpContext(const AnsiString& helpFile, int context)
{
    HelpViewer().ShowHelp({helpFile, context, FindHelpPage(HelpDirectory, helpFile, context)});
}

void TApplication::ReleaseForm(TCustomForm* form)
{
    // A form released twice is listed once and so deleted once.
    if (std::find(released_.begin(), released_.end(), form) == released_.end())
        released_.push_back(form);
    // Outside any event the form is deleted right here, and the caller must not touch it
    // afterwards.
    if (dispatchDepth_ == 0)
        freeReleased();
}

void TApplication::freeReleased()
{
    std::vector<TCustomForm*> forms;
    // The swap empties the member first, so a destructor that releases another form does not
    // change the vector being walked.
    forms.swap(released_);
    for (TCustomForm* f : forms)
        delete f;
}

TApplicationScope::TApplicationScope(TWidgetBackend& backend) : TApplicationScope(backend, backend.Services()) {}

TApplicationScope::TApplicationScope(TWidgetBackend& backend, const TUserServices& services)
{
    Screen = new TScreen;
    Application = new TApplication(backend, services);
}

TApplicationScope::~TApplicationScope()
{
    // Application goes first because form destructors run during its deletion and still use
    // Screen. Each pointer is cleared only after its delete, as those destructors read the
    // globals.
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

static const EnumTable kFormStyles = {
    {"fsNormal", fsNormal}, {"fsMDIChild", fsMDIChild}, {"fsMDIForm", fsMDIForm}, {"fsStayOnTop", fsStayOnTop}};
static const EnumTable kBorderStyles = {
    {"bsNone", bsNone},     {"bsSingle", bsSingle},         {"bsSizeable", bsSizeable},
    {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};

// Handler for properties that a description may hold but that have no effect on the form.
static void ignoreValue(TCustomForm&, const FormValue&, TReaderContext&) {}

BEGIN_CLASS(TCustomForm)
    .Enum("FormStyle", &TCustomForm::SetFormStyle, kFormStyles)
    .Enum("BorderStyle", &TCustomForm::SetBorderStyle, kBorderStyles)
    .Property("ClientWidth", &TCustomForm::SetClientWidth)
    .Property("ClientHeight", &TCustomForm::SetClientHeight)
    .Reference("ActiveControl", &TCustomForm::SetActiveControl)
    .Property("HelpFile", &TCustomForm::SetHelpFile)
    .Property("PixelsPerInch", &TCustomForm::SetPixelsPerInch)
    .Property("TextHeight", &TCustomForm::SetTextHeight)
    .Custom("OldCreateOrder", ignoreValue)
    .Custom("Position", ignoreValue)
    .Custom("Scaled", ignoreValue)
    .Event("OnCreate", &TCustomForm::OnCreate)
    .Event("OnActivate", &TCustomForm::OnActivate)
    .Event("OnDeactivate", &TCustomForm::OnDeactivate)
    .Event("OnShow", &TCustomForm::OnShow)
    .Event("OnDestroy", &TCustomForm::OnDestroy)
    .Event("OnClose", &TCustomForm::OnClose);
END_CLASS

BEGIN_CLASS(TForm);
END_CLASS

BEGIN_CLASS(TDataModule)
    .Custom("OldCreateOrder", [](TDataModule&, const FormValue&, TReaderContext&) {})
    .Custom("Height", [](TDataModule&, const FormValue&, TReaderContext&) {})
    .Custom("Width", [](TDataModule&, const FormValue&, TReaderContext&) {})
    .Event("OnCreate", &TDataModule::OnCreate)
    .Event("OnDestroy", &TDataModule::OnDestroy);
END_CLASS

BEGIN_CLASS(TApplication);
END_CLASS
