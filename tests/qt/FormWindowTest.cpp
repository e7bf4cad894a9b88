/*
 * Checks how the Qt backend mirrors a form and its controls as widgets: the kind of window,
 * geometry, texts, fonts, colours and icons. Nearly every test shows the form, finds widgets by
 * their control's name and compares Qt's properties with fixed values or with the control's own.
 * Later tests change the controls and expect the widgets to follow, or end the form and check what
 * becomes of its window. With an MDI area the form lives in a sub-window that can serve the next
 * form; without one it is a top-level window itself.
 */
#include "QtFixture.h"

#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QToolButton>

namespace {

TEST_F(QtBackendTest, TheFormIsAFixedSizeMdiChildAtItsPlaceWithItsCaption)
{
    ShowTestForm();
    // The cast gives null for any other kind of widget, so the assertion below also proves that
    // the form's window is a sub-window.
    auto* sub = qobject_cast<QMdiSubWindow*>(backend->FormWindow(form));
    ASSERT_TRUE(sub);
    EXPECT_EQ(area->subWindowList(), QList<QMdiSubWindow*>{sub});
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Pedido Parcialmente Atendido "));
    EXPECT_EQ(sub->pos(), QPoint(300, 194));
    // This is the area inside the frame, while the position above is that of the sub-window, frame
    // included.
    EXPECT_EQ(backend->FormClient(form)->size(), QSize(316, 183));
    EXPECT_EQ(sub->minimumSize(), sub->maximumSize()); // not resizable
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(area->activeSubWindow(), sub);
    const QImage picture = backend->Grab(form);
    // The picture is as large as the sub-window, so it takes in the frame and not just the 316 by
    // 183 client area.
    EXPECT_EQ(picture.size(), sub->size());
}

struct Placement {
    const char* name;
    QRect bounds; // in the parent's widget
    // Null means the text is not compared, while "" demands that the widget shows nothing.
    const char* text;
};

// Positions count from the parent, not from the form: rbtTodosCliente and lblDeVenda can both be
// at 6, 18 because they sit in different group boxes.
const Placement kPlacements[] = {
    {"panFilial", {5, 8, 307, 34}, nullptr},
    {"lblFilial", {6, 11, 52, 13}, "Filial"},
    {"medCdFilial", {41, 8, 50, 21}, "    "},
    {"btnFilial", {97, 8, 21, 21}, nullptr},
    {"edtNmFilial", {124, 8, 176, 21}, ""},
    {"grbCliente", {5, 48, 150, 68}, "Cliente"},
    {"rbtTodosCliente", {6, 18, 60, 17}, "Todos"},
    {"rbtListaCliente", {6, 43, 60, 17}, "Lista"},
    {"grbDataPedido", {159, 48, 152, 68}, "Data Pedido"},
    {"lblDeVenda", {6, 18, 35, 13}, "de"},
    {"depDtPedIni", {41, 15, 100, 21}, "__/__/____"},
    {"bvlSeparator", {2, 120, 312, 2}, nullptr},
    {"cbbReportNames", {5, 130, 243, 21}, "Padrão"},
};

// Qt has no text accessor common to these classes, so each is tried in turn. Any other kind gives
// an empty string, so a further kind listed with text in kPlacements needs a branch here.
QString shownText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* r = qobject_cast<QRadioButton*>(w))
        return r->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

TEST_F(QtBackendTest, EveryControlIsAWidgetInItsParentsWidgetAtItsBoundsWithItsText)
{
    ShowTestForm();
    for (const Placement& p : kPlacements) {
        QWidget* w = WidgetOf(p.name);
        // An assertion, because the lines below dereference the widget; a missing one ends the
        // test and not just this round of the loop.
        ASSERT_TRUE(w) << p.name;
        TControl* c = Find<TControl>(p.name);
        EXPECT_EQ(w->parentWidget(), backend->ControlWidget(c->Parent())) << p.name;
        EXPECT_EQ(w->geometry(), p.bounds) << p.name;
        EXPECT_TRUE(w->isVisible()) << p.name;
        if (p.text) {
            EXPECT_EQ(shownText(w), QString::fromUtf8(p.text)) << p.name;
        }
    }
    EXPECT_FALSE(WidgetOf("edtNmFilial")->isEnabled());
    EXPECT_TRUE(WidgetOf("medCdFilial")->isEnabled());
    EXPECT_TRUE(WidgetOf<QRadioButton>("rbtTodosCliente")->isChecked());
    EXPECT_FALSE(WidgetOf<QRadioButton>("rbtListaCliente")->isChecked());
    EXPECT_EQ(WidgetOf<QComboBox>("cbbReportNames")->count(), 2);
}

TEST_F(QtBackendTest, FontsAreBoldWhereTheControlsSayAndAnInstalledSansFaceAtTheirPixelHeight)
{
    ShowTestForm();
    for (const char* bold : {"lblFilial", "grbDataPedido", "grbCliente", "rbtTodosCliente", "lblDeVenda"})
        EXPECT_TRUE(WidgetOf(bold)->font().bold()) << bold;
    for (const char* regular : {"medCdFilial", "edtNmFilial", "depDtPedIni", "cbbReportNames"})
        EXPECT_FALSE(WidgetOf(regular)->font().bold()) << regular;
    // QFontInfo tells which font is really used, whereas font() only repeats the request, so a
    // face that is not installed would show up here.
    const QFontInfo shown(WidgetOf("lblFilial")->font());
    EXPECT_EQ(shown.pixelSize(), 11);
    EXPECT_TRUE(shown.family() == "DejaVu Sans" || shown.family() == "Liberation Sans") << shown.family().toStdString();
}

TEST_F(QtBackendTest, InputsAreDrawnOnTheInfoColourAndDisplayFieldsOnTheButtonFace)
{
    ShowTestForm();
    const QColor info(0xFF, 0xFF, 0xE1), face(0xF0, 0xF0, 0xF0);
    EXPECT_EQ(WidgetOf("medCdFilial")->palette().color(QPalette::Base), info);
    EXPECT_EQ(WidgetOf("depDtPedIni")->palette().color(QPalette::Base), info);
    // This field is disabled, so the colour that counts is the one in the palette's Disabled
    // group.
    EXPECT_EQ(WidgetOf("edtNmFilial")->palette().color(QPalette::Disabled, QPalette::Base), face);
    // and the style paints with it: a pixel inside the code field, clear of its frame and text
    const QImage picture = backend->FormClient(form)->grab().toImage();
    // The field is 50 by 21 pixels, so 46, 10 is near its right edge at half height. mapTo turns
    // it into client coordinates, which are those of the picture.
    const QPoint inside = WidgetOf("medCdFilial")->mapTo(backend->FormClient(form), QPoint(46, 10));
    EXPECT_EQ(QColor(picture.pixel(inside)), info);
}

// Most widgets take their colours from their parent's: a parent's change must leave its
// children's own colours as they are.
TEST_F(QtBackendTest, EveryWidgetShowsItsControlsColoursWhatEverItsParentShows)
{
    ShowTestForm();
    // A control's colour may be a system colour such as clBtnFace, which has to be resolved to
    // real values before it can be compared.
    const auto colour = [](TColor c) { return QColor::fromRgb(ColorToRGB(c)); };
    // Runs over every component again after each change, so a colour that leaks from a parent into
    // some other control is caught at the step that caused it.
    const auto check = [&](const char* step) {
        for (int i = 0; i < form->ComponentCount(); ++i) {
            auto* control = dynamic_cast<TControl*>(form->Components(i));
            QWidget* w = control ? backend->ControlWidget(control) : nullptr;
            // Components that are not controls, and controls without a widget, have nothing to
            // compare.
            if (!w)
                continue;
            // Edits and combo boxes paint their background with the Base role, the other widgets
            // with Window.
            const bool input = dynamic_cast<TCustomEdit*>(control) || dynamic_cast<TComboBox*>(control);
            const QPalette p = w->palette();
            EXPECT_EQ(p.color(input ? QPalette::Base : QPalette::Window), colour(control->Color()))
                << step << ": " << control->Name();
            // The Active group is named so that a disabled control is also compared by its normal
            // text colour, not its greyed one.
            EXPECT_EQ(p.color(QPalette::Active, QPalette::WindowText), colour(control->EffectiveFont().Color()))
                << step << ": " << control->Name();
        }
    };
    check("shown");
    auto* panel = Find<TPanel>("panFilial");
    panel->SetColor(clYellow);
    check("panel yellow");
    panel->Font()->SetColor(clRed);
    check("panel text red");
    // The changes add up: the panel is still yellow with red text while the form changes around
    // it.
    form->SetColor(clAqua);
    form->Font()->SetColor(clNavy);
    check("form aqua, text navy");
    panel->SetColor(clBtnFace);
    // The panel's text is still red, so a label that now follows the panel differs from one that
    // would follow the form's navy.
    Find<TLabel>("lblFilial")->SetParentFont(true);
    check("panel back to the button face, its label on its font");
}

TEST_F(QtBackendTest, ASpeedButtonTakesNoFocusShowsItsHintAndItsGlyphHalvesWithTheCornerColourClear)
{
    ShowTestForm();
    auto* button = WidgetOf<QToolButton>("btnFilial");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Pesquisar"));
    const QImage normal = button->icon().pixmap(16, 16, QIcon::Normal).toImage();
    // Qt derives a greyed picture from the normal one when an icon has none for Disabled; the
    // exact grey expected below tells the two apart.
    const QImage disabled = button->icon().pixmap(16, 16, QIcon::Disabled).toImage();
    ASSERT_EQ(normal.size(), QSize(16, 16));
    // Pixel 0, 15 is the bottom left corner, whose colour marks what is transparent. Pixel 1, 1
    // shows that the colour is cleared elsewhere too, while the blue at 8, 8 stays opaque.
    EXPECT_EQ(qAlpha(normal.pixel(0, 15)), 0);
    EXPECT_EQ(qAlpha(normal.pixel(1, 1)), 0);
    EXPECT_EQ(normal.pixel(8, 8), qRgb(0, 0, 0xFF));
    EXPECT_EQ(disabled.pixel(8, 8), qRgb(0x80, 0x80, 0x80)); // the strip's own disabled picture
    Find<TSpeedButton>("btnFilial")->SetEnabled(false);
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(QtBackendTest, WidgetsFollowTheControlsAndGoWithTheForm)
{
    ShowTestForm();
    // The control holds single-byte text, in which \xE3 is "ã"; the widget must show it converted
    // to Unicode.
    Find<TEdit>("edtNmFilial")->SetText("Matriz S\xE3o Paulo");
    EXPECT_EQ(WidgetOf<QLineEdit>("edtNmFilial")->text(), QStringLiteral("Matriz São Paulo"));
    Find<TLabel>("lblFilial")->SetEnabled(false);
    EXPECT_FALSE(WidgetOf("lblFilial")->isEnabled());
    Find<TRadioButton>("rbtListaCliente")->SetChecked(true);
    EXPECT_TRUE(WidgetOf<QRadioButton>("rbtListaCliente")->isChecked());
    EXPECT_FALSE(WidgetOf<QRadioButton>("rbtTodosCliente")->isChecked());
    Find<TControl>("grbCliente")->SetVisible(false);
    EXPECT_FALSE(WidgetOf("grbCliente")->isVisible());
    form->SetCaption("Outro t\xEDtulo");
    EXPECT_EQ(backend->FormWindow(form)->windowTitle(), QStringLiteral("Outro título"));

    // Both pointers are taken before the delete, since the widgets cannot be looked up through the
    // form afterwards.
    QPointer<QWidget> frame = backend->FormWindow(form);
    QPointer<QWidget> field = WidgetOf("medCdFilial");
    delete form;
    form = nullptr;
    Settle();
    // The frame may outlive its form, hidden and kept for the next one, so it is tested
    // differently from the field, which must really be destroyed.
    EXPECT_TRUE(Gone(frame));
    EXPECT_TRUE(field.isNull());
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// A closed form's sub-window serves the next form, which must not tell the difference.
TEST_F(QtBackendTest, AClosedFormsSubWindowServesTheNextFormAsANewOneWould)
{
    ShowTestForm();
    QPointer<QWidget> frame = backend->FormWindow(form);
    // Picture, place and flags of the first use are the measure for the second.
    const QImage fresh = backend->Grab(form);
    const QRect place = frame->geometry();
    const Qt::WindowFlags flags = frame->windowFlags();
    QPointer<QWidget> field = WidgetOf("medCdFilial");
    form->Release();
    form = nullptr;
    Settle();
    EXPECT_TRUE(field.isNull());
    ASSERT_FALSE(frame.isNull());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(area->subWindowList().isEmpty());

    log.clear();
    ShowTestForm("frmOutro");
    auto* sub = qobject_cast<QMdiSubWindow*>(backend->FormWindow(form));
    ASSERT_TRUE(sub);
    // Had the old window been deleted, frame would be null, so equality proves reuse and not a new
    // window at the same address.
    EXPECT_EQ(sub, frame.data());
    EXPECT_EQ(area->subWindowList(), QList<QMdiSubWindow*>{sub});
    EXPECT_EQ(area->activeSubWindow(), sub);
    EXPECT_EQ(sub->widget(), backend->FormClient(form));
    EXPECT_EQ(sub->windowTitle(), QStringLiteral("Pedido Parcialmente Atendido "));
    EXPECT_EQ(sub->geometry(), place);
    EXPECT_EQ(sub->windowFlags(), flags);
    EXPECT_EQ(QtFocus(), "medCdFilial");
    // The comparison is pixel for pixel, frame included, so any trace the former form left in the
    // look of the window fails it.
    EXPECT_EQ(backend->Grab(form), fresh);

    // Minimized when it went: not kept.
    form->OnClose = [](TObject*, TCloseAction& action) { action = caMinimize; };
    // With caMinimize the close only minimizes the window, so the form still exists and is deleted
    // in that state below.
    form->Close();
    Settle();
    ASSERT_TRUE(sub->isMinimized());
    delete form;
    form = nullptr;
    Settle();
    EXPECT_TRUE(frame.isNull());
}

TEST_F(QtBackendTest, WithoutAnMdiAreaTheFormIsATopLevelWindow)
{
    // The area is taken away before the form is shown, because the kind of window is settled when
    // it is made.
    backend->SetMdiArea(nullptr);
    ShowTestForm();
    QWidget* window = backend->FormWindow(form);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isWindow());
    // Here window and client are one widget, unlike in the MDI case, so the size below is that of
    // the client area.
    EXPECT_EQ(window, backend->FormClient(form));
    EXPECT_EQ(window->size(), QSize(316, 183));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Pedido Parcialmente Atendido "));
}

// Qt keeps override cursors on a stack, each needing its own restore. If the second hourglass were
// pushed as well, a single crDefault would leave the wait cursor showing.
TEST_F(QtBackendTest, TheBusyCursorIsOneOverrideHoweverOftenItIsSet)
{
    backend->CursorChanged(crHourGlass);
    backend->CursorChanged(crHourGlass);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    backend->CursorChanged(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // A further default with no override in place must change nothing.
    backend->CursorChanged(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
