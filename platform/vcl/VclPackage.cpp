/*
 * Describes the _vcl package, whose one unit registers the component classes when it starts and
 * unregisters the same ones when it ends. Both loops walk kClasses, so a new class is added there
 * alone.
 */
#include "ExtCtrls.h"
#include "Forms.h"
#include "Package.h"
#include "StdCtrls.h"

namespace {
const TMetaClass* const kClasses[] = {
    &TLabel::StaticClass(),       &TEdit::StaticClass(),      &TMaskEdit::StaticClass(),  &TGroupBox::StaticClass(),
    &TRadioButton::StaticClass(), &TComboBox::StaticClass(),  &TPanel::StaticClass(),     &TBevel::StaticClass(),
    &TSpeedButton::StaticClass(), &TMenuItem::StaticClass(),  &TPopupMenu::StaticClass(), &TSaveDialog::StaticClass(),
    &TForm::StaticClass(),        &TDataModule::StaticClass()};

void initControls()
{
    for (const TMetaClass* c : kClasses)
        RegisterClass(*c);
}

void finalizeControls()
{
    for (const TMetaClass* c : kClasses)
        UnRegisterClass(*c);
}

const char* const kRequires[] = {"_rtl"};
const PackageUnit kUnits[] = {{"Controls", initControls, finalizeControls}};
// Each 1 is the length of the table before it and must change with it.
const PackageDescriptor kVcl = {"_vcl", kRequires, 1, kUnits, 1, nullptr, 0};
} // namespace

DEFINE_PACKAGE(_vcl, kVcl)
