/*
 * Builds what the Qt tests share: one QApplication for the process, a fresh window, backend and
 * application scope for each test, and a form read from text and completed in code. ShowTestForm
 * sets `form`, on which Find, WidgetOf and QtFocus then work, and hooks its windowed controls so
 * that focus moves end up in `log`. The destructor takes everything down in a fixed order, forms
 * first. The file also holds the row source and the glyph maker for tests that need data or
 * pictures.
 */
#include "QtFixture.h"

#include "Reader.h"

#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QtTest/QTest>

namespace {

// QApplication keeps references to argc and argv, so both are static and live as long as it does.
// The instance is made on the first call, shared by later ones and never deleted.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_qt";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

// Tests rely on details here: the mask and length of medCdFilial, the disabled edtNmFilial, and
// the empty upper right of grbDataPedido, where ShowTestForm puts the date edits.
const char kTestForm[] = R"(object frmTeste: TForm
  Left = 300
  Top = 194
  BorderStyle = bsSingle
  Caption = 'Pedido Parcialmente Atendido '
  ClientHeight = 183
  ClientWidth = 316
  Color = clBtnFace
  FormStyle = fsMDIChild
  object panFilial: TPanel
    Left = 5
    Top = 8
    Width = 307
    Height = 34
    BevelInner = bvRaised
    BevelOuter = bvLowered
    TabOrder = 0
    object lblFilial: TLabel
      Left = 6
      Top = 11
      Width = 52
      Height = 13
      AutoSize = False
      Caption = 'Filial'
      FocusControl = medCdFilial
      Font.Name = 'MS Sans Serif'
      Font.Height = -11
      Font.Style = [fsBold]
      ParentFont = False
    end
    object btnFilial: TSpeedButton
      Left = 97
      Top = 8
      Width = 21
      Height = 21
      Hint = 'Pesquisar'
      NumGlyphs = 2
      ParentShowHint = False
    end
    object medCdFilial: TMaskEdit
      Left = 41
      Top = 8
      Width = 50
      Height = 21
      Color = clInfoBk
      EditMask = '>aaaa;0; '
      MaxLength = 4
      TabOrder = 0
    end
    object edtNmFilial: TEdit
      Left = 124
      Top = 8
      Width = 176
      Height = 21
      Color = clBtnFace
      Enabled = False
      TabOrder = 1
    end
  end
  object grbDataPedido: TGroupBox
    Left = 159
    Top = 48
    Width = 152
    Height = 68
    Caption = 'Data Pedido'
    Font.Name = 'MS Sans Serif'
    Font.Height = -11
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 2
    object lblDeVenda: TLabel
      Left = 6
      Top = 18
      Width = 35
      Height = 13
      AutoSize = False
      Caption = 'de'
    end
    object lblAteVenda: TLabel
      Left = 6
      Top = 43
      Width = 35
      Height = 13
      AutoSize = False
      Caption = 'at'#233
    end
  end
  object grbCliente: TGroupBox
    Left = 5
    Top = 48
    Width = 150
    Height = 68
    Caption = 'Cliente'
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 1
    object rbtTodosCliente: TRadioButton
      Left = 6
      Top = 18
      Width = 60
      Height = 17
      Caption = 'Todos'
      Checked = True
      TabOrder = 0
      TabStop = True
    end
    object rbtListaCliente: TRadioButton
      Left = 6
      Top = 43
      Width = 60
      Height = 17
      Caption = 'Lista'
      TabOrder = 1
    end
  end
  object bvlSeparator: TBevel
    Left = 2
    Top = 120
    Width = 312
    Height = 2
    Shape = bsTopLine
  end
  object cbbReportNames: TComboBox
    Left = 5
    Top = 130
    Width = 243
    Height = 21
    Style = csDropDownList
    Hint = 'Relat'#243'rio'
    Items.Strings = (
      'Padr'#227'o'
      'Resumo')
    ItemIndex = 0
    TabOrder = 3
  end
end
)";

// Latin-1 bytes, like the other control texts. Cell walks through them with row % 5, so a change
// in their number must be made there too.
const char* const kNames[] = {"Silva", "Souza", "Ara\xFAjo", "Oliveira", "Pereira"};

} // namespace

// Fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

// Returns true when the call fetched rows and false once all were there before it. With 250 rows
// and reads of 100, fetched_ goes 100, 200, 250 with true each time; the fourth read gives false
// and still counts in Reads().
bool TTestRows::FetchMore(size_t count)
{
    ++reads_;
    // Throws before fetched_ moves and for that one read, so a further call carries on where the
    // last good one stopped. Zero means no failure.
    if (failAt_ && reads_ == failAt_)
        throw std::runtime_error("the rows could not be read");
    if (fetched_ == count_)
        return false;
    fetched_ = std::min(count_, fetched_ + count);
    return true;
}

AnsiString TTestRows::Cell(size_t row, size_t column)
{
    // Catches a reader that asks ahead of FetchMore.
    if (row >= fetched_)
        throw std::out_of_range("row not fetched");
    // Row 7 gives "K00007" in column 0; any other column gives the name at index 2 followed by "
    // 7".
    return column == 0 ? Key(row) : AnsiString(kNames[row % 5]) + " " + IntToStr(static_cast<long long>(row));
}

// Five padded digits keep the text order equal to the row order up to row 99999. Larger numbers
// just grow longer, and 24 bytes hold even a 20-digit one with the K and the end mark.
AnsiString TTestRows::Key(size_t row)
{
    char key[24];
    std::snprintf(key, sizeof key, "K%05zu", row);
    return key;
}

std::string MakeGlyph(const std::vector<QRgb>& colours)
{
    QImage image(16 * static_cast<int>(colours.size()), 16, QImage::Format_RGB32);
    image.fill(qRgb(0x80, 0x80, 0x00));
    QPainter p(&image);
    // A margin of 5 on each side centres the 6 dots in a cell of 16; the square of cell 1 covers x
    // 21 to 26.
    for (size_t i = 0; i < colours.size(); ++i)
        p.fillRect(static_cast<int>(i) * 16 + 5, 5, 6, 6, QColor(colours[i]));
    // Drawing has to be over before the image is saved. The string returned holds raw BMP bytes,
    // zeros included.
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data().toStdString();
}

QtBackendTest::QtBackendTest()
{
    // Qt allows no widget before its application object, so this precedes the window. The backend
    // comes from that window, and the scope needs the backend.
    app();
    window_ = std::make_unique<QtTestWindow>();
    mainWindow = window_->MainWindow;
    area = window_->Area;
    backend = window_->Backend.get();
    scope_ = std::make_unique<TApplicationScope>(*backend);
    vcl_ = LoadPackage("_vcl");
}

QtBackendTest::~QtBackendTest()
{
    // The forms go first, while the application they report to is whole.
    while (Screen && !Screen->Forms().empty())
        delete Screen->Forms().back();
    // Reset by hand, since members are otherwise destroyed after this body, which would be after
    // the package is unloaded.
    scope_.reset();
    window_.reset();
    UnloadPackage(vcl_);
}

TForm* QtBackendTest::ShowTestForm(const AnsiString& name)
{
    AnsiString text = kTestForm;
    // Replaces the first match, the name in the heading line; 8 is the length of "frmTeste". A
    // second call makes another form, and Find then looks in the newer one.
    text.replace(text.find("frmTeste"), 8, name);
    form = new TForm(Application);
    ReadComponentText(form, text, name + ".dfm");
    auto* group = Find<TGroupBox>("grbDataPedido");
    for (int i = 0; i < 2; ++i) {
        auto* date = new TDateEditPlus(form);
        date->SetName(i == 0 ? "depDtPedIni" : "depDtPedFin");
        date->SetParent(group);
        date->SetBounds(41, i == 0 ? 15 : 39, 100, 21);
        date->SetColor(clInfoBk);
        date->SetParentFont(false);
        date->SetTabOrder(i);
    }
    Find<TSpeedButton>("btnFilial")->Glyph()->SetData(MakeGlyph({qRgb(0, 0, 0xFF), qRgb(0x80, 0x80, 0x80)}));
    // Runs after the date edits exist, so they are logged too, and before the form gets its first
    // focus. Tests that compare the whole log clear it first.
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(form->Components(i))) {
            w->OnEnter = [this, w](TObject*) { log.push_back("enter " + w->Name()); };
            w->OnExit = [this, w](TObject*) { log.push_back("exit " + w->Name()); };
        }
    form->SetActiveControl(Find<TWinControl>("medCdFilial"));
    form->Show();
    Settle();
    return form;
}

// A null frame counts as gone, so a caller whose window may be deleted needs a pointer that Qt
// sets to null. A window of another type is not gone, nor is a hidden one that keeps a parent or a
// content widget.
bool QtBackendTest::Gone(QWidget* frame)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(frame);
    return !frame || (sub && !sub->isVisible() && !sub->parent() && !sub->widget());
}

// Compares with each control's own widget, so focus in some inner child of it reads "(other)", as
// does focus outside the form. "" means that no widget has the focus.
AnsiString QtBackendTest::QtFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return "";
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(form->Components(i)); c && backend->ControlWidget(c) == focus)
            return c->Name();
    return focus == backend->FormClient(form) ? "(form)" : "(other)";
}
