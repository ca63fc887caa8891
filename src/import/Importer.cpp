/*
 * Pulls rows from a RowSource one at a time and hands each to the Importer, with up to batchSize
 * rows sharing one transaction that holds the text indexes at its start and releases them at its
 * end. Each row ends as imported, skipped or failed; a failure keeps the reason, the shown
 * statement and the description. Cancel is checked before each row, and progress is reported after
 * every skipped or attempted row.
 */
#include "import/Importer.h"

#include "db/Db.h"
#include "db/Money.h"
#include "db/Schema.h"

#include <algorithm>

namespace shelvar::import {

ImportResult runImport(Db& db, RowSource& source, Importer& importer, Progress& progress, int batchSize)
{
    ImportResult result;
    const std::optional<qint64> total = source.size();
    qint64 done = 0;
    bool more = true;
    // When the importer writes with one statement and the dialect keeps the transaction after a
    // failed statement, the row runs with no nested unit of its own; otherwise db.transact wraps
    // it, so a refused row is undone alone.
    const bool rowIsItsOwnUnit = importer.singleStatement() && db.dialect().failedStatementKeepsTransaction();
    while (more && !result.cancelled) {
        const auto batch = [&] {
            for (int inBatch = 0; inBatch < batchSize; ++inBatch) {
                if (progress.cancelled()) {
                    result.cancelled = true;
                    // Rows left are the known total minus rows done; with no known size this stays
                    // 0. Example: total 1000, done 300 gives 700.
                    result.notRead = total ? std::max<qint64>(0, *total - done) : 0;
                    return;
                }
                SourceRow row;
                if (!source.next(row)) {
                    more = false;
                    return;
                }
                // Checked before skips, so an ending row is never counted as skipped, and it is
                // not counted in done.
                if (importer.endsAt(row)) {
                    result.stoppedAt = row.number;
                    result.notRead = total ? std::max<qint64>(0, *total - done) : 0;
                    more = false;
                    return;
                }
                if (importer.skips(row)) {
                    ++result.skipped;
                    progress.advanced(++done, total);
                    continue;
                }
                // Stays null when the row went in; any caught refusal sets it, and only then is a
                // FailedRow kept.
                QString reason;
                try {
                    if (rowIsItsOwnUnit)
                        importer.importRow(db, row);
                    else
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
                    result.failed.append({row, reason, importer.statementShown(row), importer.describe(row)});
                progress.advanced(++done, total);
            }
        };
        // One pass of the loop is one transaction. Example: 1200 rows with batchSize 500 give
        // transactions of 500, 500 and 200, the third ending when next() returns false.
        db.transact([&] {
            schema::holdTextIndexes(db);
            batch();
            schema::releaseTextIndexes(db);
        });
    }
    return result;
}

} // namespace shelvar::import
