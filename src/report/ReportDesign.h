#pragma once

// A template open in the designer: the template, where it came from, and
// whether it was edited. Edits go through here so that the designer window
// stays a view; a template saved without edits is written back byte for byte.

#include "report/PreparedReport.h"
#include "report/ReportData.h"
#include "report/ReportTemplate.h"

#include <QDateTime>
#include <QPointF>

namespace shelvar {

// The two report families reportview serves. One template format and one
// prepared format serve both; the family decides the designer's title and
// what its preview offers (the 3.x preview adds exports and page setup).
enum class ReportFamily { V2, V3 };

struct ObjectRef {
    int band = -1;
    int object = -1;
    bool isValid() const { return band >= 0 && object >= 0; }
    bool operator==(const ObjectRef&) const = default;
};

class ReportDesign {
public:
    // An empty report: a data band and nothing in it.
    ReportDesign();
    // The template in the file; a file that does not exist gives an empty
    // report that will be saved under that name. Throws ReportError for a
    // file that is not a template.
    static ReportDesign open(const QString& path);

    const ReportTemplate& report() const { return report_; }
    QString path() const { return path_; }
    bool isModified() const { return modified_; }

    // --- edits; each marks the design modified when it changes anything
    // A new object of that kind in the band, with a name no other object has.
    ObjectRef addObject(int band, ObjectKind kind);
    void removeObject(ObjectRef ref);
    const ReportObject& object(ObjectRef ref) const;
    void setObject(ObjectRef ref, const ReportObject& object);
    // Moves by delta (mm), keeping the object inside its band's left and top edges.
    void moveObject(ObjectRef ref, QPointF deltaMm);
    // The new width and height (mm), never below 1 mm (a line may be 0 thick).
    void resizeObject(ObjectRef ref, QSizeF sizeMm);
    void setBandHeight(int band, double heightMm);
    // Adds a band of a kind the report lacks, placed among the others in the
    // order they print; returns its index (the existing one's when present).
    int addBand(BandKind kind);
    void setPage(const PageSetup& page);
    void setTitle(const QString& title);

    // What save writes: the bytes read when nothing was edited, else the edited template.
    QByteArray bytes() const;
    void save(const QString& path); // throws ReportError

    // The fields the template's placeholders name, in order of first use.
    QStringList fieldNames() const;
    // The designer's sample data: one row that shows each field's name (1 for
    // fields that are summed), or no rows at all.
    TableDataSource sampleData(bool withRow) const;
    // The report prepared over the sample data or over none.
    PreparedReport preview(bool withSample, const QDateTime& at) const; // throws ReportError

private:
    QString uniqueName(ObjectKind kind) const;
    ReportObject& objectRef(ObjectRef ref);

    ReportTemplate report_;
    QString path_;
    QByteArray original_;
    bool modified_ = false;
};

} // namespace shelvar
