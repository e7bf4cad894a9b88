#pragma once
// The small modal dialogs: the message box, the text prompt and the save-file dialog, made ready
// for the backend to run.
#include "FileDialogs.h"
#include "Prompts.h"

#include <QStringList>

#include <memory>

class QFileDialog;
class QInputDialog;
class QMessageBox;
class QWidget;

// A detail (the technical text of a failure) goes behind the box's details button.
std::unique_ptr<QMessageBox> MakeMessageBox(TMessageKind kind, const AnsiString& text, QWidget* parent,
                                            const AnsiString& detail = {});
std::unique_ptr<QInputDialog> MakePrompt(const AnsiString& caption, const AnsiString& prompt, const AnsiString& value,
                                         QWidget* parent);

// The save dialog with the request's filters ("PDF (*.pdf)", "CSV (*.csv)", "HTML (*.html)" when
// it names none); the extension of the chosen filter is added to a name that lacks it.
class TSaveFileDialog {
public:
    TSaveFileDialog(const TSaveRequest& request, QWidget* parent);
    ~TSaveFileDialog();
    QFileDialog& Dialog() { return *dialog_; }
    // The chosen path once the dialog was accepted.
    QString ChosenPath() const;

private:
    std::unique_ptr<QFileDialog> dialog_;
    QStringList filters_;
    QStringList extensions_;
};

// "PDF (*.pdf)" for ("PDF", "pdf"); a description that names its pattern already stays as it is.
QString SaveFilterText(const AnsiString& description, const AnsiString& extension);
// The path as it is when its extension is one of known (in any case), else with "." + extension:
// the name typed decides the format when it names one, the chosen type otherwise.
QString SaveNameForType(const QString& path, const QString& extension, const QStringList& known);
// The folder a save dialog opens in: the last one used in this session, else the user's
// documents folder (XDG), else the home folder.
QString SaveFolder();
