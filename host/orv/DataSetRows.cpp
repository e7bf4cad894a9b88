/*
 * Presents a live data set as a table of texts. The constructor picks the columns once; each cell
 * or key is then read by moving the data set to its row and back through atRow. The field pointers
 * are borrowed, so the data set and its fields must outlive this object.
 */
#include "DataSetRows.h"

TDataSetRows::TDataSetRows(TDataSet& dataSet, const AnsiString& keyField) : dataSet_(dataSet)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i)->Visible())
            columns_.push_back(dataSet.Fields(i));
    if (!keyField.empty())
        key_ = dataSet.FieldByName(keyField);
}

std::vector<AnsiString> TDataSetRows::ColumnTitles() const
{
    std::vector<AnsiString> titles;
    for (const TField* f : columns_)
        titles.push_back(f->DisplayLabel());
    return titles;
}

template <typename F> AnsiString TDataSetRows::atRow(size_t row, F read)
{
    const long before = dataSet_.RecNo();
    if (!dataSet_.MoveTo(row))
        throw EInvalidOperation(dataSet_.Name() + ": no row " + IntToStr(static_cast<long long>(row) + 1));
    // The text is taken before moving back, because a field reads whichever row is current. A
    // negative RecNo gives no row to return to.
    AnsiString value = read();
    if (before >= 0)
        dataSet_.MoveTo(static_cast<size_t>(before));
    return value;
}

AnsiString TDataSetRows::Cell(size_t row, size_t column)
{
    TField* field = columns_.at(column);
    return atRow(row, [field] { return field->DisplayText(); });
}

AnsiString TDataSetRows::Key(size_t row)
{
    if (!key_)
        return IntToStr(static_cast<long long>(row) + 1);
    return atRow(row, [this] { return key_->AsString(); });
}
