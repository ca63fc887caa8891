#include "reportview/ReportRouting.h"

namespace shelvar {

ReportRoute routeFor(const QString& fileName)
{
    struct Rule {
        const char* extension;
        ReportRoute route;
    };
    // Containment, not a suffix test: every name holding ".fr3", ".frp" or
    // ".frf" also holds ".fr", which is therefore tried last.
    static const Rule rules[] = {
        {".FP3", {ReportOpen::Preview, ReportFamily::V3}},
        {".FR3", {ReportOpen::Designer, ReportFamily::V3}},
        {".FRP", {ReportOpen::Preview, ReportFamily::V2}},
        {".FRF", {ReportOpen::Designer, ReportFamily::V2}},
        {".FR", {ReportOpen::Designer, ReportFamily::V2}},
    };
    const QString upper = fileName.toUpper();
    for (const Rule& rule : rules)
        if (upper.contains(QLatin1String(rule.extension)))
            return rule.route;
    return {};
}

} // namespace shelvar
