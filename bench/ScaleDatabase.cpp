#include "ScaleDatabase.h"

#include "Connections.h"
#include "Exceptions.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{

// std::mt19937's sequence is fixed by the standard, its distributions are not: map by hand.
class ScaleRandom
{
public:
    explicit ScaleRandom(unsigned seed) : engine_(seed) {}
    int Below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
    template <class T, std::size_t N> const T& Pick(const std::array<T, N>& items)
    {
        return items[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

private:
    std::mt19937 engine_;
};

const std::array<const char*, 16> kFirstNames = {
    "João",      "Maria",     "José",  "Ana",      "Antônio", "Luíza",   "Paulo",   "Márcia",
    "Sebastião", "Conceição", "Fábio", "Patrícia", "André",   "Letícia", "Rogério", "Helena"};
const std::array<const char*, 14> kSurnames = {"Silva",   "Santos",    "Oliveira",  "Souza",   "Pereira",
                                               "Lima",    "Gonçalves", "Araújo",    "Ribeiro", "Magalhães",
                                               "Brandão", "Simões",    "Guimarães", "Falcão"};
const std::array<const char*, 10> kTrades = {"Comércio de Alimentos",
                                             "Distribuidora de Bebidas",
                                             "Materiais de Construção",
                                             "Auto Peças",
                                             "Papelaria",
                                             "Farmácia",
                                             "Supermercado",
                                             "Confecções",
                                             "Transportes",
                                             "Padaria e Confeitaria"};
const std::array<const char*, 8> kPlaces = {"São Jorge",   "Santa Luzia", "Ipiranga",   "Boa Vista",
                                            "Três Irmãos", "Aparecida",   "Bela Vista", "Guarujá"};
const std::array<const char*, 4> kSuffixes = {"Ltda", "S.A.", "ME", "EIRELI"};

struct Product {
    const char* Name;
    bool Bulk; // sold by weight, in quarters of a kilogram
};
const std::array<Product, 14> kProducts = {{{"Arroz tipo 1 5kg", false},
                                            {"Feijão carioca 1kg", false},
                                            {"Açúcar cristal 5kg", false},
                                            {"Café torrado e moído 500g", false},
                                            {"Óleo de soja 900ml", false},
                                            {"Leite integral 1L", false},
                                            {"Sabão em pó 1kg", false},
                                            {"Água mineral 1,5L", false},
                                            {"Cimento CP II 50kg", false},
                                            {"Parafuso sextavado 1/4", false},
                                            {"Queijo muçarela", true},
                                            {"Presunto cozido", true},
                                            {"Carne moída", true},
                                            {"Batata inglesa", true}}};

const QString kFileName = "scale.fdb";
const QDate kReferenceDate(2026, 11, 30);

[[noreturn]] void fail(const char* what, const QSqlQuery& query)
{
    throw EDatabaseError(
        Format("Cannot fill the scale database (%s): %s", {what, FromQString(query.lastError().text())}));
}

void prepare(QSqlQuery& query, const char* sql)
{
    if (!query.prepare(QString::fromLatin1(sql)))
        fail(sql, query);
}

void exec(QSqlQuery& query, const char* what)
{
    if (!query.exec())
        fail(what, query);
}

QString digits(ScaleRandom& random, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + random.Below(10));
    return text;
}

void insertClients(QSqlDatabase& db, ScaleRandom& random)
{
    QSqlQuery insert(db);
    prepare(insert,
            "INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE) VALUES (?, ?, ?, ?)");
    for (int i = 201; i <= kScaleClients; ++i) { // the sample holds the first 200
        const bool company = random.Below(100) < 60;
        const QString name = company ? QString::fromUtf8(random.Pick(kTrades)) + ' ' +
                                           QString::fromUtf8(random.Pick(kPlaces)) + ' ' +
                                           QString::fromUtf8(random.Pick(kSuffixes))
                                     : QString::fromUtf8(random.Pick(kFirstNames)) + ' ' +
                                           QString::fromUtf8(random.Pick(kSurnames)) + ' ' +
                                           QString::fromUtf8(random.Pick(kSurnames));
        insert.bindValue(0, QString::number(i).rightJustified(6, u'0'));
        insert.bindValue(1, digits(random, company ? 14 : 11));
        insert.bindValue(2, name);
        insert.bindValue(3, company ? "J" : "F");
        exec(insert, "clients");
    }
}

// Items per order from 1 to 7, then nudged until they add up to kScaleItems exactly.
std::vector<int> itemCounts(ScaleRandom& random)
{
    std::vector<int> counts(kScaleOrders);
    long total = 0;
    for (int& c : counts)
        total += c = 1 + random.Below(7);
    while (total != kScaleItems) {
        int& c = counts[static_cast<std::size_t>(random.Below(kScaleOrders))];
        if (total > kScaleItems && c > 1)
            --c, --total;
        else if (total < kScaleItems && c < 7)
            ++c, ++total;
    }
    return counts;
}

// A fifth of the clients places most orders, spread over the codes rather than the lowest ones.
QString clientFor(ScaleRandom& random)
{
    const int steady = kScaleClients / 5;
    const long index = random.Below(100) < 60 ? random.Below(steady) : random.Below(kScaleClients);
    return QString::number(index * 7919 % kScaleClients + 1).rightJustified(6, u'0');
}

QString branchFor(ScaleRandom& random)
{
    const int r = random.Below(100);
    return r < 40 ? "0001" : r < 65 ? "0002" : r < 85 ? "0003" : "0010";
}

void insertOrders(QSqlDatabase& db, ScaleRandom& random, QDate reference)
{
    QSqlQuery order(db), item(db);
    prepare(order, "INSERT INTO PEDIDO (NRPEDIDO, CDFILIAL, CDCLIENTE, DTPEDIDO) VALUES (?, ?, ?, ?)");
    prepare(
        item,
        "INSERT INTO ITEMPEDIDO (NRPEDIDO, NRITEM, DSPRODUTO, QTPEDIDA, QTATENDIDA) VALUES (?, ?, ?, ?, ?)");

    const QDate firstDay = reference.addMonths(-12).addDays(1);
    const int span = static_cast<int>(firstDay.daysTo(reference)) + 1;
    std::vector<int> days(kScaleOrders);
    for (int& d : days)
        d = random.Below(span);
    std::sort(days.begin(), days.end()); // order numbers grow with the date
    const std::vector<int> counts = itemCounts(random);

    for (int o = 0; o < kScaleOrders; ++o) {
        const int number = o + 1;
        order.bindValue(0, number);
        order.bindValue(1, branchFor(random));
        order.bindValue(2, clientFor(random));
        order.bindValue(3, firstDay.addDays(days[static_cast<std::size_t>(o)]));
        exec(order, "orders");
        for (int n = 1; n <= counts[static_cast<std::size_t>(o)]; ++n) {
            const Product& product = random.Pick(kProducts);
            const double step = product.Bulk ? 0.25 : 1.0; // quarters are exact in NUMERIC(12,3)
            const int ordered = 1 + random.Below(product.Bulk ? 200 : 60);
            const int outcome = random.Below(100);
            int delivered = ordered; // 45 in 100 delivered whole
            if (outcome >= 45 && outcome < 67)
                delivered = 0;
            else if (outcome >= 67)
                delivered = ordered < 2 ? 0 : 1 + random.Below(ordered - 1); // in part
            item.bindValue(0, number);
            item.bindValue(1, n);
            item.bindValue(2, QString::fromUtf8(product.Name));
            item.bindValue(3, ordered * step);
            item.bindValue(4, delivered * step);
            exec(item, "order items");
        }
    }
}

// Indexes made on empty tables keep the selectivity of empty tables until told otherwise.
void refreshIndexStatistics(QSqlDatabase& db)
{
    QSqlQuery names(db);
    if (!names.exec("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        fail("index names", names);
    QStringList indexes;
    while (names.next())
        indexes << names.value(0).toString();
    for (const QString& index : indexes) {
        QSqlQuery statistics(db);
        if (!statistics.exec("SET STATISTICS INDEX \"" + index + "\""))
            fail("index statistics", statistics);
    }
}

void fill(const DatabaseSettings& settings)
{
    const QString connection = "bench_scale_fill";
    {
        QSqlDatabase db = OpenDatabase(settings, connection);
        if (!db.transaction())
            throw EDatabaseError("Cannot start the transaction for the scale data: " +
                                 FromQString(db.lastError().text()));
        ScaleRandom random(34000);
        QSqlQuery clear(db);
        // The sample's own orders make way for the scaled ones.
        if (!clear.exec("DELETE FROM ITEMPEDIDO") || !clear.exec("DELETE FROM PEDIDO"))
            fail("sample orders", clear);
        insertClients(db, random);
        insertOrders(db, random, kReferenceDate);
        if (!db.commit())
            throw EDatabaseError("Cannot commit the scale data: " + FromQString(db.lastError().text()));
        refreshIndexStatistics(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

TDateTime ScaleReferenceDate()
{
    return EncodeDate(kReferenceDate.year(), kReferenceDate.month(), kReferenceDate.day());
}

namespace {

DatabaseSettings makeScaleDatabase()
{
    static std::unique_ptr<QTemporaryDir> temporary;
    QString folder;
    if (const char* named = std::getenv("PED_BENCH_DIR"); named && *named) {
        folder = QString::fromLocal8Bit(named);
        if (!QDir().mkpath(folder))
            throw EDatabaseError("Cannot make the folder PED_BENCH_DIR names: " + FromQString(folder));
    } else {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid())
            throw EDatabaseError("Cannot make a temporary folder: " + FromQString(temporary->errorString()));
        folder = temporary->path();
    }
    DatabaseSettings settings;
    settings.Path = QDir(folder).filePath(kFileName);
    if (QFile::exists(settings.Path)) {
        std::fprintf(stderr, "bench_scale: reusing %s\n", settings.Path.toUtf8().constData());
        return settings;
    }

    DatabaseSettings building = settings;
    building.Path = settings.Path + ".part";
    QFile::remove(building.Path); // left by an interrupted run
    std::fprintf(stderr, "bench_scale: making %s (%d clients, %d orders, %d items)...\n",
                 settings.Path.toUtf8().constData(), kScaleClients, kScaleOrders, kScaleItems);
    QElapsedTimer timer;
    timer.start();
    CreateSampleDatabase(building, ScaleReferenceDate());
    fill(building);
    if (!QFile::rename(building.Path, settings.Path))
        throw EDatabaseError("Cannot rename " + FromQString(building.Path) + " to " +
                             FromQString(settings.Path));
    std::fprintf(stderr, "bench_scale: made in %.0f s\n", static_cast<double>(timer.elapsed()) / 1000);
    return settings;
}

} // namespace

// One file for the whole run, whichever benchmark asks first.
DatabaseSettings ScaleDatabase()
{
    static const DatabaseSettings settings = makeScaleDatabase();
    return settings;
}
