#pragma once

// The preview of a report family: both print, zoom, find and move between
// pages; the 3.x family adds page setup and exports (PDF, CSV, HTML, .xlsx, PNG).

#include "report/ReportDesign.h"
#include "report/ReportOutput.h"

namespace shelvar {

// Fits the preview to the family: adds 查找 to both, takes page setup and
// PDF away from 2.x, adds the further exports to 3.x.
void fitPreviewToFamily(ReportPreview* preview, ReportFamily family);

// Shows a family preview captioned as reportview's previews are; modal, or
// open and returned when WindowRegistry does not block (tests).
QPointer<ReportPreview> showFamilyPreview(QWidget* parent, PreparedReport report, ReportFamily family);

inline const QString& familyPreviewCaption()
{
    static const QString caption = QStringLiteral("FastReport 打印预览程序");
    return caption;
}

} // namespace shelvar
