#pragma once

#include "report/ReportDesign.h"

#include <QString>

namespace shelvar {

// What a dropped file opens.
enum class ReportOpen { Nothing, Designer, Preview };

struct ReportRoute {
    ReportOpen open = ReportOpen::Nothing;
    ReportFamily family = ReportFamily::V2;
    bool operator==(const ReportRoute&) const = default;
};

// Classifies a file name by whether it contains an extension anywhere, letter
// case aside, trying ".fp3", ".fr3", ".frp", ".frf", ".fr" in that order (so
// "a.fr3.bak" opens as a 3.x template). Prepared reports (".fp3", ".frp")
// open in the preview, templates in their family's designer.
ReportRoute routeFor(const QString& fileName);

} // namespace shelvar
