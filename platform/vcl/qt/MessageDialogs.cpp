/*
 * Prepares the message box, the text prompt and the save dialog without running them; the caller
 * owns what it gets and executes it. The save dialog keeps its name filters and extensions in two
 * lists with matching indexes, so the chosen filter leads to the extension to add. Once accepted,
 * its path is read through ChosenPath, which also stores the folder that SaveFolder offers to the
 * next dialog in the session.
 */
#include "MessageDialogs.h"

#include "QtConvert_p.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

std::unique_ptr<QMessageBox> MakeMessageBox(TMessageKind kind, const AnsiString& text, QWidget* parent,
                                            const AnsiString& detail)
{
    // A kind that is neither warning nor information is shown as an error.
    QMessageBox::Icon icon = QMessageBox::Critical;
    QString title = QStringLiteral("Erro");
    if (kind == TMessageKind::Warning)
        icon = QMessageBox::Warning, title = QStringLiteral("Aviso");
    else if (kind == TMessageKind::Information)
        icon = QMessageBox::Information, title = QStringLiteral("Informação");
    auto box = std::make_unique<QMessageBox>(icon, title, ToQString(text), QMessageBox::Ok, parent);
    // Without this, Qt may take a text with angle brackets for rich text and swallow parts of it.
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    if (!detail.empty())
        box->setDetailedText(ToQString(detail));
    return box;
}

std::unique_ptr<QInputDialog> MakePrompt(const AnsiString& caption, const AnsiString& prompt, const AnsiString& value,
                                         QWidget* parent)
{
    auto dialog = std::make_unique<QInputDialog>(parent);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setWindowTitle(ToQString(caption));
    dialog->setLabelText(ToQString(prompt));
    dialog->setTextValue(ToQString(value));
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Cancelar"));
    return dialog;
}

// Both values go into one arg call, so a "%2" inside the description is not replaced by the
// extension.
QString SaveFilterText(const AnsiString& description, const AnsiString& extension)
{
    const QString d = ToQString(description);
    if (d.contains(QLatin1String("(*")))
        return d;
    return QStringLiteral("%1 (*.%2)").arg(d, ToQString(extension));
}

// With "pdf" chosen, "report.CSV" stays as it is and "report.2024" becomes "report.2024.pdf",
// since "2024" is no known extension. An empty extension leaves the path alone.
QString SaveNameForType(const QString& path, const QString& extension, const QStringList& known)
{
    const QString suffix = QFileInfo(path).suffix();
    if (extension.isEmpty() || (!suffix.isEmpty() && known.contains(suffix, Qt::CaseInsensitive)))
        return path;
    return path + QLatin1Char('.') + extension;
}

namespace {
QString lastSaveFolder; // for the session: where the user saved last

// The file list's dates and kinds in Brazilian Portuguese, whatever the system's locale: Qt formats
// those columns with the system's.
class BrazilianDates : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Null while there is no file system model beneath; the data then passes through
        // unchanged.
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && index.column() == kModifiedColumn)
            return QLocale(QLocale::Portuguese, QLocale::Brazil)
                .toString(files->lastModified(mapToSource(index)), QStringLiteral("dd/MM/yyyy HH:mm"));
        // The kind of entry, which Qt's translations leave in English ("Folder", "pdf File").
        if (role == Qt::DisplayRole && files && index.column() == kTypeColumn) {
            const QFileInfo info = files->fileInfo(mapToSource(index));
            return info.isDir() ? QStringLiteral("Pasta") : QStringLiteral("Arquivo %1").arg(info.suffix().toUpper());
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kTypeColumn = 2, kModifiedColumn = 3;
};
} // namespace

// The remembered folder is tested each time, as it may have been deleted or unmounted since the
// last save.
QString SaveFolder()
{
    if (!lastSaveFolder.isEmpty() && QFileInfo(lastSaveFolder).isDir())
        return lastSaveFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

TSaveFileDialog::TSaveFileDialog(const TSaveRequest& request, QWidget* parent)
    : dialog_(std::make_unique<QFileDialog>(parent))
{
    std::vector<std::pair<AnsiString, AnsiString>> filters = request.Filters;
    if (filters.empty())
        filters = {{"PDF", "pdf"}, {"CSV", "csv"}, {"HTML", "html"}, {"XLSX", "xlsx"}};
    // One entry goes into each list per filter, which keeps their indexes equal. An extension
    // given as "*.pdf" is stored as "pdf".
    for (const auto& [description, extension] : filters) {
        filters_ << SaveFilterText(description, extension);
        extensions_ << ToQString(extension).remove(QLatin1Char('*')).remove(QLatin1Char('.'));
    }
    QFileDialog& d = *dialog_;
    d.setWindowTitle(request.Title.empty() ? QStringLiteral("Salvar como") : ToQString(request.Title));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setNameFilters(filters_);
    d.setDefaultSuffix(extensions_.value(0));
    d.setLabelText(QFileDialog::Accept, QStringLiteral("Salvar"));
    d.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    d.setLabelText(QFileDialog::FileName, QStringLiteral("Nome:"));
    d.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    d.setOption(QFileDialog::DontUseNativeDialog); // our own list, so its dates can be ours
    // Qt uses a proxy model just in its own file dialog, so this depends on the option set above.
    d.setProxyModel(new BrazilianDates(&d));
    // The folder is set before the file name, so that a bare default name is taken within it.
    d.setDirectory(SaveFolder());
    if (!request.DefaultName.empty())
        d.selectFile(QString::fromStdString(request.DefaultName));
    // Qt adds the suffix before it asks about overwriting, so the question names the real file.
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [this](const QString& filter) {
        dialog_->setDefaultSuffix(extensions_.value(static_cast<int>(filters_.indexOf(filter))));
    });
}

// Defined here, where QFileDialog is a complete type, as the unique_ptr needs it to delete the
// dialog.
TSaveFileDialog::~TSaveFileDialog() = default;

// Call it after acceptance, because it also records the folder. Qt adds the suffix to names
// without a dot; SaveNameForType then handles those whose ending is no known extension. No
// selected file gives an empty path and leaves the remembered folder alone.
QString TSaveFileDialog::ChosenPath() const
{
    const qsizetype filter = filters_.indexOf(dialog_->selectedNameFilter());
    const QString extension = filter >= 0 ? extensions_[filter] : QString();
    dialog_->setDefaultSuffix(extension); // Qt adds it to the files it gives
    const QStringList files = dialog_->selectedFiles();
    if (files.isEmpty())
        return {};
    const QString path = SaveNameForType(files.first(), extension, extensions_);
    lastSaveFolder = QFileInfo(path).absolutePath();
    return path;
}
