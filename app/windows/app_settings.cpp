/*
 * Each call makes a new settings object, owned by the caller.
 */
#include "app/windows/app_settings.h"

std::unique_ptr<QSettings> OpenAppSettings() {
    return std::make_unique<QSettings>(QStringLiteral("tressel"), QStringLiteral("tressel-sensor"));
}
