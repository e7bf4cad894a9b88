/*
 * Makes sample branches, clients and orders from one seeded random sequence and writes them to a
 * database. GenerateSampleRows hands rows to a sink one by one, GenerateSampleData collects them
 * in memory, and InsertSampleData passes the collected rows to SampleInserter inside one
 * transaction. The helpers share the SampleRandom by reference, so each draw shifts all later
 * ones: adding, removing or moving a draw changes the rows that follow.
 */
#include "SampleData_p.h"

#include "Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <random>

namespace {

// std::mt19937's sequence is fixed by the standard; the distributions are not, so we map by hand.
class SampleRandom {
public:
    explicit SampleRandom(unsigned seed) : engine_(seed) {}
    // n must be above 0, as a remainder by 0 is undefined. The result lies in 0 to n - 1; an
    // engine value of 1234 with n = 100 gives 34.
    int Below(int n) { return static_cast<int>(engine_() % static_cast<unsigned>(n)); }
    template <class T, std::size_t N> const T& Pick(const std::array<T, N>& items) { return items[Below(N)]; }

private:
    std::mt19937 engine_;
};

// Entries of these lists are picked by position, modulo the list's length, so adding, removing or
// reordering one changes the generated rows.
const std::array<const char*, 20> kFirstNames = {
    "João",      "Maria",     "José",  "Ana",      "Antônio", "Francisca", "Carlos",  "Luíza", "Paulo",   "Márcia",
    "Sebastião", "Conceição", "Fábio", "Patrícia", "André",   "Letícia",   "Rogério", "Vânia", "Roberto", "Helena"};
const std::array<const char*, 18> kSurnames = {"Silva",     "Santos", "Oliveira",  "Souza",  "Pereira",   "Lima",
                                               "Gonçalves", "Araújo", "Ribeiro",   "Costa",  "Magalhães", "Assunção",
                                               "Brandão",   "Simões", "Guimarães", "Falcão", "Moreira",   "Barbosa"};
const std::array<const char*, 12> kCompanyTrades = {"Comércio de Alimentos",
                                                    "Distribuidora de Bebidas",
                                                    "Indústria de Móveis",
                                                    "Materiais de Construção",
                                                    "Auto Peças",
                                                    "Papelaria",
                                                    "Farmácia",
                                                    "Supermercado",
                                                    "Confecções",
                                                    "Transportes",
                                                    "Padaria e Confeitaria",
                                                    "Açougue"};
const std::array<const char*, 12> kCompanyPlaces = {"São Jorge",  "Santa Luzia", "Paraná",     "Ipiranga",
                                                    "Boa Vista",  "Três Irmãos", "Aparecida",  "São João",
                                                    "Bela Vista", "Araçá",       "Piracicaba", "Guarujá"};
const std::array<const char*, 5> kCompanySuffixes = {"Ltda", "S.A.", "ME", "EIRELI", "Ltda ME"};

struct Product {
    const char* Name;
    bool Bulk; // sold by weight: quantities in quarters of a kilogram
};
const std::array<Product, 20> kProducts = {{{"Arroz tipo 1 5kg", false},
                                            {"Feijão carioca 1kg", false},
                                            {"Açúcar cristal 5kg", false},
                                            {"Café torrado e moído 500g", false},
                                            {"Óleo de soja 900ml", false},
                                            {"Farinha de trigo 1kg", false},
                                            {"Macarrão espaguete 500g", false},
                                            {"Leite integral 1L", false},
                                            {"Sabão em pó 1kg", false},
                                            {"Água mineral 1,5L", false},
                                            {"Refrigerante guaraná 2L", false},
                                            {"Papel higiênico c/12", false},
                                            {"Cimento CP II 50kg", false},
                                            {"Parafuso sextavado 1/4", false},
                                            {"Queijo muçarela", true},
                                            {"Presunto cozido", true},
                                            {"Carne moída", true},
                                            {"Tomate", true},
                                            {"Batata inglesa", true},
                                            {"Café em grão", true}}};

QString utf8(const char* text) { return QString::fromUtf8(text); }

// Brazilian registration check digits (modulo 11) over the digits so far, with the given weights.
int checkDigit(const QString& digits, const std::vector<int>& weights)
{
    // For 123456789 with weights 10 down to 2 the sum is 210, which leaves 1 and gives digit 0;
    // remainders 0 and 1 both map to 0, since 11 minus them has two digits. With that 0 appended
    // and weights 11 down to 2 the sum is 255, which leaves 2 and gives 9. digits must be at least
    // as long as weights.
    int sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i)
        sum += digits[static_cast<int>(i)].digitValue() * weights[i];
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

QString randomDigits(SampleRandom& random, int count)
{
    QString digits;
    for (int i = 0; i < count; ++i)
        digits += QChar(u'0' + random.Below(10));
    return digits;
}

QString personRegistration(SampleRandom& random)
{
    // The second check digit also covers the first, so the two lines cannot be swapped or computed
    // from the same nine digits. The result has 11 digits.
    QString n = randomDigits(random, 9);
    n += QString::number(checkDigit(n, {10, 9, 8, 7, 6, 5, 4, 3, 2}));
    n += QString::number(checkDigit(n, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    return n;
}

QString companyRegistration(SampleRandom& random)
{
    // Eight random digits, the fixed block 0001 and two check digits make 14; the weights run down
    // to 2 and start again at 9.
    QString n = randomDigits(random, 8) + "0001";
    n += QString::number(checkDigit(n, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    n += QString::number(checkDigit(n, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    return n;
}

QString personName(SampleRandom& random)
{
    const char* first = random.Pick(kFirstNames);
    const char* middle = random.Pick(kSurnames);
    const char* last = random.Pick(kSurnames);
    // Redraws until the surnames differ, so the number of draws per person varies.
    while (last == middle)
        last = random.Pick(kSurnames);
    return utf8(first) + ' ' + utf8(middle) + ' ' + utf8(last);
}

QString companyName(SampleRandom& random)
{
    return utf8(random.Pick(kCompanyTrades)) + ' ' + utf8(random.Pick(kCompanyPlaces)) + ' ' +
           utf8(random.Pick(kCompanySuffixes));
}

// 7 becomes "000007"; a number above 999999 keeps all its digits and makes a longer code.
QString clientCode(int number) { return QString::number(number).rightJustified(6, u'0'); }

QString branchFor(SampleRandom& random)
{
    // The head office takes the most orders.
    const int r = random.Below(100);
    return r < 40 ? "0001" : r < 65 ? "0002" : r < 85 ? "0003" : "0010";
}

SampleItem makeItem(SampleRandom& random, int number)
{
    const Product& product = random.Pick(kProducts);
    const double step = product.Bulk ? 0.25 : 1.0;
    // Counting in whole steps keeps every quantity a multiple of 0.25: 7 steps of a bulk product
    // are 1.75. The largest amounts are 50 for bulk products and 60 for the others.
    const int ordered = 1 + random.Below(product.Bulk ? 200 : 60); // in steps
    int delivered = ordered;
    // 0 to 39 delivers everything, 40 to 64 nothing, and 65 to 99 a part. A single step cannot be
    // split, so it counts as undelivered, which also keeps Below from getting 0; with 2 steps
    // ordered the part is always 1.
    const int outcome = random.Below(100);
    if (outcome >= 40 && outcome < 65)
        delivered = 0;
    else if (outcome >= 65)
        delivered = ordered < 2 ? 0 : 1 + random.Below(ordered - 1); // strictly between 0 and ordered
    return {number, utf8(product.Name), ordered * step, delivered * step};
}

[[noreturn]] void fail(const char* what, const QSqlQuery& query)
{
    throw EDatabaseError(
        Format("Cannot insert the sample %s: %s", {what, Utf8ToAnsi(query.lastError().text().toStdString())}));
}

void prepare(QSqlQuery& query, const char* sql, const char* what)
{
    if (!query.prepare(QString::fromLatin1(sql)))
        fail(what, query);
}

} // namespace

void GenerateSampleRows(QDate referenceDate, const SampleSize& size, const SampleRowSink& sink)
{
    // The generator is local and newly seeded, so one call's rows do not depend on earlier calls.
    SampleRandom random(3400);
    for (int i = 1; i <= size.Clients; ++i) {
        const bool company = random.Below(100) < 60;
        SampleClient client;
        client.Code = clientCode(i);
        client.Type = company ? "J" : "F";
        client.Registration = company ? companyRegistration(random) : personRegistration(random);
        client.Name = company ? companyName(random) : personName(random);
        sink.Client(client);
    }

    // Both ends count: a reference date of 31 December in a non-leap year gives 1 January as the
    // first day and a span of 365, so offsets run from 0 to 364.
    const QDate firstDay = referenceDate.addMonths(-12).addDays(1);
    const int span = static_cast<int>(firstDay.daysTo(referenceDate)) + 1;
    // All days are drawn before the first order is built, since they must be sorted first.
    // size.Orders must not be negative.
    std::vector<int> days(static_cast<std::size_t>(size.Orders));
    for (int& day : days)
        day = random.Below(span);
    std::sort(days.begin(), days.end()); // order numbers grow with the date, as an ERP issues them

    for (int i = 0; i < size.Orders; ++i) {
        SampleOrder order;
        order.Number = i + 1;
        order.Date = firstDay.addDays(days[static_cast<std::size_t>(i)]);
        order.Branch = branchFor(random);
        // Picks among the codes made above, so orders need at least one client; MaxItems must
        // likewise be at least 1.
        order.Client = clientCode(1 + random.Below(size.Clients));
        const int itemCount = 1 + random.Below(size.MaxItems);
        for (int n = 1; n <= itemCount; ++n)
            order.Items.push_back(makeItem(random, n));
        // The order lives only for this pass, so a sink that keeps it must copy it.
        sink.Order(order);
    }
}

SampleData GenerateSampleData(QDate referenceDate)
{
    SampleData data;
    // These codes must cover those branchFor returns, or orders would name a branch that has no
    // row.
    data.Branches = {
        {"0001", "Matriz"}, {"0002", "Filial Campinas"}, {"0003", "Filial Santos"}, {"0010", "Filial Curitiba"}};
    GenerateSampleRows(referenceDate, SampleSize{},
                       {[&](const SampleClient& c) { data.Clients.push_back(c); },
                        [&](const SampleOrder& o) { data.Orders.push_back(o); }});
    return data;
}

SampleInserter::SampleInserter(QSqlDatabase& database)
    : branch_(database), client_(database), order_(database), item_(database)
{
    // Each statement is prepared once and run again for every row. The order of the placeholders
    // must match the bindValue indexes in the Insert overloads.
    prepare(branch_, "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)", "branches");
    prepare(client_, "INSERT INTO CLIENTE (CDCLIENTE, NRINSJURCLIE, NMRAZSOCCLIE, IDTPIJURCLIE) VALUES (?, ?, ?, ?)",
            "clients");
    prepare(order_, "INSERT INTO PEDIDO (NRPEDIDO, CDFILIAL, CDCLIENTE, DTPEDIDO) VALUES (?, ?, ?, ?)", "orders");
    prepare(item_, "INSERT INTO ITEMPEDIDO (NRPEDIDO, NRITEM, DSPRODUTO, QTPEDIDA, QTATENDIDA) VALUES (?, ?, ?, ?, ?)",
            "order items");
}

void SampleInserter::Insert(const SampleBranch& b)
{
    branch_.bindValue(0, b.Code);
    branch_.bindValue(1, b.Name);
    if (!branch_.exec())
        fail("branches", branch_);
}

void SampleInserter::Insert(const SampleClient& c)
{
    client_.bindValue(0, c.Code);
    client_.bindValue(1, c.Registration);
    client_.bindValue(2, c.Name);
    client_.bindValue(3, c.Type);
    if (!client_.exec())
        fail("clients", client_);
}

void SampleInserter::Insert(const SampleOrder& o)
{
    // The order's row goes in before its items, which refer to it by number. No transaction is
    // opened here; that is left to the caller.
    order_.bindValue(0, o.Number);
    order_.bindValue(1, o.Branch);
    order_.bindValue(2, o.Client);
    order_.bindValue(3, o.Date);
    if (!order_.exec())
        fail("orders", order_);
    for (const SampleItem& i : o.Items) {
        item_.bindValue(0, o.Number);
        item_.bindValue(1, i.Number);
        item_.bindValue(2, i.Product);
        item_.bindValue(3, i.Ordered);
        item_.bindValue(4, i.Delivered);
        if (!item_.exec())
            fail("order items", item_);
    }
}

void InsertSampleData(QSqlDatabase& database, const SampleData& data)
{
    if (!database.transaction())
        throw EDatabaseError(Format("Cannot start the transaction for the sample data: %s",
                                    {Utf8ToAnsi(database.lastError().text().toStdString())}));
    try {
        // The inserter belongs to the try block, so its queries are destroyed before either the
        // rollback or the commit runs.
        SampleInserter inserter(database);
        // Branches and clients come first because orders carry their codes.
        for (const SampleBranch& b : data.Branches)
            inserter.Insert(b);
        for (const SampleClient& c : data.Clients)
            inserter.Insert(c);
        for (const SampleOrder& o : data.Orders)
            inserter.Insert(o);
    } catch (...) {
        // Undoes the rows written so far, then passes the original exception on unchanged.
        database.rollback();
        throw;
    }
    if (!database.commit())
        throw EDatabaseError(
            Format("Cannot commit the sample data: %s", {Utf8ToAnsi(database.lastError().text().toStdString())}));
}
