#pragma once

#include <QString>
#include <QVariantList>
#include <optional>

namespace shelvar {

class Db;

// A condition of a one-field search on a catalogue table (图书, 期刊), its
// values bound in order.
struct SearchCondition {
    QString sql;
    QVariantList params;
};

// The column the operator named, as the table spells it, or nothing: only a
// column that passes becomes part of a statement.
std::optional<QString> catalogueColumn(const Db& db, const QString& table, const QString& typed);
// The refusal of a field the table does not have, e.g. "没有“x”这个图书字段，…".
QString unknownCatalogueFieldText(const QString& table, const QString& typed);

// "column = ?" when exact, otherwise the column (as the list shows it)
// contains the value; from three characters on the table's trigram index
// finds the candidates when it covers the column.
SearchCondition fieldCondition(const Db& db, const QString& table, const QString& column, const QString& value,
                               bool exact);

} // namespace shelvar
