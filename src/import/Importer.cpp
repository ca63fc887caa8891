#include "import/Importer.h"

#include "db/Db.h"
#include "db/Money.h"

namespace shelvar::import {

ImportResult runImport(Db& db, RowSource& source, Importer& importer, Progress& progress, int batchSize)
{
    ImportResult result;
    const std::optional<qint64> total = source.size();
    qint64 done = 0;
    bool more = true;
    while (more && !result.cancelled) {
        db.transact([&] {
            for (int inBatch = 0; inBatch < batchSize; ++inBatch) {
                if (progress.cancelled()) {
                    result.cancelled = true;
                    return;
                }
                SourceRow row;
                if (!source.next(row) || importer.endsAt(row)) {
                    more = false;
                    return;
                }
                QString reason;
                try {
                    db.transact([&] { importer.importRow(db, row); });
                    ++result.imported;
                } catch (const RowRefused& e) {
                    reason = e.reason();
                } catch (const ChangeRefused& e) {
                    reason = e.message();
                } catch (const DbError& e) {
                    if (e.connectionLost())
                        throw; // the batch itself is gone: nothing more can be kept
                    reason = e.message();
                } catch (const MoneyOutOfRange&) {
                    reason = MoneyOutOfRange::message();
                }
                if (!reason.isNull())
                    result.failed.append({row, reason, importer.statementShown(row)});
                progress.advanced(++done, total);
            }
        });
    }
    return result;
}

} // namespace shelvar::import
