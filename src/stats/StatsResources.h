#pragma once

namespace shelvar {

// Makes the statistics windows' report templates (":/stats/...") readable.
void loadStatsResources();

} // namespace shelvar
