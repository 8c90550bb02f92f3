// The dashboard page's files (web/dashboard/), compiled in by the build (embed_text.cmake), so
// the program serves them wherever it is installed.
#pragma once

extern const char kDashboardHtml[];
extern const char kDashboardScript[];
extern const char kDashboardStyle[];
extern const char kDashboardIcon[];
