/*
 * Feeds a report's rows through two stages: the table turns each data row into report rows and
 * passes them to a callback, which stores each one in the document and then has it placed on a
 * page. The header must be set before the first row, because page 1 prints it when it starts. The
 * document belongs to the caller and must outlive the layout.
 */
#include "ReportLayout.h"

#include "ReportPaginator.h"

class TReportLayout::Impl {
public:
    Impl(const TReportDefinition& def, const std::vector<AnsiString>& columns, const TParams& params, TDateTime printed,
         TReportDocument& doc)
        : doc_(doc), table_(def, columns, params, [this](const TReportRow& row) { take(row); }),
          paginator_(def, table_.SumColumns(), doc)
    {
        table_.Describe(doc_);
        doc_.Printed = DateToStr(DateOf(printed));
    }

    void SetHeader(std::vector<std::pair<AnsiString, AnsiString>> header) { doc_.Header = std::move(header); }

    void AddRow(const std::vector<TValue>& row)
    {
        table_.AddRow(row);
        // Copied after each row, since the paginator's Finish prints the no-rows text when this is
        // still 0.
        doc_.DataRows = table_.DataRows();
    }

    void Finish()
    {
        // The table goes first: its closing totals still pass through take and must reach the
        // paginator before the last page closes.
        table_.Finish();
        paginator_.Finish();
    }

private:
    void take(const TReportRow& row)
    {
        doc_.AddRow(row);
        paginator_.Lay(row);
    }

    TReportDocument& doc_;
    // Must stay declared before paginator_, whose initializer calls table_.SumColumns().
    TReportTable table_;
    TReportPaginator paginator_;
};

TReportLayout::TReportLayout(const TReportDefinition& definition, const std::vector<AnsiString>& columns,
                             const TParams& params, TDateTime printed, TReportDocument& document)
    : impl_(std::make_unique<Impl>(definition, columns, params, printed, document))
{
}

TReportLayout::~TReportLayout() = default;

void TReportLayout::SetHeader(std::vector<std::pair<AnsiString, AnsiString>> header)
{
    impl_->SetHeader(std::move(header));
}

void TReportLayout::AddRow(const std::vector<TValue>& row) { impl_->AddRow(row); }

void TReportLayout::Finish() { impl_->Finish(); }

TReportDocument LayOutReport(const TReportLayoutInput& input)
{
    TReportDocument document;
    TReportLayout layout(input.Definition, input.Data.Columns, input.Params, input.Printed, document);
    layout.SetHeader(input.Header);
    for (const auto& row : input.Data.Rows)
        layout.AddRow(row);
    layout.Finish();
    return document;
}
