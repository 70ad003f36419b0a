#pragma once

#include <QString>

// The calling thread's stack as text, one frame a line (empty where the platform offers none).
QString currentStackTrace();
