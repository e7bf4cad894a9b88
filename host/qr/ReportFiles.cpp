/*
 * Finds, reads and writes report definition files, converting between UTF-8 on disk and code page
 * 1252 in memory. Listing and loading share one reader, which checks file type, size and encoding
 * before the parser sees the text, so its faults and the parser's both arrive as EReportError.
 * Listing catches that error per file and carries on with the next, while loading lets it reach
 * the caller. Creating a definition picks a free name, builds the text and passes it to the same
 * atomic writer that other saves use.
 */
#include "ReportFiles.h"

#include "Log.h"
#include "ReportTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <mutex>
#include <set>

namespace {

AnsiString reportDirectory_;

QString toQt(const AnsiString& s) { return QString::fromStdString(AnsiToUtf8(s)); }
AnsiString fromQt(const QString& s) { return Utf8ToAnsi(s.toStdString()); }

// Decodes each sequence to its code point, since the bit pattern alone does not prove validity.
// The bytes C3 A9 give n = 1 and cp = 3, then (3 << 6) | 0x29 = 0xE9.
bool validUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes that must follow; 9 marks a byte that cannot start
        // a sequence.
        size_t n = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        // The bounds test keeps the inner loop from reading past the end when a sequence is cut
        // short.
        if (n == 9 || (n > 0 && i + n >= s.size()))
            return false;
        unsigned long cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Smallest code point for each length: C0 80 decodes to 0, below 0x80, and is refused as
        // overlong. Surrogates and values above 10FFFF are refused too.
        const unsigned long least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Each broken definition goes to the log once a session, not at every listing.
void logFault(const AnsiString& fault)
{
    static std::mutex lock;
    static std::set<AnsiString> logged;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The key is the whole message, so a file that later breaks in another way is logged
        // again. The lock covers only the set, not the log call.
        if (!logged.insert(fault).second)
            return;
    }
    LogWarning(AnsiToUtf8(ReportTexts::BrokenDefinition(fault)));
}

} // namespace

void SetReportDirectory(const AnsiString& directory) { reportDirectory_ = directory; }
AnsiString ReportDirectory() { return reportDirectory_; }

TReportListing ListReportDefinitions(const AnsiString& directory, const AnsiString& code)
{
    TReportListing listing;
    QDir dir(toQt(directory));
    // The empty name needs its own test because QDir takes it as the current directory.
    if (directory.empty() || !dir.exists())
        return listing;
    const QStringList names = dir.entryList({QString("*") + kReportExtension}, QDir::Files | QDir::Readable,
                                            QDir::Name);
    for (const QString& name : names) {
        const AnsiString path = fromQt(dir.filePath(name));
        try {
            // Only the heading is parsed, so a definition with a fault in its query or columns is
            // still listed; that fault appears on loading.
            const TReportHeading heading = ParseReportHeading(ReadReportFile(path), path);
            if (SameText(heading.Code, code))
                listing.Definitions.push_back({fromQt(name), path, heading.Title});
        } catch (const EReportError& e) {
            listing.Faults.push_back(e.Message()); // its code cannot be told, so every listing names it
            logFault(e.Message());
        }
    }
    auto& found = listing.Definitions;
    std::stable_sort(found.begin(), found.end(), [](const TReportDefinitionInfo& a, const TReportDefinitionInfo& b) {
        return a.Title != b.Title ? a.Title < b.Title : a.FileName < b.FileName;
    });
    return listing;
}

AnsiString ReadReportFile(const AnsiString& path)
{
    // A device or a pipe behind the name would be read without end.
    if (!QFileInfo(toQt(path)).isFile())
        throw EReportError(path + ": cannot be read: it is no regular file");
    QFile file(toQt(path));
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(path + ": cannot be read: " + fromQt(file.errorString()));
    // One read, bounded: a byte more than the limit tells a file that is too large, whatever its
    // size said when it was opened.
    const QByteArray bytes = file.read(kMaxReportFileSize + 1);
    // Exactly 1048576 bytes pass; the extra byte requested above makes 1048577 detectable.
    if (bytes.size() > kMaxReportFileSize)
        throw EReportError(path + ": is larger than " + IntToStr(kMaxReportFileSize / (1024 * 1024)) +
                           " MiB, too large for a report definition");
    std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    AnsiString out;
    int line = 1;
    size_t start = 0;
    // With <=, empty text and the piece after a final line break each get a pass. For "a\nb" start
    // goes 0, 2, 4 and the loop ends; the break is added back only where one was found, so none is
    // gained or lost.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        const AnsiString converted = Utf8ToAnsi(part);
        if (!validUtf8(part))
            throw EReportError(path + ", line " + IntToStr(line) + ": the text is not UTF-8");
        if (AnsiLength(converted) != converted.size()) // a character kept as an escape: 1252 cannot hold it
            throw EReportError(path + ", line " + IntToStr(line) + ": a character outside code page 1252");
        out += converted;
        if (end < text.size())
            out += '\n';
        start = end + 1;
        ++line;
    }
    return out;
}

TReportDefinition LoadReportDefinition(const AnsiString& path)
{
    return ParseReportDefinition(ReadReportFile(path), path);
}

void WriteFileAtomically(const AnsiString& path, const std::string& bytes)
{
    QSaveFile file(toQt(path));
    if (!file.open(QIODevice::WriteOnly))
        throw EReportError(path + ": cannot be written: " + fromQt(file.errorString()));
    // A short write throws before commit, and QSaveFile then discards its temporary file.
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        throw EReportError(path + ": cannot be written: " + fromQt(file.errorString()));
}

void WriteReportFile(const AnsiString& path, const AnsiString& text) { WriteFileAtomically(path, AnsiToUtf8(text)); }

AnsiString NewReportDefinitionPath(const AnsiString& directory, const AnsiString& code)
{
    QDir dir(toQt(directory));
    // The first name has no suffix and the next is numbered 2: Ped03400.rpt, Ped03400_2.rpt,
    // Ped03400_3.rpt. Nothing is created here.
    for (int n = 1;; ++n) {
        const QString name = toQt(code) + (n == 1 ? QString() : "_" + QString::number(n)) + kReportExtension;
        if (!dir.exists(name))
            return fromQt(dir.filePath(name));
    }
}

AnsiString CreateReportDefinition(const AnsiString& directory, const AnsiString& code, const AnsiString& title,
                                  const AnsiString* basedOn)
{
    if (directory.empty() || !QDir(toQt(directory)).exists())
        throw EReportError("The report directory '" + directory + "' does not exist");
    const AnsiString path = NewReportDefinitionPath(directory, code);
    // The text is built before the file is opened, so an exception while building it leaves no
    // file behind.
    WriteReportFile(path, NewReportDefinitionText(code, title, basedOn));
    return path;
}
