// Reads every order item of a database file through the database layer and prints their count, a
// digest of them and the engine's lock folder: what tests compare across many processes on one file.
#include "Database.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "uso: shared_file_reader ARQUIVO\n";
        return 2;
    }
    DatabaseSettings settings;
    settings.Path = QString::fromLocal8Bit(argv[1]);
    try {
        QSqlDatabase database = OpenDatabase(settings, "reader");
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec("SELECT P.NRPEDIDO, P.CDFILIAL, P.CDCLIENTE, P.DTPEDIDO, I.NRITEM, I.DSPRODUTO, "
                        "I.QTPEDIDA, I.QTATENDIDA FROM PEDIDO P JOIN ITEMPEDIDO I ON I.NRPEDIDO = P.NRPEDIDO "
                        "ORDER BY P.NRPEDIDO, I.NRITEM")) {
            std::cerr << query.lastError().text().toStdString() << "\n";
            return 1;
        }
        QCryptographicHash digest(QCryptographicHash::Sha256);
        int rows = 0;
        for (; query.next(); ++rows)
            for (int column = 0; column < 8; ++column)
                digest.addData(query.value(column).toString().toUtf8() + '|');
        if (query.lastError().isValid()) {
            std::cerr << query.lastError().text().toStdString() << "\n";
            return 1;
        }
        const char* lock = std::getenv("FIREBIRD_LOCK");
        std::cout << rows << " " << digest.result().toHex().toStdString() << " " << (lock ? lock : "") << "\n";
    } catch (const EDatabaseError& e) {
        std::cerr << AnsiToUtf8(e.Message()) << "\n" << AnsiToUtf8(e.Detail()) << "\n";
        return 3;
    }
    return 0;
}
