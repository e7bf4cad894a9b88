// Opening the dialog: IniProc to the dialog shown and closed again, on the Qt backend (offscreen)
// and on the headless backend, against Qt's QUiLoader loading an equivalent .ui file into an MDI
// area and the same widgets built in code. The .ui file is written from the dialog's own controls
// (classes, names, places, texts), so both references build what the Qt backend builds.
#include "BenchGuard.h"
#include "Connections.h"
#include "Database.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "HeadlessBackend.h"
#include "HostSession.h"
#include "QtBackend.h"
#include "StdCtrls.h"
#include "UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUiLoader>
#include <QXmlStreamWriter>

#include "BenchRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// One widget of the equivalent tree.
struct WidgetNode {
    // The class picks both the class attribute in the .ui file and the constructor in buildInCode;
    // nodeOf alone decides it, so the two references cannot differ in it.
    QString qtClass, name, text;
    // Relative to the parent's corner, as Qt places children, so no level needs converting.
    QRect geometry;
    QStringList items;         // a combo box's
    std::optional<QFont> font; // set on the widget itself, not inherited
    bool withButton = false;   // a date edit's calendar button
    std::vector<WidgetNode> children;
};

// Goes through UTF-8 because fromStdString reads its bytes as UTF-8, and accented ANSI text would
// otherwise be garbled.
QString q(const AnsiString& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

// Copies a control and, by recursion, those inside it into plain values, so the tree stays usable
// after the dialog is closed. The casts are tried in order and the first match wins; a class none
// of them knows becomes a bare QWidget, which keeps its place and its children.
WidgetNode nodeOf(TControl* c)
{
    WidgetNode node;
    node.name = q(c->Name());
    node.geometry = QRect(c->Left(), c->Top(), c->Width(), c->Height());
    node.text = q(c->Text());
    if (auto* combo = dynamic_cast<TComboBox*>(c)) {
        node.qtClass = "QComboBox";
        for (const AnsiString& item : combo->Items()->Lines)
            node.items << q(item);
    } else if (dynamic_cast<TCustomEdit*>(c)) {
        node.qtClass = "QLineEdit";
        node.withButton = c->ClassName() == "TDateEditPlus";
    } else if (dynamic_cast<TLabel*>(c)) {
        node.qtClass = "QLabel";
    } else if (dynamic_cast<TGroupBox*>(c)) {
        node.qtClass = "QGroupBox";
    } else if (dynamic_cast<TRadioButton*>(c)) {
        node.qtClass = "QRadioButton";
    } else if (dynamic_cast<TSpeedButton*>(c)) {
        node.qtClass = "QToolButton";
    } else if (dynamic_cast<TPanel*>(c) || dynamic_cast<TBevel*>(c)) {
        node.qtClass = "QFrame";
    } else {
        node.qtClass = "QWidget";
    }
    // Only a windowed control can hold others; for the rest the recursion ends here.
    if (auto* w = dynamic_cast<TWinControl*>(c))
        for (int i = 0; i < w->ControlCount(); ++i)
            node.children.push_back(nodeOf(w->Controls(i)));
    return node;
}

void writeNode(QXmlStreamWriter& xml, const WidgetNode& node)
{
    xml.writeStartElement("widget");
    xml.writeAttribute("class", node.qtClass);
    xml.writeAttribute("name", node.name);
    xml.writeStartElement("property");
    xml.writeAttribute("name", "geometry");
    xml.writeStartElement("rect");
    xml.writeTextElement("x", QString::number(node.geometry.x()));
    xml.writeTextElement("y", QString::number(node.geometry.y()));
    xml.writeTextElement("width", QString::number(node.geometry.width()));
    xml.writeTextElement("height", QString::number(node.geometry.height()));
    xml.writeEndElement();
    xml.writeEndElement();
    // Present only where takeFonts found one. The size goes out as a whole number of points, which
    // is why takeFonts rounds it before both references use it.
    if (node.font) {
        xml.writeStartElement("property");
        xml.writeAttribute("name", "font");
        xml.writeStartElement("font");
        xml.writeTextElement("family", node.font->family());
        xml.writeTextElement("pointsize", QString::number(node.font->pointSize()));
        xml.writeTextElement("bold", node.font->bold() ? "true" : "false");
        xml.writeTextElement("italic", node.font->italic() ? "true" : "false");
        xml.writeEndElement();
        xml.writeEndElement();
    }
    // The text goes to a different property by class; a QFrame has none, hence the null pointer.
    const char* textProperty = node.qtClass == "QGroupBox" ? "title"
                               : node.qtClass == "QWidget" ? "windowTitle"
                               : node.qtClass == "QFrame"  ? nullptr
                                                           : "text";
    // A combo box would get "text" from the choice above, so it is left out here by name: its
    // entries follow as item elements.
    if (textProperty && node.qtClass != "QComboBox" && !node.text.isEmpty()) {
        xml.writeStartElement("property");
        xml.writeAttribute("name", textProperty);
        xml.writeTextElement("string", node.text);
        xml.writeEndElement();
    }
    for (const QString& item : node.items) {
        xml.writeStartElement("item");
        xml.writeStartElement("property");
        xml.writeAttribute("name", "text");
        xml.writeTextElement("string", item);
        xml.writeEndElement();
        xml.writeEndElement();
    }
    // The button is no control of the dialog's tree, so a node is made up for it: a square as high
    // as the edit, at its right end. An edit 100 wide and 21 high gets a button at x = 79, 21 by
    // 21.
    if (node.withButton) {
        WidgetNode button;
        button.qtClass = "QToolButton";
        button.name = node.name + "Button";
        button.geometry = QRect(node.geometry.width() - node.geometry.height(), 0, node.geometry.height(),
                                node.geometry.height());
        writeNode(xml, button);
    }
    for (const WidgetNode& child : node.children)
        writeNode(xml, child);
    xml.writeEndElement();
}

// The root's name serves twice, as the file's class element and as the name of the outermost
// widget.
QByteArray uiFile(const WidgetNode& form)
{
    QByteArray text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement("ui");
    xml.writeAttribute("version", "4.0");
    xml.writeTextElement("class", form.name);
    writeNode(xml, form);
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

// Builds the widget, then its children with it as parent, so deleting the returned root frees them
// all. With a null parent the root belongs to the caller.
QWidget* buildInCode(const WidgetNode& node, QWidget* parent)
{
    QWidget* w = nullptr;
    if (node.qtClass == "QLabel")
        w = new QLabel(node.text, parent);
    else if (node.qtClass == "QLineEdit")
        w = new QLineEdit(node.text, parent);
    else if (node.qtClass == "QGroupBox")
        w = new QGroupBox(node.text, parent);
    else if (node.qtClass == "QRadioButton")
        w = new QRadioButton(node.text, parent);
    else if (node.qtClass == "QToolButton") {
        auto* button = new QToolButton(parent);
        button->setText(node.text);
        w = button;
    } else if (node.qtClass == "QComboBox") {
        auto* combo = new QComboBox(parent);
        combo->addItems(node.items);
        w = combo;
    } else if (node.qtClass == "QFrame")
        w = new QFrame(parent);
    else {
        w = new QWidget(parent);
        w->setWindowTitle(node.text);
    }
    w->setObjectName(node.name);
    w->setGeometry(node.geometry);
    if (node.font)
        w->setFont(*node.font);
    if (node.withButton)
        (new QToolButton(w))
            ->setGeometry(node.geometry.width() - node.geometry.height(), 0, node.geometry.height(),
                          node.geometry.height());
    for (const WidgetNode& child : node.children)
        buildInCode(child, w);
    return w;
}

// Lets Qt deliver what is pending: showing, painting, deferred deletions.
void settle()
{
    // Delivering one event can post others, hence several rounds. Deferred deletions are sent
    // explicitly because processEvents leaves them pending when no event loop runs.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Holds what the benchmarks share, made once before any is timed: the main window with its MDI
// area, the sample database, the widget tree and the .ui file. The constructor's order matters:
// the database comes before the sessions that open it, the tree before its fonts, and the fonts
// before the file that records them.
class OpenEnvironment {
public:
    OpenEnvironment()
    {
        // The window owns the area from here on, so area_ is never deleted by this class.
        window_.setCentralWidget(area_);
        window_.resize(1000, 750);
        window_.show();
        settle();
        settings_.Database.Kind = DatabaseKind::Firebird;
        settings_.Database.Path = folder_.filePath("pedidos.fdb");
        CreateSampleDatabase(settings_.Database, EncodeDate(2026, 12, 1));
        settings_.BranchCode = "0001";
        settings_.ReportDirectory = QStringLiteral(PED_SOURCE_DIR "/data/reports");
        settings_.CreateIfMissing = false;

        // The dialog's control tree, once, for the .ui file and the widgets built in code.
        {
            // The inner block ends the headless session before takeFonts starts one on Qt. The
            // session refers to the backend, so it is declared after it and destroyed first.
            THeadlessBackend headless;
            HostSession session(settings_, headless);
            session.OpenDialog();
            TCustomForm* dialog = session.Dialog();
            if (!dialog)
                throw EInvalidOperation("IniProc showed no dialog");
            form_ = nodeOf(dialog);
            // The root stands for the client area only: the MDI subwindow adds its own frame and
            // title bar, so the dialog's outer size and position would be wrong here.
            form_.qtClass = "QWidget";
            form_.geometry = QRect(0, 0, dialog->ClientWidth(), dialog->ClientHeight());
            User::Close(dialog);
        }
        // Must come before uiFile, which writes the fonts stored in form_.
        takeFonts();
        uiPath_ = folder_.filePath("Ped03400.ui");
        QFile ui(uiPath_);
        // The file is closed, and so flushed, when the constructor ends, before a benchmark reads
        // it.
        if (!ui.open(QIODevice::WriteOnly) || ui.write(uiFile(form_)) < 0)
            throw EInvalidOperation("Cannot write " + FromQString(uiPath_));
    }

    QMdiArea& Area() { return *area_; }

    // The fonts the Qt backend sets on the widgets themselves, as a point size that the offscreen
    // platform's resolution turns into the same pixels.
    void takeFonts()
    {
        TQtBackend backend(area_);
        HostSession session(settings_, backend);
        session.OpenDialog();
        settle();
        TCustomForm* dialog = session.Dialog();
        // A std::function, because the lambda has to call itself for the children.
        std::function<void(WidgetNode&)> take = [&](WidgetNode& node) {
            auto* control = dynamic_cast<TControl*>(dialog->FindComponent(FromQString(node.name)));
            // Widgets are matched to nodes by control name; a name that finds no control takes the
            // form's client widget.
            QWidget* w = control ? backend.ControlWidget(control) : backend.FormClient(dialog);
            // Qt sets this attribute where a font was set on the widget itself; inherited fonts
            // are skipped, since the references inherit them too.
            if (w && w->testAttribute(Qt::WA_SetFont)) {
                QFont f = w->font();
                // One point is 1/72 inch: at 96 dpi, 12 pixels give 9 points, and 11 pixels give
                // 8.25, which the next line rounds to 8. The font must have been set in pixels, as
                // pixelSize() is -1 otherwise.
                f.setPointSizeF(f.pixelSize() * 72.0 / w->logicalDpiY());
                node.font = QFont(f.family(), static_cast<int>(f.pointSizeF() + 0.5), f.weight(), f.italic());
            }
            for (WidgetNode& child : node.children)
                take(child);
        };
        take(form_);
        User::Close(dialog);
        settle();
    }
    const HostSettings& Settings() const { return settings_; }
    const WidgetNode& Form() const { return form_; }
    const QString& UiPath() const { return uiPath_; }

private:
    // Declared first, so destroyed last: the folder with the database and the .ui file goes after
    // the window.
    QTemporaryDir folder_;
    QMainWindow window_;
    QMdiArea* area_ = new QMdiArea;
    HostSettings settings_;
    WidgetNode form_;
    QString uiPath_;
};

// main frees it while the QApplication still exists, because it holds widgets.
std::unique_ptr<OpenEnvironment> environment;

// IniProc, the dialog shown, closed and freed.
void openAndClose(benchmark::State& state, TWidgetBackend& backend, bool qt)
{
    // One session serves all the iterations, so making it is not timed; each iteration opens a new
    // dialog.
    HostSession session(environment->Settings(), backend);
    for (auto _ : state) {
        session.OpenDialog();
        if (qt)
            settle();
        // Fetched anew each time, as the previous iteration's dialog has been freed.
        TCustomForm* dialog = session.Dialog();
        if (!dialog)
            throw EInvalidOperation("IniProc showed no dialog");
        User::Close(dialog);
        if (qt)
            settle();
        if (session.Dialog())
            throw EInvalidOperation("the dialog was not freed on close");
    }
}

// Uses the same MDI area as the two references, so all three show their windows under the same
// conditions.
void OpenDialogQt(benchmark::State& state)
{
    Guarded(state, [&] {
        TQtBackend backend(&environment->Area());
        openAndClose(state, backend, true);
    });
}

// With no Qt widgets and no settle(), what remains is the cost of the dialog's own code on this
// backend.
void OpenDialogHeadless(benchmark::State& state)
{
    Guarded(state, [&] {
        THeadlessBackend backend;
        openAndClose(state, backend, false);
    });
}

// As the dialog's window: its fixed client size, its title.
void showInArea(QWidget* form)
{
    // Fixed before the form is added, so that the subwindow cannot stretch it.
    form->setFixedSize(form->size());
    QMdiSubWindow* sub = environment->Area().addSubWindow(form);
    sub->show();
    settle();
    // The subwindow owns the form, so this frees both; the caller must not use the form
    // afterwards.
    delete sub;
    settle();
}

void OpenUiLoader(benchmark::State& state)
{
    Guarded(state, [&] {
        QUiLoader loader; // made once: what is timed is loading the file
        for (auto _ : state) {
            // Opened in every iteration, so reading and parsing the file are part of the time.
            QFile file(environment->UiPath());
            if (!file.open(QIODevice::ReadOnly))
                throw EInvalidOperation("Cannot read " + FromQString(environment->UiPath()));
            QWidget* form = loader.load(&file);
            if (!form)
                throw EInvalidOperation(FromQString(loader.errorString()));
            showInArea(form);
        }
    });
}

void OpenWidgetsInCode(benchmark::State& state)
{
    Guarded(state, [&] {
        for (auto _ : state)
            showInArea(buildInCode(environment->Form(), nullptr));
    });
}

// PED_BENCH_ITERATIONS=N runs each benchmark exactly N times, so that profiles of two builds
// compare like with like.
void timing(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond);
    // An unset or non-numeric variable reads as 0 and falls to the two-second minimum. The library
    // takes either a fixed count or a minimum time, not both.
    if (const int n = qEnvironmentVariableIntValue("PED_BENCH_ITERATIONS"); n > 0)
        b->Iterations(n);
    else
        b->MinTime(2);
}

BENCHMARK(OpenDialogQt)->Apply(timing);
BENCHMARK(OpenUiLoader)->Apply(timing);
BENCHMARK(OpenWidgetsInCode)->Apply(timing);
BENCHMARK(OpenDialogHeadless)->Apply(timing);

} // namespace

int main(int argc, char** argv)
{
    // Has to be set before QApplication is made, which chooses its platform then; a value already
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!InitBenchmarks(argc, argv))
        return 2;
    try {
        // Needs the QApplication, since the constructor makes widgets.
        environment = std::make_unique<OpenEnvironment>();
    } catch (const Exception& e) {
        std::fprintf(stderr, "bench_open: %s\n", AnsiToUtf8(e.Message()).c_str());
        return 1;
    }
    const int status = RunBenchmarks("bench_open");
    // Released by hand, because as a global it would otherwise outlive the QApplication and
    // destroy its widgets too late.
    environment.reset();
    benchmark::Shutdown();
    return status;
}
