#pragma once

#include <QList>
#include <QString>

namespace shelvar {

class Db;

// System initialization: deleting whole kinds of data. Each deletion is one
// unit with the counters it affects, so that no item stays lent to a loan
// that is gone and no reader keeps loans that no longer exist: items get back
// the copies of the open loans deleted, readers' 未还数量 become the number of
// their remaining open loans, and open loans of deleted items or readers go
// with them.
class CleanData {
public:
    enum class Kind { Books, Periodicals, Readers, AllLoans, Income, ReturnedLoans, AdminLog, Publishers };
    struct Step {
        Kind kind;
        QString caption;   // the check box
        QString done;      // the message once it is done
    };
    // The eight deletions in the order they run.
    static const QList<Step>& steps();

    explicit CleanData(Db& db) : db_(db) {}

    // True when typed is the administrator's own password. An empty text (a
    // cancelled box) never unlocks.
    bool passwordMatches(const QString& admin, const QString& typed) const;
    void run(Kind kind);

private:
    // Gives items back the copies of the open loans that match condition,
    // then deletes those loans.
    void dropOpenLoans(const QString& condition);
    void recountReaders();
    void lockCounters();

    Db& db_;
};

} // namespace shelvar
