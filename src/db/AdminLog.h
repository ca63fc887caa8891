#pragma once

#include <QDateTime>
#include <QString>

namespace shelvar {

class Db;

// The administrator log: who did which sensitive thing, when, with details.
namespace adminlog {

inline const QString kDeleteLoan = QStringLiteral("删借出记录");
inline const QString kModifyStock = QStringLiteral("修改库存");
inline const QString kChangeState = QStringLiteral("修改状态");

// Appends one record; a refused insert throws DbError. Callers inside a
// transaction get the record in the same transaction as the change it logs.
void write(const Db& db, const QString& event, const QDateTime& when, const QString& admin, const QString& details);

// The details text of each event.
QString deleteLoanDetails(const QString& readerNo, const QString& readerName, const QString& title);
QString modifyStockDetails(const QString& barcode);
QString changeStateDetails(const QString& readerNo, const QString& readerName, const QString& newState,
                           const QString& reason);

} // namespace adminlog
} // namespace shelvar
