// Makes the README's pictures: the main window with the dialog, the search list, the picker, a
// preview and a date field's periods, on a fresh sample database. Run under a display (scripts/screenshots.sh uses
// Xvfb).
//   pedhost_screenshots OUTDIR
#include "DataFolder.h"
#include "Database.h"
#include "HostSession.h"
#include "MainWindow.h"
#include "QtBackend.h"
#include "StdCtrls.h"
#include "UserInput.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>

namespace {

// Handling one event often posts another, such as a repaint after a layout, so the queue is
// emptied twenty times. No pass waits: a timer that isn't due yet stays pending.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

template <typename T> T* control(TCustomForm* dialog, const char* name)
{
    // The cast gives null both for a name the dialog lacks and for a component of another type, so
    // either one ends in the error below.
    auto* c = dynamic_cast<T*>(dialog->FindComponent(name));
    if (!c)
        throw std::runtime_error(std::string("no control ") + name);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    // Built before the argument count is checked, because QApplication takes Qt's own options,
    // such as -platform, out of argc and argv.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: pedhost_screenshots OUTDIR\n";
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    QTemporaryDir data;
    HostSettings settings;
    settings.Database.Kind = DatabaseKind::Firebird;
    settings.Database.Path = data.filePath("pedidos.fdb");
    settings.ReportDirectory = DataFolder("reports");

    // The order of declaration matters: the backend works on the window's area and the session on
    // both, so the session, inside the try block, goes first and the window outlives them.
    MainWindow window;
    TQtBackend backend(window.Area());
    try {
        CreateSampleDatabase(settings.Database); // only the default place gets it by itself
        HostSession session(settings, backend);
        window.SetSession(&session);
        window.resize(680, 480);
        window.show();
        settle();
        session.OpenDialog();
        settle();
        TCustomForm* dialog = session.Dialog();
        window.grab().save(out + "/dialog.png");

        User::Type(control<TWinControl>(dialog, "depDtPedIni"), "01/06/2026");
        User::Type(control<TWinControl>(dialog, "depDtPedFin"), "30/11/2026");
        backend.SyncFocus();
        settle();
        window.grab().save(out + "/dialog-filled.png");

        auto grabAndClose = [&](const QString& name, bool accept) {
            // The hook stays set after this call returns, so name and accept are captured by copy.
            // The timer belongs to the dialog and is dropped if that goes first; the 400 ms give
            // it time to paint.
            backend.OnDialogShown = [&, name, accept](QDialog& d) {
                QTimer::singleShot(400, &d, [&d, name, out, accept] {
                    d.grab().save(out + "/" + name);
                    accept ? d.accept() : d.reject();
                });
            };
        };
        // The hook is set before the click that opens the dialog, and each later call replaces it,
        // so every picture gets its own file name.
        grabAndClose("search.png", false);
        User::Click(control<TControl>(dialog, "btnFilial"));
        settle();

        User::Click(control<TControl>(dialog, "rbtListaCliente"));
        grabAndClose("picker.png", false);
        User::Click(control<TControl>(dialog, "btnCliente"));
        User::Click(control<TControl>(dialog, "rbtTodosCliente"));
        settle();

        grabAndClose("preview.png", false);
        User::Click(control<TControl>(dialog, "sbtPreview"));
        settle();
        backend.OnDialogShown = nullptr;

        // A right click on the end date: the window with the menu over it, "Este mês" highlighted.
        QTimer::singleShot(400, &window, [&window, out] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Index 3 is the fourth entry, hence the test for more than three.
            if (menu->actions().size() > 3)
                menu->setActiveAction(menu->actions()[3]);
            // Lets the highlight be painted before the screen is read.
            QApplication::processEvents();
            // The menu is a top-level window that can reach past the main one, so window.grab()
            // would miss it; the screen is read over the rectangle that holds both.
            const QRect shown = window.frameGeometry().united(menu->geometry());
            window.screen()
                ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                .save(out + "/date-periods.png");
            // Return chooses the highlighted entry and closes the menu.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        window.resize(680, 600); // room for the menu under the dialog
        settle();
        User::ContextMenu(control<TControl>(dialog, "depDtPedFin"));
        backend.SyncFocus();
        settle();
    } catch (const std::exception& e) {
        std::cerr << "pedhost_screenshots: " << AnsiToUtf8(e.what()) << "\n";
        return 1;
    }
    std::cout << "pictures in " << out.toStdString() << "\n";
    return 0;
}
