// A few things made from the layers and kept between frames (drawn layers,
// marker and label indexes), found by key: one find-or-build and one rule
// for what goes, so that every kind of kept thing behaves alike.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <utility>

template <typename Key, typename Value>
class KeptCache {
public:
    struct Entry {
        Key key;
        Value value;
        size_t bytes = 0;
    };
    // Says whether an entry kept for `old` is out of date once an entry for
    // `made` is built (an older state of the same layer): such entries go
    // at once, whatever the budget.
    using Supersedes = std::function<bool(const Key& made, const Key& old)>;
    using BytesOf = std::function<size_t(const Value&)>;
    // Takes what may be used again (a buffer to draw into) from an entry
    // that goes as superseded into the value about to be built.
    using Recycle = std::function<void(Value& old, Value& made)>;

    // At most maxCount entries (at least 1 is always kept: the one just
    // found or built) holding at most maxBytes together as bytesOf counts
    // them; null functions: nothing supersedes, entries count 0 bytes.
    KeptCache(size_t maxCount, size_t maxBytes, Supersedes supersedes = {}, BytesOf bytesOf = {},
              Recycle recycle = {})
        : maxCount_(maxCount < 1 ? 1 : maxCount), maxBytes_(maxBytes), supersedes_(std::move(supersedes)),
          bytesOf_(std::move(bytesOf)), recycle_(std::move(recycle))
    {
    }

    // The value kept for `key`, made the most recently used; null for none.
    Value* Find(const Key& key)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->key == key) {
                entries_.splice(entries_.begin(), entries_, it);
                return &entries_.front().value;
            }
        return nullptr;
    }

    // The value kept for `key`, else one made by build(Value&) from a
    // default Value (build may read the entries still kept: the ones the
    // new key supersedes are gone by then). The result is the most recently
    // used; the least recently used others go while the count or the bytes
    // are over budget. The reference stays valid until the next call that
    // builds, Clear or Erase.
    template <typename Build>
    Value& FindOrBuild(const Key& key, Build&& build)
    {
        if (Value* v = Find(key)) return *v;
        Entry made{key, Value{}, 0};
        if (supersedes_) {
            bool recycled = false;
            entries_.remove_if([&](Entry& e) {
                if (!supersedes_(key, e.key)) return false;
                if (recycle_ && !recycled) recycle_(e.value, made.value);
                recycled = true;
                return true;
            });
        }
        build(made.value);
        entries_.push_front(std::move(made));
        Recount(entries_.front().value);
        return entries_.front().value;
    }

    // Counts the bytes of `value` (an entry's, changed in place) again and
    // lets the least recently used others go while over budget.
    void Recount(const Value& value)
    {
        for (Entry& e : entries_)
            if (&e.value == &value) e.bytes = bytesOf_ ? bytesOf_(value) : 0;
        Trim();
    }

    // Entries for which pred(key, value) holds go.
    template <typename Pred>
    void EraseIf(Pred&& pred)
    {
        entries_.remove_if([&](const Entry& e) { return pred(e.key, e.value); });
    }
    void Clear() { entries_.clear(); }

    size_t Size() const { return entries_.size(); }
    size_t Bytes() const
    {
        size_t n = 0;
        for (const Entry& e : entries_) n += e.bytes;
        return n;
    }
    // From the most recently used.
    const std::list<Entry>& Entries() const { return entries_; }
    std::list<Entry>& Entries() { return entries_; }

private:
    void Trim()
    {
        // The front entry (just used) always stays.
        while (entries_.size() > 1 && (entries_.size() > maxCount_ || Bytes() > maxBytes_)) entries_.pop_back();
    }

    size_t maxCount_, maxBytes_;
    Supersedes supersedes_;
    BytesOf bytesOf_;
    Recycle recycle_;
    std::list<Entry> entries_;  // most recently used first
};
