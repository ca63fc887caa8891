#pragma once

// Copy cataloguing: a book's record searched for in another library's
// catalogue over Z39.50 or SRU and taken as the start of its entry here.
// The targets are the lines of de.ini's [Z3950] section.

#include "marc/MarcRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace shelvar {

// One catalogue to search. In de.ini, one line each:
//   name=host:port/database;syntax[;charset]         (Z39.50)
//   name=http://host:port/database;syntax[;charset]  (SRU)
// syntax is marc21 (usmarc) or cnmarc (unimarc); charset utf-8, gbk or
// marc-8, read from each record when left out.
struct CopyTarget {
    QString name;
    QString host;
    int port = 210;
    QString database;
    bool sru = false;
    bool cnmarc = false;
    marc::MarcCharset charset = marc::MarcCharset::Auto;

    // "host:port/database" or "http://host:port/database".
    QString address() const;
};

// A target line read, or why it cannot be.
struct TargetLine {
    std::optional<CopyTarget> target;
    QString error;
};
TargetLine parseTarget(const QString& name, const QString& line);

// The targets of the settings file, and a message for each line that is not one.
struct CopyTargets {
    QList<CopyTarget> targets;
    QStringList errors;
};
QString targetSection(); // "Z3950"
CopyTargets copyTargets(const QString& settingsPath);

enum class SearchField { Isbn, Title, Author };

// What a search found: the number of hits and the first records read, or the
// message saying why there is nothing.
struct CopySearch {
    QString error;
    qint64 hits = 0;
    QList<marc::BookPreview> books;
    int unreadable = 0; // records received that could not be read
};

class CopyCatalogue {
public:
    static constexpr int kTimeoutMs = 10'000;
    static constexpr int kMaxRecords = 20;

    explicit CopyCatalogue(CopyTarget target, int timeoutMs = kTimeoutMs)
        : target_(std::move(target)), timeoutMs_(timeoutMs) {}

    // The query in Z39.50's prefix notation (Bib-1 use attributes 7, 4 and
    // 1003) or in CQL for SRU (bath.isbn, dc.title, dc.creator).
    static QString prefixQuery(SearchField field, const QString& term);
    static QString cqlQuery(SearchField field, const QString& term);

    // Connects, searches and reads up to maxRecords records; every step
    // waits at most the timeout. Blocks: run it off the interface thread.
    CopySearch search(SearchField field, const QString& term, int maxRecords = kMaxRecords) const;

    // The message of a target that did not answer in time.
    QString noAnswerText() const;

    const CopyTarget& target() const { return target_; }
    int timeoutMs() const { return timeoutMs_; }

private:
    CopyTarget target_;
    int timeoutMs_;
};

} // namespace shelvar
