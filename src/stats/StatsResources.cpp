/*
 * Registers the stats resource, from outside the namespace as Q_INIT_RESOURCE requires.
 */
#include "stats/StatsResources.h"

#include <QtGlobal>

static void initStatsResources()
{
    Q_INIT_RESOURCE(stats);
}

namespace shelvar {

void loadStatsResources()
{
    initStatsResources();
}

} // namespace shelvar
