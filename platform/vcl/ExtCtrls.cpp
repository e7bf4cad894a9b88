/*
 * Gives speed buttons, menu items, popup menus and the save dialog their behaviour, and registers
 * them with panels and bevels so that a form description can set their properties. Popup and
 * Execute work alike: each turns its component's fields into plain data, hands that to a service
 * of the global Application and maps the answer back, so Application must exist by then.
 */
#include "ExtCtrls.h"

#include "ClassBuilder.h"
#include "FileDialogs.h"
#include "Forms.h"
#include "Prompts.h"

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner)
{
    // Routes a change of the picture itself through the same notification that SetNumGlyphs sends.
    glyph_.OnChange = [this] { Changed(TChange::Glyph); };
}

void TSpeedButton::Click()
{
    if (!EnabledChain())
        return;
    TGraphicControl::Click();
}

void TSpeedButton::SetShortCut(std::optional<TShortCut> s)
{
    shortCut_ = s;
    Changed(TChange::Hint);
}

AnsiString TSpeedButton::ShortCutText() const { return shortCut_ ? ShortCutToText(*shortCut_) : AnsiString(); }

bool TSpeedButton::IsShortCut(TKey key, TShiftState shift, const TWinControl*) const
{
    // Key and shift state must both match, so Ctrl+Shift+P does not trigger Ctrl+P. The focused
    // control is ignored, which lets the key work from anywhere on the form.
    return shortCut_ && *shortCut_ == TShortCut{key, shift};
}

void TMenuItem::SetParentComponent(TComponent* parent)
{
    // A null parent fails both casts and goes to the base class. Add appends without looking for
    // duplicates, so an item should be given its parent once.
    if (auto* menu = dynamic_cast<TPopupMenu*>(parent))
        menu->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(parent))
        item->Add(this);
    else
        TComponent::SetParentComponent(parent);
}

void TMenuItem::Click()
{
    if (enabled_ && OnClick)
        OnClick(this);
}

TMenuItem* TPopupMenu::Popup(const TControl* at)
{
    // Both lists grow together because the answer counts enabled items only: with A, B (disabled)
    // and C, the captions are A and C, and answer 1 means C.
    std::vector<TMenuItem*> offered;
    std::vector<AnsiString> captions;
    for (TMenuItem* item : items_)
        if (item->Enabled()) {
            offered.push_back(item);
            captions.push_back(item->Caption());
        }
    const int chosen = Application->Prompts().PopupMenu(captions, at);
    // An index outside the list, negative ones included, gives null. The item is only returned;
    // its Click is left to the caller.
    return chosen >= 0 && chosen < static_cast<int>(offered.size()) ? offered[static_cast<size_t>(chosen)] : nullptr;
}

bool TSaveDialog::Execute()
{
    TSaveRequest request;
    request.Title = Title;
    request.DefaultName = FileName;
    // Filter: "Description|*.ext|Description|*.ext"
    std::vector<AnsiString> parts;
    size_t start = 0;
    // "PDF|*.pdf" gives the parts "PDF" and "*.pdf". A bar at the very end leaves start equal to
    // the size, which adds one empty part before the loop breaks.
    while (start <= Filter.size() && !Filter.empty()) {
        size_t bar = Filter.find('|', start);
        parts.push_back(Filter.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
        if (bar == AnsiString::npos)
            break;
        start = bar + 1;
    }
    // Parts are taken in pairs, so a last description without a pattern is dropped. The extension
    // is what follows the last dot: "*.pdf" becomes "pdf".
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        AnsiString ext = parts[i + 1];
        if (auto dot = ext.rfind('.'); dot != AnsiString::npos)
            ext = ext.substr(dot + 1);
        request.Filters.emplace_back(parts[i], ext);
    }
    auto name = Application->FileDialogs().SaveFileName(request);
    // On cancel FileName keeps its earlier value.
    if (!name)
        return false;
    FileName = *name;
    return true;
}

static const EnumTable kBevelCuts = {
    {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}, {"bvSpace", bvSpace}};
static const EnumTable kBevelShapes = {
    {"bsBox", bsBox},           {"bsFrame", bsFrame},         {"bsTopLine", bsTopLine}, {"bsBottomLine", bsBottomLine},
    {"bsLeftLine", bsLeftLine}, {"bsRightLine", bsRightLine}, {"bsSpacer", bsSpacer}};
static const EnumTable kBevelStyles = {{"bsLowered", bsLowered}, {"bsRaised", bsRaised}};

// Lets a description carry a property that has no effect here, without storing it.
template <typename T> static void ignoreValue(T&, const FormValue&, TReaderContext&) {}

BEGIN_CLASS(TPanel)
    .Enum("BevelInner", &TPanel::SetBevelInner, kBevelCuts)
    .Enum("BevelOuter", &TPanel::SetBevelOuter, kBevelCuts)
    .Custom("BorderWidth", ignoreValue<TPanel>)
    .Custom("Alignment", ignoreValue<TPanel>)
    .Custom("Align", ignoreValue<TPanel>);
END_CLASS

BEGIN_CLASS(TBevel).Enum("Shape", &TBevel::SetShape, kBevelShapes).Enum("Style", &TBevel::SetStyle, kBevelStyles);
END_CLASS

BEGIN_CLASS(TSpeedButton)
    .Object("Glyph", &TSpeedButton::Glyph)
    .Property("NumGlyphs", &TSpeedButton::SetNumGlyphs)
    .Property("Flat", &TSpeedButton::SetFlat)
    .Custom("ShortCut", [](TSpeedButton& b, const FormValue& v, TReaderContext& ctx) {
        const AnsiString text = detail::ReadString(v, ctx);
        const std::optional<TShortCut> s = TextToShortCut(text);
        // s is empty in this case, so should Error return, the button ends up without a shortcut.
        if (!s)
            ctx.Error("'" + text + "' names no key");
        b.SetShortCut(s);
    });
END_CLASS

BEGIN_CLASS(TMenuItem)
    .Property("Caption", &TMenuItem::SetCaption)
    .Property("Enabled", &TMenuItem::SetEnabled)
    .Event("OnClick", &TMenuItem::OnClick);
END_CLASS

BEGIN_CLASS(TPopupMenu);
END_CLASS

BEGIN_CLASS(TSaveDialog)
    .Property("DefaultExt", &TSaveDialog::SetDefaultExt)
    .Property("Filter", &TSaveDialog::SetFilter)
    .Property("FileName", &TSaveDialog::SetFileName)
    .Property("Title", &TSaveDialog::SetTitle)
    .Custom("Options", ignoreValue<TSaveDialog>);
END_CLASS
