#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <vector>

struct SampleBranch {
    QString Code, Name;
};
struct SampleClient {
    QString Code, Registration, Name, Type;
};
struct SampleItem {
    int Number = 0;
    QString Product;
    double Ordered = 0,
           Delivered = 0; // multiples of 1/4: exact in binary, so NUMERIC(12,3) stores them as is
};
struct SampleOrder {
    int Number = 0;
    QString Branch, Client;
    QDate Date;
    std::vector<SampleItem> Items;
};
struct SampleData {
    std::vector<SampleBranch> Branches;
    std::vector<SampleClient> Clients;
    std::vector<SampleOrder> Orders;
};

// The four branches, 200 clients and about 2,000 orders dated in the twelve months up to
// referenceDate; a fixed seed makes the same date give the same data.
SampleData GenerateSampleData(QDate referenceDate);

// Inserts the rows in one transaction with prepared statements; throws EDatabaseError on failure.
void InsertSampleData(QSqlDatabase& database, const SampleData& data);
