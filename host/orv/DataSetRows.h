#pragma once
// A data set's rows as the search list and the picker read them.
#include "DB.h"
#include "ListDialogs.h"

// The visible fields are the columns, under their DisplayLabel; each cell is the field's
// DisplayText with the data set standing on that row, so get-text handlers that read other
// fields of the current row see the right one. Rows are fetched as the list asks for them.
class TDataSetRows : public TRowSource {
public:
    // keyField names the field whose value is a row's key; "" keys rows by their number from 1.
    TDataSetRows(TDataSet& dataSet, const AnsiString& keyField = "");

    std::vector<AnsiString> ColumnTitles() const override;
    bool FetchMore(size_t count) override { return dataSet_.FetchMore(count); }
    size_t FetchedRows() const override { return dataSet_.FetchedRows(); }
    bool AllFetched() const override { return dataSet_.AllFetched(); }
    AnsiString Cell(size_t row, size_t column) override;
    AnsiString Key(size_t row) override;
    bool Arriving() const override { return dataSet_.Arriving(); }
    size_t ReadyRows() const override { return dataSet_.ReadyRows(); }

private:
    // Reads at a row and puts the data set back where it stood.
    template <typename F> AnsiString atRow(size_t row, F read);

    TDataSet& dataSet_;
    std::vector<TField*> columns_;
    TField* key_ = nullptr;
};
