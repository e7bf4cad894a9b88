/*
 * Saves a laid-out report as PDF, CSV, HTML or XLSX, chosen by SaveReport from the path's
 * extension. The text formats stream through FileBuffer into an AtomicFile, the workbook is built
 * under an AtomicFile's temporary name, and the PDF relies on QSaveFile. In each case the output
 * is committed last, so a cancel or an error on the way leaves an existing regular file as it was.
 * Cells arrive as formatted text, which shownNumber and shownDate read back where a format needs
 * real values.
 */
#include "ReportWriters.h"

#include "ReportDefinition.h"
#include "ReportPainter.h"
#include "ReportTexts.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A path in UTF-8 as messages (code page 1252) hold it: what 1252 lacks is kept as an escape.
AnsiString shownPath(const std::string& utf8) { return Utf8ToAnsi(utf8); }

// Takes UTF-8 for both arguments and converts them for the message. It does not return, so callers
// need no error path after it.
[[noreturn]] void cannotWrite(const std::string& path, const std::string& reason)
{
    throw EReportError(ReportTexts::CannotSave(shownPath(path), shownPath(reason)));
}

// A file written beside its target under a temporary name, renamed into place when complete: a
// failed write leaves the old file as it was and nothing else. A target that exists and is no
// regular file (a device, a pipe) is written in place, since renaming would replace the node.
class AtomicFile {
public:
    // The temporary name extends the target's own path, which keeps both in one directory: a
    // rename works only within one file system.
    explicit AtomicFile(std::string path) : path_(std::move(path)), temporary_(path_ + ".XXXXXX")
    {
        struct stat target {};
        // A failed stat, as for a file that does not exist yet, leads to the temporary file.
        if (::stat(path_.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
            direct_ = true;
            temporary_ = path_;
            fd_ = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd_ < 0)
                cannotWrite(path_, std::strerror(errno));
            return;
        }
        // mkstemp writes the name it chose into temporary_, which later steps use. It creates the
        // file for the owner alone, so the mode is then widened to that of an ordinary new file:
        // with umask 022, 0666 becomes 0644.
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0)
            cannotWrite(path_, std::strerror(errno));
        ::fchmod(fd_, 0666 & ~currentUmask());
    }
    // An open descriptor here means Commit did not get as far as closing it, so the partial file
    // is dropped. A target written in place is closed but not removed.
    ~AtomicFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            if (!direct_)
                ::unlink(temporary_.c_str());
        }
    }
    // A copy would close the same descriptor and unlink the same file twice.
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& TemporaryPath() const { return temporary_; }

    void Write(std::string_view bytes)
    {
        // One write may take just part of the bytes, so the rest is offered again until none is
        // left.
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            // A signal interrupted the call before anything was written; trying again loses
            // nothing.
            if (n < 0 && errno == EINTR)
                continue;
            // A write of 0 bytes sets no errno, so it is reported as a full disk.
            if (n <= 0)
                cannotWrite(path_, std::strerror(n < 0 ? errno : ENOSPC));
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    // The order is sync, close, rename: the new name appears only once the contents have been
    // handed to the disk.
    void Commit()
    {
        if (direct_) {
            const int closed = ::close(fd_);
            // Cleared before the result is checked, so that the destructor does not close the
            // descriptor again if this throws.
            fd_ = -1;
            if (closed != 0)
                cannotWrite(path_, std::strerror(errno));
            return;
        }
        // EINVAL means the file cannot be synced at all, which is accepted. On other errors the
        // descriptor is still open and the destructor cleans up.
        if (::fsync(fd_) != 0 && errno != EINVAL)
            cannotWrite(path_, std::strerror(errno));
        const int closed = ::close(fd_);
        fd_ = -1;
        // Closing can report a write error that was delayed, so a failed close also prevents the
        // rename.
        if (closed != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
            // Saved first because unlink may overwrite errno. The unlink is done here since the
            // destructor skips a file whose descriptor is already cleared.
            const int error = errno;
            ::unlink(temporary_.c_str());
            cannotWrite(path_, std::strerror(error));
        }
    }

private:
    // The umask can be read only by setting it, so it is set to 0 and then put back.
    static mode_t currentUmask()
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }
    std::string path_, temporary_;
    int fd_ = -1;
    bool direct_ = false;
};

// An ostream buffer that writes through an AtomicFile in blocks.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(AtomicFile& file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }
    // Writes out what is pending and empties the buffer. Failures leave as exceptions from Write,
    // so the result is 0 whenever it returns.
    int sync() override
    {
        file_.Write(std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())));
        setp(buffer_, buffer_ + sizeof buffer_);
        return 0;
    }
    // Called when the buffer is full. After sync there is room, so sputc stores the character
    // without coming back here.
    int_type overflow(int_type c) override
    {
        sync();
        if (c != traits_type::eof())
            sputc(static_cast<char>(c));
        // Even for eof the result must differ from eof, which would tell the stream that the write
        // failed.
        return traits_type::not_eof(c);
    }

private:
    AtomicFile& file_;
    char buffer_[1 << 16];
};

// The last step of a save, which may wait long on the disk (the sync of a commit, packing a
// workbook), runs on a worker while progress keeps being told, so the window goes on painting.
// A cancel asked then is too late: the file is being put in place.
template <typename Finish> void finishTelling(const TReportProgress& progress, size_t total, Finish&& finish)
{
    // With nobody to tell, the step runs on the caller's own thread.
    if (!progress) {
        finish();
        return;
    }
    // The task catches what the step throws and keeps it in the future; an exception leaving a
    // bare thread would end the program.
    std::packaged_task<void()> task(std::forward<Finish>(finish));
    std::future<void> finished = task.get_future();
    std::thread worker(std::move(task));
    // Progress is told at least once, then about every 15 ms, from the calling thread. The step
    // may use the caller's locals by reference because the join comes before the return.
    do
        progress(total, total);
    while (finished.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready);
    worker.join();
    finished.get(); // what the step threw
}

// Writes through a stream into the file and commits it; write errors pass as EReportError.
template <typename Write>
void writeText(const std::string& path, const TReportProgress& progress, size_t total, Write&& write)
{
    AtomicFile file(path);
    FileBuffer buffer(file);
    std::ostream out(&buffer);
    // A stream normally swallows what its buffer throws and only sets badbit; with this mask it
    // passes the original exception on.
    out.exceptions(std::ios::badbit);
    write(out); // a failed write rethrows the buffer's EReportError
    // Needed before the commit: neither the stream nor the buffer writes out its remainder when
    // destroyed, so the end of the report would be missing.
    out.flush();
    finishTelling(progress, total, [&] { file.Commit(); });
}

// Quotes a field holding the separator, a quote or a line break, or with a space at either end
// that a reader might trim. Inner quotes are doubled: a;b "c" becomes "a;b ""c""".
std::string csvField(const std::string& s)
{
    const bool quote = s.find_first_of(";\"\r\n") != std::string::npos ||
                       (!s.empty() && (s.front() == ' ' || s.back() == ' '));
    if (!quote)
        return s;
    std::string out = "\"";
    for (char c : s)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A number as the layout formats it (thousands dots, decimal comma), nullopt for anything else.
std::optional<double> shownNumber(const AnsiString& cell)
{
    std::string plain;
    for (char c : cell) {
        if (c == '.')
            continue;
        // Any other character, such as the slash of a date or the "?" of a value too long to
        // format, makes the cell text.
        if (c != ',' && c != '-' && (c < '0' || c > '9'))
            return std::nullopt;
        plain += c == ',' ? '.' : c;
    }
    if (plain.empty() || plain == "-")
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(plain.c_str(), &end);
    // Minus signs pass the filter anywhere, so "1-2" is refused here: parsing stops after the 1.
    if (end != plain.c_str() + plain.size())
        return std::nullopt;
    return value;
}

// dd/mm/yyyy
std::optional<lxw_datetime> shownDate(const AnsiString& cell)
{
    int d = 0, m = 0, y = 0;
    char tail = 0;
    // A result of 3 means three numbers and nothing after them, since a leftover character would
    // fill tail and make it 4. "05/03/2024" gives year 2024, month 3, day 5.
    if (cell.size() != 10 || std::sscanf(cell.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail) != 3)
        return std::nullopt;
    // Spreadsheet dates start in 1900; an earlier one is refused here and stays text.
    if (m < 1 || m > 12 || d < 1 || d > 31 || y < 1900)
        return std::nullopt;
    return lxw_datetime{y, m, d, 0, 0, 0};
}

// A column without a recorded type counts as text, the case in which cells are neutralised.
TReportCellType columnType(const TReportDocument& d, size_t c)
{
    return c < d.ColumnTypes.size() ? d.ColumnTypes[c] : TReportCellType::Text;
}

// A detail cell for the text formats: numbers and dates as shown, any other text neutralised.
std::string typedCell(const TReportDocument& d, size_t c, const AnsiString& cell)
{
    const TReportCellType type = columnType(d, c);
    // The check keeps negative numbers usable: "-5,00" passes unchanged in a number column, but
    // gets an apostrophe in a text column.
    if ((type == TReportCellType::Number && shownNumber(cell)) || (type == TReportCellType::Date && shownDate(cell)))
        return AnsiToUtf8(cell);
    return NeutraliseCell(AnsiToUtf8(cell));
}

std::string html(const AnsiString& text)
{
    std::string out;
    // Works on UTF-8 bytes. The bytes of a multi-byte character are all above the ASCII range, so
    // none can match a case.
    for (char c : AnsiToUtf8(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

const char* rowClass(TReportRow::Kind k)
{
    // The names tie rows to the rules in WriteReportHtml's style block, so a change here needs the
    // same change there.
    switch (k) {
    case TReportRow::Group: return "group";
    case TReportRow::Subtotal: return "subtotal";
    case TReportRow::Total: return "total";
    case TReportRow::Detail: break;
    }
    return "detail";
}

bool numeric(const TReportDocument& d, size_t c) { return c < d.NumericColumns.size() && d.NumericColumns[c]; }

// Tells progress of every 512th row (and each page): a cancel ends the write with EAbort.
void tell(const TReportProgress& progress, size_t done, size_t total, size_t every = 512)
{
    // Zero is a multiple too, so progress is asked before the first row, then at 512, 1024 and so
    // on. A false answer cancels.
    if (progress && done % every == 0 && !progress(done, total))
        Abort();
}

void writePdf(const TReportDocument& document, const std::string& path, const TReportProgress& progress)
{
    // Drawing text needs Qt's font support, which exists only under a QGuiApplication; a plain
    // console application is refused before a file is opened.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EReportError(shownPath(path) +
                           ": saving as PDF needs the graphical session (no QGuiApplication is running)");
    // Writes to a temporary file that replaces the target on commit and is discarded if the
    // function leaves earlier.
    QSaveFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::WriteOnly))
        cannotWrite(path, file.errorString().toStdString());
    {
        QPdfWriter writer(&file);
        const int dpi = 600;
        writer.setResolution(dpi);
        writer.setPageSize(QPageSize(QSizeF(document.PageWidth, document.PageHeight), QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(QString::fromStdString(AnsiToUtf8(document.Title)));
        writer.setCreator(QStringLiteral("Ped03400"));
        // Declared after the writer so that it is destroyed first when a cancel or an error leaves
        // this block.
        QPainter painter;
        if (!painter.begin(&writer))
            cannotWrite(path, "the PDF cannot be started");
        // The layout is in millimetres, so the painter is given dots per millimetre: 600 / 25.4,
        // about 23.62.
        TReportPagePainter pages(dpi / 25.4);
        for (size_t i = 0; i < document.PageCount(); ++i) {
            tell(progress, i, document.PageCount(), 1);
            // The writer starts with a page already open, so a new one is begun only from the
            // second page on.
            if (i > 0)
                writer.newPage();
            pages.Paint(painter, document, i);
        }
        // Painter and writer both finish inside this block, because the end of the PDF must be in
        // the file before the commit.
        painter.end();
    }
    bool committed = false;
    // commit reports failure by its result rather than by throwing, so the result is carried out
    // of the worker and checked afterwards.
    finishTelling(progress, document.PageCount(), [&] { committed = file.commit(); });
    if (!committed)
        cannotWrite(path, file.errorString().toStdString());
}

// Closes a workbook left open by a failure or a cancel; its temporary file is removed after.
struct OpenWorkbook {
    // Null means there is nothing to close; writeXlsx clears it when it takes over the closing.
    lxw_workbook* Book;
    ~OpenWorkbook()
    {
        if (Book)
            workbook_close(Book);
    }
};

// Spreadsheet column widths from the longest value written (the library has no automatic fit),
// in characters, within a cap so one long name does not push the rest out of sight.
class ColumnWidths {
public:
    void See(lxw_col_t column, const std::string& utf8)
    {
        if (column >= widths_.size())
            widths_.resize(column + 1, 0);
        size_t characters = 0;
        // UTF-8 continuation bytes are skipped, so characters are counted, not bytes: "Cód." has 5
        // bytes and counts 4.
        for (unsigned char c : utf8)
            characters += (c & 0xC0) != 0x80;
        widths_[column] = std::max(widths_[column], characters);
    }
    void Apply(lxw_worksheet* sheet) const
    {
        // Two characters are added as spare room, then the cap applies: 12 gives 14, and 80 gives
        // 60.
        for (lxw_col_t c = 0; c < widths_.size(); ++c)
            worksheet_set_column(sheet, c, c, static_cast<double>(std::min<size_t>(widths_[c] + 2, kCap)), nullptr);
    }

private:
    static constexpr size_t kCap = 60;
    std::vector<size_t> widths_;
};

void writeXlsx(const TReportDocument& d, const std::string& path, const TReportProgress& progress)
{
    AtomicFile target(path); // the workbook is built under the temporary name, then renamed
    lxw_workbook_options options{};
    // In this mode a row is finished once a later one is begun, so each sheet must be filled from
    // top to bottom.
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    // Declared after target, so on an early exit the workbook closes before its file is removed.
    OpenWorkbook open{workbook_new_opt(target.TemporaryPath().c_str(), &options)};
    lxw_workbook* book = open.Book;
    if (!book)
        cannotWrite(path, std::strerror(errno));
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    std::vector<lxw_format*> numbers;
    for (size_t c = 0; c < d.Columns.size(); ++c) {
        const int decimals = c < d.ColumnDecimals.size() ? d.ColumnDecimals[c] : 0;
        // A column without a recorded setting is grouped, and above it one without recorded
        // decimals gets none.
        const bool grouped = c >= d.ColumnGrouped.size() || d.ColumnGrouped[c];
        lxw_format* f = workbook_add_format(book);
        // Two decimals give "#,##0.00" when grouped and "0.00" when not. The comma and point are
        // format notation; the spreadsheet shows its own locale's separators.
        const std::string whole = grouped ? "#,##0" : "0";
        format_set_num_format(
            f, (decimals > 0 ? whole + "." + std::string(static_cast<size_t>(decimals), '0') : whole).c_str());
        // One format per data column, in the same order, so a cell's index also finds its format.
        numbers.push_back(f);
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, ReportTexts::ReportSheetUtf8());
    lxw_worksheet* params = workbook_add_worksheet(book, ReportTexts::ParameterSheetUtf8());

    // Text cells hold the data exactly: a spreadsheet never runs a string cell as a formula.
    ColumnWidths widths;
    auto putText = [&](lxw_worksheet* to, lxw_row_t r, lxw_col_t c, const AnsiString& text, lxw_format* f) {
        const std::string utf8 = AnsiToUtf8(text);
        worksheet_write_string(to, r, c, utf8.c_str(), f);
        // Only the report sheet is fitted to its contents; the parameter sheet gets fixed widths
        // below.
        if (to == sheet)
            widths.See(c, utf8);
    };
    // Group columns come first, then the data columns, in the order in which the detail rows are
    // written.
    lxw_col_t col = 0;
    for (const AnsiString& title : d.GroupColumns)
        putText(sheet, 0, col++, title, bold);
    for (const AnsiString& title : d.Columns)
        putText(sheet, 0, col++, title, bold);
    worksheet_freeze_panes(sheet, 1, 0);
    lxw_row_t row = 0;
    size_t done = 0;
    d.ForEachRow([&](const TReportRow& r) {
        // Counted before headings and totals are skipped, so progress moves on over them too.
        tell(progress, done++, d.RowCount());
        if (r.RowKind != TReportRow::Detail)
            return;
        ++row;
        lxw_col_t c = 0;
        for (const AnsiString& g : r.GroupCells)
            putText(sheet, row, c++, g, nullptr);
        for (size_t i = 0; i < r.Cells.size(); ++i, ++c) {
            const AnsiString& cell = r.Cells[i];
            // An empty cell stays truly blank. The loop still advances c, so later cells keep
            // their columns.
            if (cell.empty())
                continue;
            const TReportCellType type = columnType(d, i);
            if (type == TReportCellType::Number)
                if (auto n = shownNumber(cell)) {
                    // The stored number is the one shown, already rounded: 2.346 in a column of 2
                    // decimals is written as 2.35. A cell that does not read as a number falls
                    // through to text.
                    worksheet_write_number(sheet, row, c, *n, numbers[i]);
                    widths.See(c, cell);
                    continue;
                }
            if (type == TReportCellType::Date)
                if (auto dt = shownDate(cell)) {
                    worksheet_write_datetime(sheet, row, c, &*dt, date);
                    widths.See(c, cell);
                    continue;
                }
            putText(sheet, row, c, cell, nullptr);
        }
    });
    // Done after the last row, since the longest value is not known before.
    widths.Apply(sheet);

    lxw_row_t p = 0;
    putText(params, p++, 0, d.Title, bold);
    worksheet_write_string(params, p, 0, ReportTexts::ReportLabelUtf8(), bold);
    putText(params, p++, 1, d.ReportCode, nullptr);
    putText(params, p, 0, ReportTexts::IssuedLabel(), bold);
    // Stored as a real date when it reads as one, otherwise as text. Both branches move to the
    // next row.
    if (auto issued = shownDate(d.Printed))
        worksheet_write_datetime(params, p++, 1, &*issued, date);
    else
        putText(params, p++, 1, d.Printed, nullptr);
    for (const auto& [label, value] : d.Header) {
        putText(params, p, 0, label, bold);
        putText(params, p++, 1, value, nullptr);
    }
    worksheet_set_column(params, 0, 0, 14, nullptr);
    worksheet_set_column(params, 1, 1, 60, nullptr);

    // workbook_close frees the workbook, so the guard must let go of it first or it would be
    // closed twice.
    open.Book = nullptr;
    finishTelling(progress, d.RowCount(), [&] {
        // Cleared so that a value found after a failure comes from this close; if it is still 0,
        // the library's own text is shown.
        errno = 0;
        const lxw_error error = workbook_close(book);
        if (error != LXW_NO_ERROR)
            cannotWrite(path, errno ? std::strerror(errno) : lxw_strerror(error));
        // Comes after the close, which is what packs the sheets into the file.
        target.Commit();
    });
}

AnsiString extensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/tmp/v1.2/report" has no extension, while
    // "/tmp/Report.PDF" gives "pdf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return LowerCase(path.substr(dot + 1));
}

} // namespace

bool IsReportFormat(const std::string& extension)
{
    // Takes the extension without its dot, in any case. The list must match the branches of
    // SaveReport.
    const AnsiString e = LowerCase(extension);
    return e == "pdf" || e == "csv" || e == "htm" || e == "html" || e == "xlsx";
}

std::string NeutraliseCell(const std::string& text)
{
    // A spreadsheet may read a cell with such a first character as a formula; the apostrophe makes
    // it text, so "=A1" becomes "'=A1".
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        return "'" + text;
    return text;
}

void WriteReportCsv(const TReportDocument& d, std::ostream& out, const TReportProgress& progress)
{
    size_t done = 0;
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of a CSV
    // file.
    out << "\xEF\xBB\xBF";
    std::string header;
    bool firstTitle = true; // a title may be empty: the separators follow the fields, not the text
    for (const std::vector<AnsiString>* titles : {&d.GroupColumns, &d.Columns})
        for (const AnsiString& title : *titles) {
            // Neutralised first and quoted after, so the apostrophe lands inside the quotes.
            header += (firstTitle ? "" : ";") + csvField(NeutraliseCell(AnsiToUtf8(title)));
            firstTitle = false;
        }
    out << header << "\r\n";
    d.ForEachRow([&](const TReportRow& row) {
        tell(progress, done++, d.RowCount());
        // Headings and totals are left out to keep the table tidy; the group cells on each detail
        // carry the names instead.
        if (row.RowKind != TReportRow::Detail)
            return;
        std::string line;
        bool first = true;
        for (const AnsiString& g : row.GroupCells) {
            // Group cells have no column type, so they are neutralised whatever they hold.
            line += (first ? "" : ";") + csvField(NeutraliseCell(AnsiToUtf8(g)));
            first = false;
        }
        for (size_t c = 0; c < row.Cells.size(); ++c) {
            line += (first ? "" : ";") + csvField(typedCell(d, c, row.Cells[c]));
            first = false;
        }
        out << line << "\r\n";
    });
}

std::string ReportToCsv(const TReportDocument& document)
{
    // Builds the whole text in memory, without progress and so without a way to cancel.
    std::ostringstream out;
    WriteReportCsv(document, out);
    return out.str();
}

void WriteReportHtml(const TReportDocument& d, std::ostream& out, const TReportProgress& progress)
{
    size_t done = 0;
    const size_t columns = d.Columns.size();
    out << "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n<title>" << html(d.Title)
        << "</title>\n<style>\n"
           "body { font-family: sans-serif; font-size: 10pt; }\n"
           "header { display: flex; justify-content: space-between; align-items: baseline; "
           "border-bottom: 2px solid #000; }\n"
           "h1 { font-size: 14pt; margin: 0 0 4px; }\n"
           "table { border-collapse: collapse; }\n"
           "th, td { padding: 2px 6px; }\n"
           "table.params { margin: 8px 0 12px; }\n"
           "table.params th { text-align: left; padding-right: 12px; }\n"
           "table.report thead th { border-bottom: 1px solid #000; text-align: left; }\n"
           ".num { text-align: right; }\n"
           "tr.group td { font-weight: bold; padding-top: 8px; }\n"
           "tr.subtotal td, tr.total td { font-weight: bold; border-top: 1px solid #000; }\n"
           "</style>\n</head>\n<body>\n<header><span>"
        << html(d.ReportCode) << "</span><h1>" << html(d.Title) << "</h1><span>"
        << html(ReportTexts::IssuedOn(d.Printed)) << "</span></header>\n<table class=\"params\">\n";
    for (const auto& [label, value] : d.Header)
        out << "<tr><th>" << html(label) << "</th><td>" << html(value) << "</td></tr>\n";
    out << "</table>\n<table class=\"report\">\n<thead><tr>";
    for (size_t c = 0; c < columns; ++c)
        out << (numeric(d, c) ? "<th class=\"num\">" : "<th>") << html(d.Columns[c]) << "</th>";
    out << "</tr></thead>\n<tbody>\n";
    // Unlike the CSV, rows of all kinds are written, and the heading rows carry the group names
    // instead of extra columns.
    d.ForEachRow([&](const TReportRow& row) {
        tell(progress, done++, d.RowCount());
        out << "<tr class=\"" << rowClass(row.RowKind) << "\">";
        if (row.RowKind == TReportRow::Group) {
            out << "<td colspan=\"" << columns << "\">" << html(row.Cells.empty() ? AnsiString() : row.Cells[0])
                << "</td>";
        } else if (row.RowKind == TReportRow::Detail) {
            for (size_t c = 0; c < row.Cells.size(); ++c)
                out << (numeric(d, c) ? "<td class=\"num\">" : "<td>") << html(row.Cells[c]) << "</td>";
        } else {
            // The caption spans the cells up to the first sum.
            size_t firstSum = 0;
            // Both tests are needed, as the caption may sit in a number column that is not summed.
            // "Total", "" and "1.234,50" under a text and two number columns give 2, so the
            // caption spans two cells.
            while (firstSum < row.Cells.size() &&
                   (!numeric(d, firstSum) || !shownNumber(row.Cells[firstSum]))) // the caption is no number
                ++firstSum;
            AnsiString caption;
            for (size_t c = 0; c < firstSum; ++c)
                if (caption.empty())
                    caption = row.Cells[c];
            // Skipped when the first cell is already a sum, as a span of 0 columns would be wrong.
            // The span plus the single cells after it add up to the row's width.
            if (firstSum > 0)
                out << "<td colspan=\"" << firstSum << "\">" << html(caption) << "</td>";
            for (size_t c = firstSum; c < row.Cells.size(); ++c)
                out << (numeric(d, c) ? "<td class=\"num\">" : "<td>") << html(row.Cells[c]) << "</td>";
        }
        out << "</tr>\n";
    });
    out << "</tbody>\n</table>\n</body>\n</html>\n";
}

std::string ReportToHtml(const TReportDocument& document)
{
    std::ostringstream out;
    WriteReportHtml(document, out);
    return out.str();
}

void SaveReport(const TReportDocument& document, const std::string& path, const TReportProgress& progress)
{
    // Already in lower case, so "Report.PDF" is accepted. An unknown extension throws before any
    // file is touched.
    const AnsiString ext = extensionOf(path);
    if (ext == "pdf")
        writePdf(document, path, progress);
    else if (ext == "csv")
        writeText(path, progress, document.RowCount(),
                  [&](std::ostream& out) { WriteReportCsv(document, out, progress); });
    else if (ext == "htm" || ext == "html")
        writeText(path, progress, document.RowCount(),
                  [&](std::ostream& out) { WriteReportHtml(document, out, progress); });
    else if (ext == "xlsx")
        writeXlsx(document, path, progress);
    else
        throw EReportError(ReportTexts::UnknownSaveFormat(shownPath(path), ext));
}
