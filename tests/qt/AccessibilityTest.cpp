// What a screen reader finds on the form's widgets, through Qt's accessibility interfaces.
#include "Contrast_p.h"
#include "Peers_p.h"
#include "QtFixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QToolButton>

#include <cmath>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

using QtAccessibility = QtBackendTest;

TEST_F(QtAccessibility, EveryControlHasItsRoleANameFromItsLabelCaptionOrHintAndTheHintAsDescription)
{
    ShowTestForm();
    // Set after the form is shown, so the description has to follow a later change. The key
    // appears only in the description, as Pesquisar (F4), while the name stays Pesquisar.
    Find<TSpeedButton>("btnFilial")->SetShortCut(TShortCut{TKey::F4, ssNone});
    struct Case {
        const char* control;
        QAccessible::Role role;
        const char* name;
        const char* description;
    };
    // A field without a caption takes its name from the label, so the code and the name field of
    // the branch are both called Filial. A control without a hint has an empty description.
    const Case cases[] = {
        {"medCdFilial", QAccessible::EditableText, "Filial", ""},
        {"edtNmFilial", QAccessible::EditableText, "Filial", ""},
        {"btnFilial", QAccessible::Button, "Pesquisar", "Pesquisar (F4)"},
        {"depDtPedIni", QAccessible::EditableText, "Data Pedido de", ""},
        {"depDtPedFin", QAccessible::EditableText, "Data Pedido até", ""},
        {"rbtTodosCliente", QAccessible::RadioButton, "Todos", ""},
        {"rbtListaCliente", QAccessible::RadioButton, "Lista", ""},
        {"grbCliente", QAccessible::Grouping, "Cliente", ""},
        // Qt names a combo box on Unix by its choice; the hint still says what it chooses.
        {"cbbReportNames", QAccessible::ComboBox, "Padrão", "Relatório"},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(WidgetOf(c.control));
        // Ends the test when a widget has no interface, since the lines below use the pointer.
        ASSERT_TRUE(a) << c.control;
        EXPECT_EQ(a->role(), c.role) << c.control;
        EXPECT_EQ(a->text(QAccessible::Name), u(c.name)) << c.control;
        EXPECT_EQ(a->text(QAccessible::Description), u(c.description)) << c.control;
    }
    // The calendar button is a child widget inside the date field and no control of the form, so
    // it is looked up through the field's widget.
    auto* calendar = WidgetOf<QLineEdit>("depDtPedIni")->findChild<QToolButton*>();
    ASSERT_TRUE(calendar);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(calendar);
    EXPECT_EQ(button->text(QAccessible::Name), u("Calendário"));
    EXPECT_EQ(button->text(QAccessible::Description), u("Calendário (F4)"));

    // The radio buttons' checked state follows the controls, both ways.
    auto* lista = Find<TRadioButton>("rbtListaCliente");
    // Checking one button must also uncheck its neighbour in what the screen reader is told.
    lista->SetChecked(true);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(WidgetOf("rbtListaCliente"))->state().checked);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(WidgetOf("rbtTodosCliente"))->state().checked);
    // Qt by default refuses to uncheck the checked button of an exclusive group, so a plain
    // setChecked(false) on the widget would leave it checked. The controls allow a group with no
    // choice, and the widgets have to show that.
    lista->SetChecked(false);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(WidgetOf("rbtListaCliente"))->state().checked)
        << "no button checked when the controls have none";
}

TEST(QtDisabledText, ReadsAtLeastFourAndAHalfToOneOnAnyBackground)
{
    for (const QColor& background :
         {QColor(0xD4, 0xD0, 0xC8), QColor(0xF0, 0xF0, 0xF0), QColor(Qt::white), QColor(0xFF, 0xFF, 0xE1),
          QColor(0x80, 0x80, 0x80), QColor(0x20, 0x20, 0x20), QColor(Qt::black)}) {
        // The colour must be able to go either way from the background. On the middle grey 0x80
        // white reaches a ratio of only about 3.9, while black reaches about 5.3, so there the
        // text has to be darker; on black it can only be lighter.
        const QColor grey = ReadableDisabledText(background);
        EXPECT_GE(ContrastRatio(grey, background), 4.5) << background.name().toStdString();
        // The upper bound keeps out full contrast such as black on white, which is 21 to 1 and
        // would look like enabled text.
        EXPECT_LT(ContrastRatio(grey, background), 7.0)
            << "still looks disabled on " << background.name().toStdString();
    }
}

} // namespace
