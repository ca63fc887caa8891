#pragma once

#include <Qt>

namespace shelvar {

// Roles shared by every list model of the program, so that exports and
// reports read any list the same way.
enum ModelRole {
    // On the horizontal header: the database field name of the column (the
    // display role holds the caption shown to the operator).
    FieldNameRole = Qt::UserRole + 1,
};
// In Qt::EditRole a cell holds its typed value: numbers as numbers, dates and
// times as QDateTime, money as double, null as an invalid QVariant.

} // namespace shelvar
