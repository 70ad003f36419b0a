#pragma once

#include <QByteArray>

struct sqlite3;

// FTS5's own records of a full-text index's size (rows and tokens) and of its segments, which it
// rewrites with every change of the index and only then. Caches of what the index holds (term
// frequencies, phrase counts) compare it to outlive writes that leave the index as it was:
// favourites, collections, settings. Empty when the records cannot be read, or inside a
// transaction; callers then treat the index as changed.
QByteArray fullTextIndexState(sqlite3* db, const char* table);
