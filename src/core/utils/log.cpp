/*
 * Defines lcLorimek, the Qt logging category named "lorimek".
 */
#include "core/utils/log.h"

Q_LOGGING_CATEGORY(lcLorimek, "lorimek")
