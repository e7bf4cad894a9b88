/*
 * Picks the engine driver by Qt driver name; names other than QIBASE and QSQLITE share one generic
 * driver.
 */
#include "EngineDriver_p.h"

const TEngineDriver& EngineDriverFor(const QString& qtDriverName)
{
    static const TEngineDriver generic;
    if (qtDriverName == QLatin1String("QIBASE"))
        return FirebirdEngine();
    if (qtDriverName == QLatin1String("QSQLITE"))
        return SqliteEngine();
    return generic;
}
