#pragma once
// The application on the Qt backend under Qt's offscreen platform: a main window with an MDI
// area, and a test form shaped like the report dialog (a branch panel, a client group, a date
// group, a report chooser), built from a description plus the two date edits of the shared library, made in code.
#include "Dateeditplus.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Package.h"
#include "QtBackend.h"
#include "QtTestWindow.h"
#include "StdCtrls.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// Rows "K00000".."K<n-1>" with a name column; counts the source's reads and can fail on one.
class TTestRows : public TRowSource {
public:
    explicit TTestRows(size_t count, size_t failAtRead = 0) : count_(count), failAt_(failAtRead) {}
    std::vector<AnsiString> ColumnTitles() const override
    {
        return {"C\xF3"
                "digo",
                "Nome"};
    }
    bool FetchMore(size_t count) override;
    size_t FetchedRows() const override { return fetched_; }
    bool AllFetched() const override { return fetched_ == count_; }
    AnsiString Cell(size_t row, size_t column) override;
    AnsiString Key(size_t row) override;
    size_t Reads() const { return reads_; }

private:
    size_t count_, failAt_, fetched_ = 0, reads_ = 0;
};

// A BMP strip of `cells` 16x16 pictures on an olive background: cell i holds a 6x6 square of
// colours[i] in its middle.
std::string MakeGlyph(const std::vector<QRgb>& colours);

class QtBackendTest : public ::testing::Test {
protected:
    QtBackendTest();
    ~QtBackendTest() override;

    // Shows the test form in the MDI area, the focus in medCdFilial; every focus event logged.
    TForm* ShowTestForm(const AnsiString& name = "frmTeste");
    template <typename T> T* Find(const char* name) const
    {
        T* c = dynamic_cast<T*>(form->FindComponent(name));
        if (!c)
            throw std::runtime_error(std::string("no control ") + name);
        return c;
    }
    QWidget* WidgetOf(const char* name) const { return backend->ControlWidget(Find<TControl>(name)); }
    template <typename W> W* WidgetOf(const char* name) const { return dynamic_cast<W*>(WidgetOf(name)); }
    static void Settle() { QtTestWindow::Settle(); }
    // A gone form's window: deleted, or hidden outside the area and empty, kept for the next form.
    static bool Gone(QWidget* frame);
    // The control whose widget holds Qt's focus ("" for none of the form's).
    AnsiString QtFocus() const;

private:
    std::unique_ptr<QtTestWindow> window_;

protected:
    QMainWindow* mainWindow;
    QMdiArea* area;
    TQtBackend* backend;
    TForm* form = nullptr;
    std::vector<AnsiString> log;

private:
    std::unique_ptr<TApplicationScope> scope_;
    HMODULE vcl_;
};
