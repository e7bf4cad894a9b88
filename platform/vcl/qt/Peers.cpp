/*
 * Keeps a Qt widget in step with each control that has a peer here. CreatePeer picks the widget
 * and peer class by the control's dynamic type; ApplyAll then copies the full state, and later
 * changes arrive one at a time through Changed, which calls the virtual apply. Most derived peers
 * let TQtPeer::apply handle the shared properties before adding their own. In the other direction,
 * combo boxes and speed buttons pass user actions to the window's RunUserEvent. The control holds
 * the truth throughout, and the widget is a copy that may vanish before its peer.
 */
#include "Contrast_p.h"
#include "Peers_p.h"

#include "DateLineEdit_p.h"
#include "ExtCtrls.h"
#include "FormWindow_p.h"
#include "Frames_p.h"
#include "QtConvert_p.h"
#include "UserInput.h"

#include <QComboBox>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

#include <cmath>

namespace {

// Captions show no mnemonic: "&Filial" reads "Filial", "&&" a single '&'. Qt would otherwise
// turn the marked letter into a shortcut that bypasses the controls.
QString captionText(const AnsiString& caption)
{
    QString out;
    const QString in = ToQString(caption);
    for (qsizetype i = 0; i < in.size(); ++i) {
        // Skips the mark and copies what follows, so "R&&D" gives "R&D" and "&Filial" gives
        // "Filial". A lone "&" at the very end has nothing to mark and is kept.
        if (in[i] == QLatin1Char('&') && i + 1 < in.size())
            ++i;
        out += in[i];
    }
    return out;
}

// For widgets that read "&" as a mnemonic mark: the "&" left in "R&D" is doubled again so that Qt
// draws it instead of underlining the D.
QString buttonText(const AnsiString& caption)
{
    return captionText(caption).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QColor ReadableDisabledText(const QColor& background)
{
    // The grey nearest the background that still reads at 4.5:1 (with a little to spare for
    // rounding): a disabled control looks disabled, but its text stays legible (the branch name
    // is shown in a disabled field). Solved from the luminance rather than searched: every widget
    // asks for it several times while the window is built.
    constexpr double kWanted = 4.6;
    const double lb = RelativeLuminance(background);
    // Near a luminance of 0.18, black and white text contrast about equally with the background,
    // so lighter backgrounds get darker text and the others lighter text.
    const bool light = lb > 0.18;
    // The contrast ratio (lighter + 0.05) / (darker + 0.05), solved for the text. White gives 1.05
    // / 4.6 - 0.05 = 0.178, which becomes grey level 117 below.
    const double wanted = light ? (lb + 0.05) / kWanted - 0.05 : kWanted * (lb + 0.05) - 0.05;
    // Backgrounds just under the threshold ask for more than white: a luminance of 0.179 needs 4.6
    // * 0.229 - 0.05 = 1.003. The extreme colour is the nearest that can be had.
    if (wanted <= 0 || wanted >= 1)
        return light ? QColor(Qt::black) : QColor(Qt::white);
    // The sRGB transfer function, from linear luminance back to a channel value between 0 and 1.
    const double srgb = wanted <= 0.0031308 ? 12.92 * wanted : 1.055 * std::pow(wanted, 1 / 2.4) - 0.055;
    // Rounding goes away from the background, so it does not cost contrast. The middle grey 0x80
    // is a bound too: a black background would do with 118 but gets 128.
    int level = light ? std::min(0x80, static_cast<int>(std::floor(srgb * 255)))
                      : std::max(0x80, static_cast<int>(std::ceil(srgb * 255)));
    const int step = light ? -1 : 1;
    // Makes up for what rounding still costs, one level at a time, and stops at pure black or
    // white at the latest.
    while (level > 0 && level < 255 && ContrastRatio(QColor(level, level, level), background) < kWanted)
        level += step;
    return QColor(level, level, level);
}

namespace {

// What ApplyAll sends, in this order. Visible comes last, so a widget has its font, colours, size
// and content before it shows. DropDown is absent because it is a request to open a list, not a
// state to copy.
constexpr TChange kEveryChange[] = {TChange::Font,  TChange::Color,   TChange::Bounds, TChange::Text,
                                    TChange::Hint,  TChange::Checked, TChange::Items,  TChange::Glyph,
                                    TChange::Style, TChange::Enabled, TChange::Visible};

// Shows a caption as plain text and lets an automatically sized label grow to the width Qt's font
// needs.
class TLabelPeer : public TQtPeer {
public:
    TLabelPeer(TLabel& label, QLabel* widget, TFormWindow& window)
        : TQtPeer(label, widget, window), label_(label), view_(widget)
    {
        widget->setTextFormat(Qt::PlainText);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        if (what == TChange::Text)
            view_->setText(captionText(label_.Caption()));
        // Widens the widget but not the control: with a control width of 80 and a hint of 95 the
        // widget gets 95. Bounds is included because the base class has just set the width back to
        // 80.
        if ((what == TChange::Text || what == TChange::Bounds || what == TChange::Font) && label_.AutoSize())
            view_->resize(std::max(label_.Width(), view_->sizeHint().width()), view_->height());
    }

private:
    TLabel& label_;
    QLabel* view_;
};

// Leaves the text to TMaskedLineEdit, which reads it from the control itself; this peer just says
// when to look again.
class TEditPeer : public TQtPeer {
public:
    TEditPeer(TCustomEdit& edit, TMaskedLineEdit* widget, TFormWindow& window)
        : TQtPeer(edit, widget, window), lineEdit_(widget)
    {
    }

protected:
    // Input fields paint their background with Base, not with the Window colour that plain widgets
    // use.
    QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        if (what == TChange::Text || what == TChange::Font || what == TChange::Color)
            lineEdit_->Redisplay();
    }
    TMaskedLineEdit* lineEdit_;
};

// Sends the hint, the button picture and the opening of the calendar to the date widget, and
// leaves the other changes to the edit peer.
class TDateEditPeer : public TEditPeer {
public:
    TDateEditPeer(TCustomEdit& edit, TDateLineEdit* widget, TFormWindow& window)
        : TEditPeer(edit, widget, window), dateEdit_(widget)
    {
    }

protected:
    // Lets the widget colour the typed text differently from the control's font; applyColours uses
    // it for the enabled states.
    QColor inputTextColour() const override { return dateEdit_->TextColour(); }
    void apply(TChange what) override
    {
        // The hint goes to SetHint, and the base class's tooltip code is bypassed. The accessible
        // text that code would refresh is therefore refreshed here, except during ApplyAll, which
        // does it once at the end.
        if (what == TChange::Hint) {
            if (!applyingAll_)
                applyAccessibleText();
            return dateEdit_->SetHint(HintText(control_.ShownHint()));
        }
        if (what == TChange::Glyph)
            return dateEdit_->SetButtonPicture();
        if (what == TChange::DropDown)
            return dateEdit_->ShowCalendar();
        TEditPeer::apply(what);
    }

private:
    TDateLineEdit* dateEdit_;
};

// Mirrors the checked state of a radio button.
class TRadioPeer : public TQtPeer {
public:
    TRadioPeer(TRadioButton& radio, QRadioButton* widget, TFormWindow& window)
        : TQtPeer(radio, widget, window), radio_(radio), view_(widget)
    {
        // Exclusive as the controls keep them (one checked per parent), which is also what makes
        // a screen reader call them radio buttons; the widget never checks itself, since the
        // controls take every press and key.
        widget->setAutoExclusive(true);
    }

protected:
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        if (what == TChange::Text)
            view_->setText(buttonText(radio_.Caption()));
        if (what == TChange::Checked && view_->isChecked() != radio_.Checked()) {
            // An exclusive button refuses to be unchecked by itself: the controls may leave none.
            view_->setAutoExclusive(false);
            view_->setChecked(radio_.Checked());
            view_->setAutoExclusive(true);
        }
    }

private:
    TRadioButton& radio_;
    QRadioButton* view_;
};

// Copies items and selection into a combo box and reports the user's choice back to the control.
class TComboPeer : public TQtPeer {
public:
    TComboPeer(TComboBox& combo, QComboBox* widget, TFormWindow& window)
        : TQtPeer(combo, widget, window), combo_(combo), view_(widget)
    {
        TComboBox* control = &combo;
        // The activated signal comes from user choices, not from setCurrentIndex, so putting the
        // control's index back does not start another event. The lambda captures the control and
        // widget rather than the peer, which may be destroyed while the event runs.
        QObject::connect(widget, &QComboBox::activated, widget, [&window, control, widget](int index) {
            window.RunUserEvent([control, index] { User::Select(control, index); });
            if (window.WidgetOf(control) == widget) // the control may refuse, or be gone
                widget->setCurrentIndex(control->ItemIndex());
        });
    }

protected:
    QPalette::ColorRole backgroundRole() const override { return QPalette::Base; }
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        // Filling the list changes the current index several times; blocked signals keep those
        // steps from reaching listeners.
        const QSignalBlocker block(view_);
        if (what == TChange::Items) {
            view_->clear();
            for (const AnsiString& item : combo_.Items()->Lines)
                view_->addItem(ToQString(item));
        }
        // Needed after refilling too: Qt selects the first item added to an empty box, while the
        // control's index may be -1 for no choice.
        if (what == TChange::Items || what == TChange::Text)
            view_->setCurrentIndex(combo_.ItemIndex());
        if (what == TChange::DropDown)
            view_->showPopup();
    }

private:
    TComboBox& combo_;
    QComboBox* view_;
};

class TGroupBoxPeer : public TQtPeer {
public:
    TGroupBoxPeer(TGroupBox& group, QGroupBox* widget, TFormWindow& window)
        : TQtPeer(group, widget, window), view_(widget)
    {
    }

protected:
    bool fillsBackground() const override { return true; }
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        // QGroupBox reads "&" in its title as a mnemonic mark, hence the doubled form.
        if (what == TChange::Text)
            view_->setTitle(buttonText(control_.Caption()));
    }

private:
    QGroupBox* view_;
};

// Hands bevels and caption to the panel frame, each on its own kind of change.
class TPanelPeer : public TQtPeer {
public:
    TPanelPeer(TPanel& panel, TPanelFrame* widget, TFormWindow& window)
        : TQtPeer(panel, widget, window), panel_(panel), view_(widget)
    {
    }

protected:
    bool fillsBackground() const override { return true; }
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        if (what == TChange::Style)
            view_->SetBevels(panel_.BevelInner(), panel_.BevelOuter());
        if (what == TChange::Text)
            view_->SetCaption(captionText(panel_.Caption()));
    }

private:
    TPanel& panel_;
    TPanelFrame* view_;
};

// Passes shape and style to the bevel widget, again whenever the bounds change.
class TBevelPeer : public TQtPeer {
public:
    TBevelPeer(TBevel& bevel, TBevelWidget* widget, TFormWindow& window)
        : TQtPeer(bevel, widget, window), bevel_(bevel), view_(widget)
    {
    }

protected:
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        if (what == TChange::Style || what == TChange::Bounds)
            view_->SetBevel(bevel_.Shape(), bevel_.Style());
    }

private:
    TBevel& bevel_;
    TBevelWidget* view_;
};

// Shows a glyph, a caption or both on a tool button and turns its clicks into user events.
class TSpeedButtonPeer : public TQtPeer {
public:
    TSpeedButtonPeer(TSpeedButton& button, QToolButton* widget, TFormWindow& window)
        : TQtPeer(button, widget, window), button_(button), view_(widget)
    {
        TSpeedButton* control = &button;
        QObject::connect(widget, &QToolButton::clicked, widget,
                         [&window, control] { window.RunUserEvent([control] { User::Click(control); }); });
    }

protected:
    void apply(TChange what) override
    {
        TQtPeer::apply(what);
        // The base class has just set the tooltip from the hint. If that left it empty, the
        // caption stands in, so a button with "&Salvar" and no hint shows "Salvar".
        if (what == TChange::Hint && view_->toolTip().isEmpty())
            view_->setToolTip(captionText(button_.Caption()));
        if (what == TChange::Glyph || what == TChange::Text || what == TChange::Style)
            applyPicture();
    }

private:
    void applyPicture()
    {
        const TGlyphPictures pictures = GlyphPictures(*button_.Glyph(), button_.NumGlyphs());
        // An empty glyph is normal and stays silent; one with data but no picture is logged, and
        // the button falls back to its text.
        if (!button_.Glyph()->Empty() && pictures.Normal.isNull())
            qWarning("%s: the glyph is no readable BMP picture", button_.Name().c_str());
        QIcon icon;
        if (!pictures.Normal.isNull()) {
            icon.addPixmap(pictures.Normal, QIcon::Normal);
            // Without a picture of its own for the disabled state, Qt derives a greyed one from
            // the normal picture.
            if (!pictures.Disabled.isNull())
                icon.addPixmap(pictures.Disabled, QIcon::Disabled);
            view_->setIconSize(pictures.Normal.size());
        }
        view_->setIcon(icon);
        view_->setText(buttonText(button_.Caption()));
        view_->setAutoRaise(button_.Flat());
        const bool hasText = !button_.Caption().empty();
        // No picture means text only, a picture with a caption puts the text beside it, and a
        // picture alone hides the text area.
        view_->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly
                                  : hasText     ? Qt::ToolButtonTextBesideIcon
                                                : Qt::ToolButtonIconOnly);
    }

    TSpeedButton& button_;
    QToolButton* view_;
};

// The peer for windowed controls without a special widget: a plain QWidget that paints its own
// background.
class TContainerPeer : public TQtPeer {
public:
    using TQtPeer::TQtPeer;

protected:
    bool fillsBackground() const override { return true; }
};

// Stands for the form's client area. Bounds and title concern the window around it, so they go to
// the form window instead of the widget.
class TFormPeer : public TQtPeer {
public:
    using TQtPeer::TQtPeer;

protected:
    bool fillsBackground() const override { return true; }
    void apply(TChange what) override
    {
        switch (what) {
        case TChange::Bounds: window_.ApplyFormGeometry(); break;
        case TChange::Text: window_.ApplyFormTitle(); break;
        case TChange::Visible: break; // shown and hidden through the backend's form events
        default: TQtPeer::apply(what); break;
        }
    }
};

// For widgets whose constructor takes just a parent; the widget carries the control's name as its
// object name. The parent owns the widget.
template <typename Widget> Widget* make(QWidget* parent, const TControl& control)
{
    auto* w = new Widget(parent);
    w->setObjectName(ToQString(control.Name()));
    return w;
}

} // namespace

TQtPeer::TQtPeer(TControl& control, QWidget* widget, TFormWindow& window)
    : control_(control), widget_(widget), window_(window)
{
    // The controls decide where the focus is; Qt never moves it on its own.
    widget->setFocusPolicy(Qt::NoFocus);
}

// Handles a widget that Qt has already destroyed. Otherwise an edit is detached first, because its
// widget outlives this call and must not reach the dying control. Deletion is deferred since the
// control may be going away inside an event of this very widget.
TQtPeer::~TQtPeer()
{
    window_.Forget(&control_);
    if (!widget_)
        return;
    if (auto* edit = dynamic_cast<TMaskedLineEdit*>(widget_.data()))
        edit->Detach();
    widget_->disconnect(); // no more user events towards a control that is going away
    widget_->hide();
    widget_->deleteLater();
}

// A std::exception from apply is logged and goes no further, so a failed display update does not
// interrupt the code that changed the control.
void TQtPeer::Changed(TChange what)
{
    if (!widget_)
        return;
    try {
        apply(what);
    } catch (const std::exception& e) {
        qWarning("%s: the widget could not follow a change: %s", control_.Name().c_str(), e.what());
    }
}

// The flag holds back the accessible text, which Hint and Text would each work out again; it is
// applied once after the loop. The widget is tested again because it may have gone meanwhile.
void TQtPeer::ApplyAll()
{
    applyingAll_ = true;
    for (TChange what : kEveryChange)
        Changed(what);
    applyingAll_ = false;
    if (widget_)
        applyAccessibleText();
}

void TQtPeer::apply(TChange what)
{
    switch (what) {
    case TChange::Bounds:
        widget_->setGeometry(control_.Left(), control_.Top(), control_.Width(), control_.Height());
        break;
    case TChange::Enabled: widget_->setEnabled(control_.Enabled()); break;
    case TChange::Visible: widget_->setVisible(control_.Visible()); break;
    case TChange::Color:
        // Containers paint their background; other widgets let the parent's show through unless
        // they draw their own.
        widget_->setAutoFillBackground(fillsBackground());
        applyColours();
        break;
    case TChange::Font: {
        // A control on its parent's font gets it through Qt's own inheritance: setting it on every
        // widget costs a fifth of building the window (a combo box builds its popup for it).
        const bool inherited = control_.ParentFont() && !widget_->testAttribute(Qt::WA_SetFont) &&
                               widget_->parentWidget() &&
                               widget_->parentWidget() == window_.WidgetOf(control_.Parent());
        if (!inherited)
            widget_->setFont(ToQFont(control_.EffectiveFont()));
        // The text colour belongs to the control's font, so a font change can alter the palette
        // even when the typeface is inherited.
        applyColours();
        break;
    }
    // Shown whatever ShowHint says: a tooltip is harmless.
    case TChange::Hint:
        if (const QString tip = HintText(control_.ShownHint()); widget_->toolTip() != tip)
            widget_->setToolTip(tip);
        if (!applyingAll_)
            applyAccessibleText();
        break;
    case TChange::Text:
        if (!applyingAll_ && !dynamic_cast<TCustomEdit*>(&control_)) // an edit's name is its label's
            applyAccessibleText();
        break;
    default: break;
    }
}

// Writes just what differs, since Qt announces each new accessible name or description to
// assistive software.
void TQtPeer::applyAccessibleText()
{
    if (const QString name = ToQString(AccessibleName(control_)); widget_->accessibleName() != name)
        widget_->setAccessibleName(name);
    if (const QString description = ToQString(AccessibleDescription(control_));
        widget_->accessibleDescription() != description)
        widget_->setAccessibleDescription(description);
}

QColor TQtPeer::inputTextColour() const { return ToQColor(control_.EffectiveFont().Color()); }

// Works out the wanted colours, compares them with the palette in use and sets a new palette if
// one differs. Being the same is the cheap way out, and the children are then left alone.
void TQtPeer::applyColours()
{
    const QColor background = ToQColor(control_.Color());
    const QColor text = ToQColor(control_.EffectiveFont().Color());
    const QColor inputText = inputTextColour();
    const QColor disabledText = ReadableDisabledText(background);
    // Every state's background and text; typed text may have a colour of its own.
    const auto visitWanted = [&](auto&& visit) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const bool disabled = group == QPalette::Disabled;
            visit(group, backgroundRole(), background);
            visit(group, QPalette::WindowText, disabled ? disabledText : text);
            visit(group, QPalette::ButtonText, disabled ? disabledText : text);
            visit(group, QPalette::Text, disabled ? disabledText : inputText);
        }
    };
    // Colours the widget already has from its parent stay inherited: most controls show their
    // form's, and a palette change costs as much as the rest of making the widget.
    const QPalette& shown = widget_->palette();
    bool same = true;
    visitWanted(
        [&](QPalette::ColorGroup g, QPalette::ColorRole r, const QColor& c) { same = same && shown.color(g, r) == c; });
    if (same)
        return;
    // A copy, since shown refers to the palette that setPalette is about to replace.
    QPalette p = shown;
    visitWanted([&](QPalette::ColorGroup g, QPalette::ColorRole r, const QColor& c) { p.setColor(g, r, c); });
    // Qt passes the new palette down to child widgets. Each child with a peer therefore checks its
    // colours again, going deeper just where it had to change its own palette.
    widget_->setPalette(p);
    // Children that showed the old colours by inheritance keep their own.
    if (auto* container = dynamic_cast<TWinControl*>(&control_))
        for (int i = 0; i < container->ControlCount(); ++i)
            if (auto* child = dynamic_cast<TQtPeer*>(container->Controls(i)->Peer()); child && child->widget_)
                child->applyColours();
}

// Makes the widget and its peer but does not copy the control's full state; that takes a call of
// ApplyAll. The peer does not own the widget, which belongs to its Qt parent. A control of none of
// these types gives null, which the caller has to expect.
std::unique_ptr<TQtPeer> CreatePeer(TControl& control, QWidget* parent, TFormWindow& window)
{
    if (auto* edit = dynamic_cast<TCustomEdit*>(&control)) {
        // Asks whether the same object also implements the date interface. This must come before
        // the plain edit below, which would accept a date edit as well.
        if (auto* extras = dynamic_cast<IDateEditExtras*>(&control)) {
            auto* w = new TDateLineEdit(*edit, *extras, window, parent);
            w->setObjectName(ToQString(control.Name()));
            return std::make_unique<TDateEditPeer>(*edit, w, window);
        }
        auto* w = new TMaskedLineEdit(*edit, window, parent);
        w->setObjectName(ToQString(control.Name()));
        return std::make_unique<TEditPeer>(*edit, w, window);
    }
    if (auto* label = dynamic_cast<TLabel*>(&control))
        return std::make_unique<TLabelPeer>(*label, make<QLabel>(parent, control), window);
    if (auto* radio = dynamic_cast<TRadioButton*>(&control))
        return std::make_unique<TRadioPeer>(*radio, make<QRadioButton>(parent, control), window);
    if (auto* combo = dynamic_cast<TComboBox*>(&control))
        return std::make_unique<TComboPeer>(*combo, make<QComboBox>(parent, control), window);
    if (auto* group = dynamic_cast<TGroupBox*>(&control))
        return std::make_unique<TGroupBoxPeer>(*group, make<TGroupFrame>(parent, control), window);
    if (auto* panel = dynamic_cast<TPanel*>(&control))
        return std::make_unique<TPanelPeer>(*panel, make<TPanelFrame>(parent, control), window);
    if (auto* bevel = dynamic_cast<TBevel*>(&control))
        return std::make_unique<TBevelPeer>(*bevel, make<TBevelWidget>(parent, control), window);
    if (auto* button = dynamic_cast<TSpeedButton*>(&control))
        return std::make_unique<TSpeedButtonPeer>(*button, make<QToolButton>(parent, control), window);
    // The broadest test stands last: placed earlier, it would give a bare QWidget to any windowed
    // control that has a class of its own above.
    if (dynamic_cast<TWinControl*>(&control))
        return std::make_unique<TContainerPeer>(control, make<QWidget>(parent, control), window);
    return nullptr;
}

// The caller supplies the client widget, but the inherited destructor treats it like the others:
// it hides it and schedules its deletion.
std::unique_ptr<TQtPeer> CreateFormPeer(TCustomForm& form, QWidget* client, TFormWindow& window)
{
    return std::make_unique<TFormPeer>(form, client, window);
}
