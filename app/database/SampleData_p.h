#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <functional>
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

// How many rows the generator makes: the sample's own counts unless asked for more.
struct SampleSize {
    int Clients = 200;
    int Orders = 2000;
    int MaxItems = 5; // items per order, from 1
};
// Where the generated rows go, one at a time, so that any size needs no more memory than one order.
struct SampleRowSink {
    std::function<void(const SampleClient&)> Client;
    std::function<void(const SampleOrder&)> Order;
};
// Clients numbered from 000001, then orders dated in the twelve months up to referenceDate; a fixed
// seed makes the same date and size give the same rows, and a larger size begins with the same clients.
void GenerateSampleRows(QDate referenceDate, const SampleSize& size, const SampleRowSink& sink);

// The four branches, 200 clients and about 2,000 orders.
SampleData GenerateSampleData(QDate referenceDate);

// Prepared inserts of sample rows; EDatabaseError naming the table's rows on failure.
class SampleInserter {
public:
    explicit SampleInserter(QSqlDatabase& database);
    void Insert(const SampleBranch& branch);
    void Insert(const SampleClient& client);
    void Insert(const SampleOrder& order); // with its items

private:
    QSqlQuery branch_, client_, order_, item_;
};

// Inserts the rows in one transaction with prepared statements; throws EDatabaseError on failure.
void InsertSampleData(QSqlDatabase& database, const SampleData& data);
