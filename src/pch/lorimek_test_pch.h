// The tests' precompiled header: the common one plus Qt Test, which every test parses.
#pragma once

#include "lorimek_pch.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
