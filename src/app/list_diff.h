#pragma once

#include <QHash>
#include <QList>

#include <functional>

// Turns one list of keys into another with row removals and insertions, keeping every row whose
// key is in both, so a view keeps the delegates of rows that stay. When the kept keys change their
// relative order (a search ranked again), rows also move, where the caller can move them;
// otherwise it says so and changes nothing, and the caller resets instead. Keys must be unique
// within each list.
template <typename Key> class ListDiff {
public:
    struct Steps {
        // Rows [first, last] of the current list go (called back to front).
        std::function<void(int first, int last)> remove;
        // Rows [first, last] of the target list arrive at those positions (front to back).
        std::function<void(int first, int last)> insert;
        // Row `from` of the current list moves up to row `to` (optional; without it a change of
        // order is refused).
        std::function<void(int from, int to)> move;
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
        // Do the kept keys appear in the same order in both lists?
        bool inOrder = true;
        int lastTarget = -1;
        for (const Key& key : from) {
            const auto it = inTarget.constFind(key);
            if (it == inTarget.cend()) {
                continue;
            }
            if (*it < lastTarget) {
                inOrder = false;
                break;
            }
            lastTarget = *it;
        }
        if (!inOrder && !steps.move) {
            return false;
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
        if (!inOrder) {
            // Each target position in turn takes its row: moved up from further down, or new.
            QList<Key> current;
            current.reserve(to.size());
            for (const Key& key : from) {
                if (inTarget.contains(key)) {
                    current.append(key);
                }
            }
            for (int i = 0; i < int(to.size()); ++i) {
                const Key& key = to.at(i);
                if (i < current.size() && current.at(i) == key) {
                    continue;
                }
                if (!inSource.contains(key)) {
                    steps.insert(i, i);
                    current.insert(i, key);
                    continue;
                }
                const int at = int(current.indexOf(key, i));
                steps.move(at, i);
                current.move(at, i);
            }
            return true;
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
