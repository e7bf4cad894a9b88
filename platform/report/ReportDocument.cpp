/*
 * Stores a report's pages and table rows as binary records in unnamed temporary files, one for
 * pages and one for rows. Adding encodes an item and appends it; pages also get their offset
 * remembered, so they can be read in random order, while rows can only be walked from the start.
 * Page reads go through a small cache, and the page number text is filled in on the copy handed
 * out, since the total may still grow. The encode and decode functions must keep the same field
 * order.
 */
#include "ReportDocument.h"

#include "Exceptions.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr size_t kCachedPages = 8;

// The page footer's words: the only text this layer shows.
std::string pageNumberText(size_t page, size_t pages, bool final)
{
    // Puts a dot before each group of three digits counted from the right: 1234567 has seven
    // digits, so dots go before indexes 1 and 4, giving 1.234.567.
    auto count = [](size_t n) {
        const std::string digits = std::to_string(n);
        std::string out;
        for (size_t i = 0; i < digits.size(); ++i)
            out += (i > 0 && (digits.size() - i) % 3 == 0 ? "." : "") + std::string(1, digits[i]);
        return out;
    };
    return "P\xE1gina " + count(page) + " de " + (final ? count(pages) : std::string("..."));
}

// A failure of the spool: the system's reason, which is UTF-8 (or ASCII), as 1252 like every
// message of the system, in words the user can act on.
[[noreturn]] void spoolFailure(const std::string& folder, int error)
{
    const AnsiString reason = Utf8ToAnsi(std::strerror(error));
    // The literal is split after \xF4 because a hex escape takes every hex digit that follows, and
    // the "d" and "e" of "de" would be read as part of it.
    throw Exception("O relat\xF3rio n\xE3o p\xF4"
                    "de ser montado: a pasta tempor\xE1ria " +
                        Utf8ToAnsi(folder) +
                        " n\xE3o p\xF4"
                        "de ser usada (" +
                        reason + "). Libere espa\xE7o ou indique outra pasta em TMPDIR.",
                    "report spool in " + Utf8ToAnsi(folder) + ": " + reason);
}

std::string temporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::string(folder) : std::string("/tmp");
}

// An unnamed file in the temporary folder the user chose (TMPDIR), else /tmp: gone when closed.
std::FILE* unnamedTemporaryFile()
{
    const std::string folder = temporaryFolder();
    std::string path = folder + "/ped-report-XXXXXX";
    // mkostemp writes the final name over the X's, so path must be writable. O_CLOEXEC keeps the
    // descriptor out of programs started later. Once unlinked, the file has no name, and its space
    // is given back when the descriptor closes, even after a crash.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        spoolFailure(folder, errno);
    ::unlink(path.c_str());
    std::FILE* file = ::fdopen(fd, "w+b");
    if (!file) {
        // Saved first because close may change errno.
        const int error = errno;
        ::close(fd);
        spoolFailure(folder, error);
    }
    return file;
}

// Builds a record from raw values in the machine's own byte order, without padding. That is enough
// because the spool file cannot be opened again by another run.
class Writer {
public:
    void u32(uint32_t v) { raw(&v, sizeof v); }
    void f64(double v) { raw(&v, sizeof v); }
    void str(const AnsiString& s)
    {
        u32(static_cast<uint32_t>(s.size()));
        bytes_.append(s);
    }
    const std::string& bytes() const { return bytes_; }

private:
    void raw(const void* p, size_t n) { bytes_.append(static_cast<const char*>(p), n); }
    std::string bytes_;
};

// Reads a record back in the order it was written, throwing when a value would pass its end. It
// keeps only a reference, so the bytes must outlive it.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    uint32_t u32()
    {
        uint32_t v;
        raw(&v, sizeof v);
        return v;
    }
    double f64()
    {
        double v;
        raw(&v, sizeof v);
        return v;
    }
    AnsiString str()
    {
        const uint32_t n = u32();
        need(n);
        AnsiString s = bytes_.substr(at_, n);
        at_ += n;
        return s;
    }

private:
    void need(size_t n) const
    {
        if (at_ + n > bytes_.size())
            throw std::runtime_error("report spool: a record ends early");
    }
    void raw(void* p, size_t n)
    {
        need(n);
        std::memcpy(p, bytes_.data() + at_, n);
        at_ += n;
    }
    const std::string& bytes_;
    size_t at_ = 0;
};

std::string encode(const TReportPage& page)
{
    Writer w;
    w.u32(static_cast<uint32_t>(page.Texts.size()));
    for (const TReportText& t : page.Texts) {
        for (double d : {t.X, t.Y, t.Width, t.Height, t.FontSize})
            w.f64(d);
        // The alignment takes the low byte and the two flags the bits above it: a bold,
        // right-aligned text is 1 | 0x100 = 0x101.
        w.u32(static_cast<uint32_t>(t.Alignment) | (t.Bold ? 0x100u : 0) | (t.PageNumber ? 0x200u : 0));
        w.str(t.Text);
    }
    w.u32(static_cast<uint32_t>(page.Lines.size()));
    for (const TReportLine& l : page.Lines)
        for (double d : {l.X1, l.Y1, l.X2, l.Y2, l.Width})
            w.f64(d);
    return w.bytes();
}

TReportPage decodePage(const std::string& bytes)
{
    Reader r(bytes);
    TReportPage page;
    page.Texts.resize(r.u32());
    for (TReportText& t : page.Texts) {
        for (double* d : {&t.X, &t.Y, &t.Width, &t.Height, &t.FontSize})
            *d = r.f64();
        const uint32_t flags = r.u32();
        t.Alignment = static_cast<TReportText::Align>(flags & 0xFF);
        t.Bold = flags & 0x100;
        t.PageNumber = flags & 0x200;
        t.Text = r.str();
    }
    page.Lines.resize(r.u32());
    for (TReportLine& l : page.Lines)
        for (double* d : {&l.X1, &l.Y1, &l.X2, &l.Y2, &l.Width})
            *d = r.f64();
    return page;
}

std::string encode(const TReportRow& row)
{
    Writer w;
    w.u32(static_cast<uint32_t>(row.RowKind));
    w.u32(static_cast<uint32_t>(row.Level));
    w.u32(static_cast<uint32_t>(row.Cells.size()));
    for (const AnsiString& c : row.Cells)
        w.str(c);
    w.u32(static_cast<uint32_t>(row.GroupCells.size()));
    for (const AnsiString& c : row.GroupCells)
        w.str(c);
    return w.bytes();
}

TReportRow decodeRow(const std::string& bytes)
{
    Reader r(bytes);
    TReportRow row;
    row.RowKind = static_cast<TReportRow::Kind>(r.u32());
    row.Level = static_cast<int>(r.u32());
    row.Cells.resize(r.u32());
    for (AnsiString& c : row.Cells)
        c = r.str();
    row.GroupCells.resize(r.u32());
    for (AnsiString& c : row.GroupCells)
        c = r.str();
    return row;
}

} // namespace

// An unnamed temporary file, gone when closed: records are appended, and read back by offset.
struct TReportDocument::Spool {
    std::FILE* file = nullptr;
    // Where the next record goes. It moves only after a complete write, so a failed append leaves
    // earlier records intact and the next one overwrites the partial bytes.
    uint64_t end = 0;

    Spool() : file(unnamedTemporaryFile()) {}
    ~Spool() { std::fclose(file); }

    uint64_t append(const std::string& record)
    {
        const uint64_t at = end;
        const uint32_t size = static_cast<uint32_t>(record.size());
        // Each record is preceded by its length in four bytes: a 10-byte record at offset 0 takes
        // 14 bytes, and the next one starts at 14.
        std::string out(reinterpret_cast<const char*>(&size), sizeof size);
        out += record;
        size_t done = 0;
        while (done < out.size()) {
            // pwrite may write less than asked, so the loop goes on from done. It takes an
            // explicit offset, so reads and appends do not disturb each other's position. Writing
            // nothing is reported as a full disk, as errno is not set then.
            const ssize_t n = ::pwrite(fileno(file), out.data() + done, out.size() - done,
                                       static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                spoolFailure(temporaryFolder(), n < 0 ? errno : ENOSPC);
            done += static_cast<size_t>(n);
        }
        end += out.size();
        return at;
    }

    // Every record in order, read in large blocks.
    template <typename Visit> void forEach(Visit&& visit) const
    {
        std::string buffer;
        size_t at = 0;     // of buffer's first byte in the file
        size_t offset = 0; // into buffer
        // Makes count bytes available from offset on. It drops what was consumed, keeps the unread
        // tail and adds up to 1 MiB, or count if larger, without going past end. With a 2-byte
        // tail and 4 bytes needed, the tail moves to the front and the block is read in after it.
        auto need = [&](size_t count) {
            if (offset + count <= buffer.size())
                return;
            buffer.erase(0, offset);
            at += offset;
            offset = 0;
            const size_t want = std::max<size_t>(count, 1 << 20);
            const size_t have = buffer.size();
            const size_t left = static_cast<size_t>(end) - at - have;
            buffer.resize(have + std::min(want, left));
            readExactly(buffer.data() + have, buffer.size() - have, at + have);
        };
        // at + offset is the file position of the next length prefix; it equals end after the last
        // record.
        while (at + offset < end) {
            need(sizeof(uint32_t));
            uint32_t size = 0;
            std::memcpy(&size, buffer.data() + offset, sizeof size);
            offset += sizeof size;
            need(size);
            visit(buffer.substr(offset, size));
            offset += size;
        }
    }

    std::string read(uint64_t at) const
    {
        uint32_t size = 0;
        readExactly(&size, sizeof size, at);
        std::string record(size, '\0');
        readExactly(record.data(), size, at + sizeof size);
        return record;
    }

private:
    void readExactly(void* to, size_t count, uint64_t at) const
    {
        // pread may also return fewer bytes than asked. Reaching the end of the file early returns
        // 0, which is an error here because the caller asked for bytes already appended.
        size_t done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fileno(file), static_cast<char*>(to) + done, count - done,
                                      static_cast<off_t>(at + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw std::runtime_error("report spool: the temporary file cannot be read");
            done += static_cast<size_t>(n);
        }
    }
};

// These are defaulted here and not in the header because destroying or moving the spool pointers
// needs the complete Spool type.
TReportDocument::TReportDocument() = default;
TReportDocument::~TReportDocument() = default;
TReportDocument::TReportDocument(TReportDocument&&) noexcept = default;
TReportDocument& TReportDocument::operator=(TReportDocument&&) noexcept = default;

size_t TReportDocument::PageCount() const { return pageOffsets_.size(); }

void TReportDocument::AddPage(const TReportPage& page)
{
    // The file is created with the first page, so a document without pages opens none for them;
    // rows work the same way.
    if (!pages_)
        pages_ = std::make_unique<Spool>();
    // If the append throws, no offset is added and the page count stays as it was.
    pageOffsets_.push_back(pages_->append(encode(page)));
}

void TReportDocument::AddRow(const TReportRow& row)
{
    if (!rows_)
        rows_ = std::make_unique<Spool>();
    rows_->append(encode(row));
    ++rowCount_;
}

TReportPage TReportDocument::Page(size_t i) const
{
    if (i >= pageOffsets_.size())
        throw std::out_of_range("report page " + std::to_string(i + 1) + " of " + std::to_string(pageOffsets_.size()));
    auto cached = std::find_if(cache_.begin(), cache_.end(), [i](const auto& e) { return e.first == i; });
    if (cached == cache_.end()) {
        // The page is read and decoded before the list changes, so a failed read leaves the cache
        // as it was. A ninth page then pushes out the one unused for longest.
        cache_.emplace_front(i, decodePage(pages_->read(pageOffsets_[i])));
        if (cache_.size() > kCachedPages)
            cache_.pop_back();
    } else if (cached != cache_.begin()) {
        // Moves the entry to the front by relinking it, without copying the page.
        cache_.splice(cache_.begin(), cache_, cached);
    }
    // Works on a copy, so the cached page never holds a page count that later pages would make
    // stale. The index is from 0 and the text from 1: page 0 of 12 reads "1 de 12" once complete,
    // "1 de ..." before.
    TReportPage page = cache_.front().second;
    for (TReportText& t : page.Texts)
        if (t.PageNumber)
            t.Text = pageNumberText(i + 1, pageOffsets_.size(), complete_);
    return page;
}

void TReportDocument::ForEachRow(const std::function<void(const TReportRow&)>& visit) const
{
    // Without rows there is no spool, and visit is not called. Each row exists only during its
    // call, so a visitor that needs it later must copy it.
    if (rows_)
        rows_->forEach([&](const std::string& record) { visit(decodeRow(record)); });
}

std::vector<TReportRow> TReportDocument::Rows() const
{
    std::vector<TReportRow> rows;
    rows.reserve(rowCount_);
    ForEachRow([&](const TReportRow& r) { rows.push_back(r); });
    return rows;
}
