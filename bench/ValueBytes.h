#pragma once
// The bytes of the text values a data set holds, as the database gives them: what a memory
// figure is a multiple of.
#include "DB.h"

#include <variant>

inline double ValueMiB(TDataSet& ds)
{
    size_t bytes = 0;
    for (size_t r = 0; r < ds.FetchedRows(); ++r)
        for (int c = 0; c < static_cast<int>(ds.ColumnNames().size()); ++c)
            if (const TValue value = ds.ValueAt(r, c); const auto* text = std::get_if<AnsiString>(&value))
                bytes += text->size();
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}
