#pragma once

#include <QHash>
#include <QList>

#include <functional>

// Turns one list of keys into another with row removals and insertions, keeping every row whose
// key is in both, so a view keeps the delegates of rows that stay. Works when the kept keys keep
// their relative order (pages of a list sorted the same way); otherwise it says so and changes
// nothing, and the caller resets instead. Keys must be unique within each list.
template <typename Key> class ListDiff {
public:
    struct Steps {
        // Rows [first, last] of the current list go (called back to front).
        std::function<void(int first, int last)> remove;
        // Rows [first, last] of the target list arrive at those positions (front to back).
        std::function<void(int first, int last)> insert;
    };

    static bool apply(const QList<Key>& from, const QList<Key>& to, const Steps& steps)
    {
        QHash<Key, int> inTarget;
        inTarget.reserve(to.size());
        for (int i = 0; i < to.size(); ++i) {
            inTarget.insert(to.at(i), i);
        }
        QHash<Key, bool> inSource;
        inSource.reserve(from.size());
        for (const Key& key : from) {
            inSource.insert(key, true);
        }
        if (inTarget.size() != to.size() || inSource.size() != from.size()) {
            return false; // a key twice: rows cannot be told apart
        }
        // The kept keys must appear in the same order in both lists.
        int lastTarget = -1;
        for (const Key& key : from) {
            const auto it = inTarget.constFind(key);
            if (it == inTarget.cend()) {
                continue;
            }
            if (*it < lastTarget) {
                return false;
            }
            lastTarget = *it;
        }
        // Removals, back to front so that earlier positions stay valid.
        for (int i = int(from.size()) - 1; i >= 0;) {
            if (inTarget.contains(from.at(i))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !inTarget.contains(from.at(first - 1))) {
                --first;
            }
            steps.remove(first, i);
            i = first - 1;
        }
        // Insertions: every target position whose key was not there before.
        for (int j = 0; j < to.size();) {
            if (inSource.contains(to.at(j))) {
                ++j;
                continue;
            }
            int last = j;
            while (last + 1 < to.size() && !inSource.contains(to.at(last + 1))) {
                ++last;
            }
            steps.insert(j, last);
            j = last + 1;
        }
        return true;
    }
};
