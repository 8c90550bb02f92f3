// Where the program remembers window geometry and column layout between runs.
#pragma once

#include <QSettings>

#include <memory>

// `$XDG_CONFIG_HOME/tressel/tressel-sensor.conf` (Qt's native format on this platform).
std::unique_ptr<QSettings> OpenAppSettings();
